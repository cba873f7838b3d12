// The window-system platform of the resident program (see the header).
#include "platform/core/display_platform.h"

#include <cstdio>

namespace avisora {

// The environment comes in as a lookup so that any set of variables can be tried;
// applyDisplayPlatform passes qgetenv.
DisplayPlatform chooseDisplayPlatform(const std::function<QByteArray(const char *)> &variable)
{
    DisplayPlatform choice;
    // Qt itself takes a session for Wayland by either variable.
    const bool wayland = !variable("WAYLAND_DISPLAY").isEmpty() || variable("XDG_SESSION_TYPE") == "wayland";
    // A QT_QPA_PLATFORM of any value, or a session that is not Wayland, leaves both platform and
    // warning empty.
    if (!variable("QT_QPA_PLATFORM").isEmpty() || !wayland)
        return choice;
    if (!variable("DISPLAY").isEmpty()) {
        choice.platform = QByteArrayLiteral("xcb");
        return choice;
    }
    choice.warning = QStringLiteral(
        "avisora: sessão Wayland sem XWayland (DISPLAY vazio): as janelas de lembrete não ficam "
        "acima das outras, não se dispõem em cascata e podem tomar o teclado.");
    return choice;
}

void applyDisplayPlatform()
{
    // Sets the variable only when xcb was chosen and leaves an existing QT_QPA_PLATFORM as it was.
    const DisplayPlatform choice = chooseDisplayPlatform([](const char *name) { return qgetenv(name); });
    if (!choice.platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", choice.platform);
    if (!choice.warning.isEmpty()) {
        std::fputs(choice.warning.toLocal8Bit().constData(), stderr);
        std::fputc('\n', stderr);
    }
}

} // namespace avisora
