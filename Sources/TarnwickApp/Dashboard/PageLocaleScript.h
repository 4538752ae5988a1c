#pragma once

#include <QString>

namespace tarnwick {

// The script run at the start of every main-frame document of the dashboard: it writes the
// wanted language into the page's local storage `tarnwick.locale` once per locale seed and
// browsing session, remembered in the session storage `tarnwick.app.seed`, so a language the
// page chose afterwards stays until the seed changes.
QString pageLocaleScript(bool russian, int seed);

} // namespace tarnwick
