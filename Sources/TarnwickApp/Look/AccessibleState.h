#pragma once

class QAbstractButton;

namespace tarnwick {

// States that assistive technology reads from a button where Qt's own buttons have none: a
// chosen segment or row is selected, a disclosure header is expanded or collapsed.
void setAccessibleSelected(QAbstractButton* button, bool selected);
void setAccessibleExpanded(QAbstractButton* button, bool expanded);

} // namespace tarnwick
