// Gives the heap's free pages back to the system. The C library keeps freed memory
// for later allocations; a resident program that has just closed many windows would
// otherwise hold their memory for the rest of the session.
#pragma once

namespace avisora {

void releaseFreedMemory();

} // namespace avisora
