// Attaching to the starting terminal's console.
#include "platform/console.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#endif

namespace avisora {

void attachParentConsole()
{
#ifdef _WIN32
    const bool outGoesSomewhere = GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_UNKNOWN;
    const bool errGoesSomewhere = GetFileType(GetStdHandle(STD_ERROR_HANDLE)) != FILE_TYPE_UNKNOWN;
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (!outGoesSomewhere)
        std::freopen("CONOUT$", "w", stdout);
    if (!errGoesSomewhere)
        std::freopen("CONOUT$", "w", stderr);
    SetConsoleOutputCP(CP_UTF8);
#endif
}

} // namespace avisora
