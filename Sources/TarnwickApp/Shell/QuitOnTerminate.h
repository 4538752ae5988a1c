#pragma once

namespace tarnwick {

// Makes SIGTERM and SIGINT quit the application the ordinary way, so the quit step runs when
// another program asks the application to quit politely.
void quitOnTerminate();

} // namespace tarnwick
