#include "TarnwickApp/Shell/QuitDeadline.h"

#include <thread>
#include <unistd.h>

namespace tarnwick::QuitDeadline {

void arm(int code, std::chrono::milliseconds grace) {
    // _exit runs no destructors and flushes nothing: nothing that could wait on what is stuck.
    std::thread([code, grace] {
        std::this_thread::sleep_for(grace);
        ::_exit(code);
    }).detach();
}

} // namespace tarnwick::QuitDeadline
