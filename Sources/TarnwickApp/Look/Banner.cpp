#include "TarnwickApp/Look/Banner.h"

#include "TarnwickApp/Look/Labels.h"
#include "TarnwickApp/Look/Symbols.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickApp/Text/WrappingLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tarnwick {

namespace {

WrappingLabel* bannerText(QWidget* parent, const QFont& font, const QColor& colour) {
    auto* label = textLabel(font, colour, true, parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

Banner::Banner(QWidget* parent)
    : QFrame(parent), symbol_(new QLabel(this)),
      title_(bannerText(this, tarnwick::font(TextStyle::callout, QFont::DemiBold), Theme::text())),
      detail_(bannerText(this, tarnwick::font(TextStyle::caption), Theme::muted())),
      actions_(new QHBoxLayout) {
    symbol_->setAccessibleName(QString());
    symbol_->setFocusPolicy(Qt::NoFocus);
    symbol_->setContentsMargins(0, 2, 0, 0);
    symbol_->setAlignment(Qt::AlignTop);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    // No stretch among the lines: it would let the banner take a window's spare height. Height
    // beyond the texts' (beside taller buttons) stays under each text, which sits at its top.
    lines->addWidget(title_);
    lines->addWidget(detail_);

    auto* row = new QHBoxLayout(this);
    row->setSpacing(10);
    // The bottom line takes one point below the padding.
    row->setContentsMargins(14, 10, 14, 11);
    row->addWidget(symbol_, 0, Qt::AlignTop);
    row->addLayout(lines, 1);
    row->addSpacing(8);
    row->addLayout(actions_);
    row->setAlignment(actions_, Qt::AlignTop);
    actions_->setSpacing(8);
    // As tall as its wrapped lines at its width: a cap at its preferred height would clip a
    // title that wraps to more lines in a narrow window.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    set(Tone::info, QString(), QString());
}

void Banner::set(Tone tone, const QString& symbol, const QString& title,
                 const std::optional<QString>& detail) {
    tone_ = tone;
    const int side = QFontMetrics(title_->font()).height();
    symbol_->setPixmap(tarnwick::symbol(symbol, toneColor(tone)).pixmap(side, side));
    title_->showRendered(title);
    detail_->showRendered(detail.value_or(QString()));
    detail_->setVisible(detail.has_value());
    update();
}

void Banner::setActions(const QList<QWidget*>& actions) {
    while (QLayoutItem* item = actions_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (QWidget* action : actions)
        actions_->addWidget(action, 0, Qt::AlignTop);
}

void Banner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), toneFill(tone_));
    painter.fillRect(QRect(0, height() - 1, width(), 1), Theme::border());
}

} // namespace tarnwick
