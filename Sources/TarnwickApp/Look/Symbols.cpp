#include "TarnwickApp/Look/Symbols.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace tarnwick {

namespace {

// The described symbol names and the symbolic icons of the freedesktop theme that stand in.
const QHash<QString, QString>& iconNames() {
    static const QHash<QString, QString> names{
        {QStringLiteral("square.and.pencil"), QStringLiteral("document-edit")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh")},
        {QStringLiteral("rectangle.grid.2x2"), QStringLiteral("view-grid")},
        {QStringLiteral("square.grid.2x2"), QStringLiteral("view-app-grid")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("emblem-default")},
        {QStringLiteral("exclamationmark.circle"), QStringLiteral("emblem-important")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("dialog-warning")},
        {QStringLiteral("gearshape"), QStringLiteral("emblem-system")},
        {QStringLiteral("scope"), QStringLiteral("find-location")},
        {QStringLiteral("stop.fill"), QStringLiteral("media-playback-stop")},
        {QStringLiteral("ellipsis"), QStringLiteral("view-more-horizontal")},
        {QStringLiteral("externaldrive"), QStringLiteral("drive-harddisk")},
        {QStringLiteral("lock.shield"), QStringLiteral("channel-secure")},
        {QStringLiteral("arrow.triangle.2.circlepath"),
         QStringLiteral("software-update-available")},
        {QStringLiteral("chevron.left"), QStringLiteral("go-previous")},
        {QStringLiteral("chevron.right"), QStringLiteral("go-next")},
        {QStringLiteral("house"), QStringLiteral("go-home")},
        {QStringLiteral("safari"), QStringLiteral("web-browser")},
        {QStringLiteral("bubble.left.and.text.bubble.right"), QStringLiteral("chat-message-new")},
    };
    return names;
}

// The theme draws its up and next icons as chevrons and has no crossed circle: these symbols
// come with the program, drawn in the theme's manner.
const QHash<QString, QString>& ownIcons() {
    static const QHash<QString, QString> paths{
        {QStringLiteral("arrow.up"), QStringLiteral(":/symbols/arrow-up-symbolic.svg")},
        {QStringLiteral("arrow.right"), QStringLiteral(":/symbols/arrow-right-symbolic.svg")},
        {QStringLiteral("xmark.circle"), QStringLiteral(":/symbols/xmark-circle-symbolic.svg")},
    };
    return paths;
}

QIcon sourceIcon(const QString& name) {
    const QString own = ownIcons().value(name);
    if (!own.isEmpty())
        return QIcon(own);
    return QIcon::fromTheme(iconNames().value(name, name) + QStringLiteral("-symbolic"));
}

// The desktop's own icon theme may lack symbolic icons; the shared look always draws Adwaita's.
void useSymbolicTheme() {
    static const bool done = [] {
        QIcon::setThemeName(QStringLiteral("Adwaita"));
        QStringList paths = QIcon::themeSearchPaths();
        const QString shared = QStringLiteral("/usr/share/icons");
        if (!paths.contains(shared))
            paths.append(shared);
        QIcon::setThemeSearchPaths(paths);
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace

QPixmap tinted(const QIcon& icon, int size, const QColor& tint) {
    QPixmap pixmap = icon.pixmap(size, size);
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), tint);
    return pixmap;
}

QIcon symbol(const QString& name, const QColor& tint) {
    useSymbolicTheme();
    const QIcon source = sourceIcon(name);
    if (source.isNull())
        return {};
    QIcon result;
    for (const int size : {16, 24, 32, 48, 64})
        result.addPixmap(tinted(source, size, tint));
    return result;
}

} // namespace tarnwick
