#pragma once

namespace tarnwick {

// Moving from one open menu of a menu bar to the next, the toolkit passes the keyboard focus
// through the menu bar and back to the window's focused control before the next menu opens,
// and has the window stop and start being active as each menu opens and closes; a screen
// reader would say all of it between the menus. From the first call on, those passing changes
// are kept from assistive technology; every other event reaches it as before.
void quietMenuMoves();

} // namespace tarnwick
