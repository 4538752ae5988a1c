#pragma once

namespace tarnwick {

// Makes SIGTERM and SIGINT quit the application the ordinary way, so the quit step runs when
// another program asks the application to quit politely: `catchTerminate` at the start of the
// process, since another launch may find this one as soon as it has its socket, and
// `quitOnTerminate` once the application object stands. A signal caught in between quits the
// application as its event loop starts.
void catchTerminate();
void quitOnTerminate();

} // namespace tarnwick
