#include "TarnwickApp/Look/Symbols.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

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

namespace {

// Draws the source icon in the tint at the size asked for, when first asked: a window renders
// each symbol once, at the size it shows it, and nothing before its first frame needs them.
class TintedIconEngine final : public QIconEngine {
public:
    TintedIconEngine(QIcon source, QColor tint) : source_(std::move(source)), tint_(tint) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        const auto key = std::pair(std::pair(size.width(), size.height()), int(mode));
        const auto cached = drawn_.constFind(key);
        if (cached != drawn_.constEnd())
            return *cached;
        QPixmap drawn = tinted(source_, std::min(size.width(), size.height()), tint_);
        // Disabled and selected symbols look as the style draws any other icon in that mode.
        if (mode != QIcon::Normal) {
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            const QPixmap generated =
                QApplication::style()->generatedIconPixmap(mode, drawn, &option);
            if (!generated.isNull())
                drawn = generated;
        }
        drawn_.insert(key, drawn);
        return drawn;
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal ratio = painter->device()->devicePixelRatio();
        QPixmap drawn = pixmap(rect.size() * ratio, mode, state);
        drawn.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, drawn);
    }
    QIconEngine* clone() const override { return new TintedIconEngine(source_, tint_); }

private:
    QIcon source_;
    QColor tint_;
    QHash<std::pair<std::pair<int, int>, int>, QPixmap> drawn_;
};

} // namespace

QIcon symbol(const QString& name, const QColor& tint) {
    useSymbolicTheme();
    QIcon source = sourceIcon(name);
    if (source.isNull())
        return {};
    return QIcon(new TintedIconEngine(std::move(source), tint));
}

} // namespace tarnwick
