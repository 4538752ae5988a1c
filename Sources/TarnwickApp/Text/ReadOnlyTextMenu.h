#pragma once

#include <functional>

class QMenu;
class QWidget;

namespace tarnwick {

// The menu a read-only text view offers on its text: Copy, enabled while something is
// selected, and Select All, enabled while there is text; in the toolkit's own words. It closes
// and deletes itself.
QMenu* readOnlyTextMenu(QWidget* parent, bool hasSelection, bool hasText,
                        const std::function<void()>& copy, const std::function<void()>& selectAll);

} // namespace tarnwick
