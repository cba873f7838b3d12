/*
 * Starts a detached thread that sleeps, flushes all C streams and ends the process by _Exit,
 * skipping destructors.
 */
#include "platform/core/exit_deadline.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace avisora {

void armExitDeadline(int code, std::chrono::milliseconds limit)
{
    std::thread([code, limit] {
        std::this_thread::sleep_for(limit);
        std::fflush(nullptr);
        std::_Exit(code);
    }).detach();
}

} // namespace avisora
