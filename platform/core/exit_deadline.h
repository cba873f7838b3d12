// A last limit on a program's teardown. Once its work is saved, a program's exit runs
// the destructors of Qt's back ends (audio among them), and one of those can wait
// forever on a server that does not answer. A resident program stuck there would still
// hold its single-instance lock, so the next start would be refused: the deadline ends
// the process with its own exit code instead.
#pragma once

#include <chrono>

namespace avisora {

// From now on, the process ends with `code` within `limit`, whatever its remaining
// teardown is doing; a teardown that ends sooner exits as it would have.
void armExitDeadline(int code, std::chrono::milliseconds limit);

} // namespace avisora
