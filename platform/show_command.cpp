// The launcher's show command: the process's STARTUPINFO on Windows.
#include "platform/show_command.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace avisora {

int launcherShowCommand()
{
#ifdef _WIN32
    STARTUPINFOW info{};
    info.cb = sizeof(info);
    GetStartupInfoW(&info);
    if (info.dwFlags & STARTF_USESHOWWINDOW)
        return info.wShowWindow;
#endif
    return 0;
}

} // namespace avisora
