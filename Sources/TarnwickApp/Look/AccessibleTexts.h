#pragma once

class QWidget;

namespace tarnwick {

// Tells assistive technology that the name and description of `window` and of everything in
// it may have changed, as after a switch of the interface language: a screen reader keeps what
// it read before until it hears of a change, and placeholders and help texts, which it reads as
// descriptions, change without telling it.
void announceTexts(QWidget* window);

} // namespace tarnwick
