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
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("emblem-ok")},
        {QStringLiteral("exclamationmark.circle"), QStringLiteral("dialog-warning")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("dialog-warning")},
        {QStringLiteral("xmark.circle"), QStringLiteral("dialog-error")},
        {QStringLiteral("gearshape"), QStringLiteral("emblem-system")},
        {QStringLiteral("scope"), QStringLiteral("find-location")},
        {QStringLiteral("stop.fill"), QStringLiteral("media-playback-stop")},
        {QStringLiteral("arrow.up"), QStringLiteral("go-up")},
        {QStringLiteral("arrow.right"), QStringLiteral("go-next")},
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
    const QString icon = iconNames().value(name, name) + QStringLiteral("-symbolic");
    const QIcon source = QIcon::fromTheme(icon);
    if (source.isNull())
        return {};
    QIcon result;
    for (const int size : {16, 24, 32, 48, 64})
        result.addPixmap(tinted(source, size, tint));
    return result;
}

} // namespace tarnwick
