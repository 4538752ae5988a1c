#include "TarnwickApp/Look/ToolbarFocus.h"

#include "TarnwickApp/Look/FocusRing.h"

#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionToolButton>
#include <QToolBar>
#include <QToolButton>

namespace tarnwick {
namespace {

const char* const takesFocus = "tarnwickToolbarFocus";

// Draws a toolbar button as the desktop's style does, with the shared ring for its focus.
class RingedToolStyle final : public QProxyStyle {
public:
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option);
        if (control != CC_ToolButton || !button) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        QStyleOptionToolButton plain = *button;
        plain.state &= ~State_HasFocus;
        QProxyStyle::drawComplexControl(control, &plain, painter, widget);
        if (widget && showsFocusRing(widget))
            drawFocusRing(*painter, QRectF(option->rect), toolbarRingRadius);
    }
};

} // namespace

void letToolbarTakeFocus(QToolBar& toolbar) {
    auto* style = toolbar.findChild<RingedToolStyle*>(QString(), Qt::FindDirectChildrenOnly);
    if (!style) {
        style = new RingedToolStyle;
        style->setParent(&toolbar);
    }
    for (QAction* action : toolbar.actions()) {
        auto* button = qobject_cast<QToolButton*>(toolbar.widgetForAction(action));
        if (!button || button->property(takesFocus).toBool())
            continue;
        button->setProperty(takesFocus, true);
        button->setFocusPolicy(Qt::TabFocus);
        button->setStyle(style);
        trackFocusRing(button);
    }
}

bool focusFirstButton(QToolBar& toolbar) {
    return focusButtonAfter(toolbar, &toolbar);
}

bool focusButtonAfter(QToolBar& toolbar, QWidget* control) {
    for (QWidget* stop = control->nextInFocusChain(); toolbar.isAncestorOf(stop);
         stop = stop->nextInFocusChain()) {
        if ((stop->focusPolicy() & Qt::TabFocus) && stop->isEnabled() &&
            stop->isVisibleTo(&toolbar)) {
            focusFromKeyboard(stop);
            return true;
        }
    }
    return false;
}

} // namespace tarnwick
