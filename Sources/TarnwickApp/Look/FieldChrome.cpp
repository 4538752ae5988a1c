#include "TarnwickApp/Look/FieldChrome.h"

#include "TarnwickApp/Look/Theme.h"

#include <QWidget>

namespace tarnwick {

namespace {

// The edge lies inside the 10 by 7 points between the frame and the text, as an inset stroke
// does; the focused edge is a point wider, so its padding gives that point back and the text
// stays put.
QString chromeSheet() {
    return QStringLiteral("QLineEdit, QAbstractScrollArea { background: %1; color: %2;"
                          " border: 1px solid %3; border-radius: 8px; padding: 6px 9px; }"
                          " QLineEdit:focus, QAbstractScrollArea:focus {"
                          " border: 2px solid %4; padding: 5px 8px; }")
        .arg(Theme::panel().name(), Theme::text().name(), Theme::borderStrong().name(),
             Theme::focus().name());
}

} // namespace

void fieldChrome(QWidget* field) {
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    field->setStyleSheet(chromeSheet());
}

} // namespace tarnwick
