// A program whose teardown stalls ("trava") or ends at once ("rapido").
#include "platform/core/exit_deadline.h"

#include <chrono>
#include <cstring>
#include <thread>

int main(int argc, char **argv)
{
    using namespace std::chrono_literals;
    const bool trava = argc > 1 && std::strcmp(argv[1], "trava") == 0;
    avisora::armExitDeadline(7, trava ? 200ms : 30s);
    if (trava)
        std::this_thread::sleep_for(60s); // a back end that never answers
    return 3;
}
