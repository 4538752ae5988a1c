#pragma once

namespace tarnwick {

// Moving from one open menu of a menu bar to the next, the toolkit passes the keyboard focus
// through the menu bar and back to the window's focused control before the next menu opens; a
// screen reader would say both between the menus. From the first call on, those passing focus
// changes are kept from assistive technology; every other event reaches it as before.
void quietMenuMoves();

} // namespace tarnwick
