// The show command a Windows launcher gives a program: a shortcut set to "Minimized"
// starts it with 7 (SW_SHOWMINNOACTIVE), one set to "Maximized" with 3 (SW_SHOWMAXIMIZED).
#pragma once

namespace avisora {

constexpr int kShowMinNoActive = 7;
constexpr int kShowMaximized = 3;

// The SW_ value of the process's start-up information when its launcher set one;
// 0 when none was given, and on every other system.
int launcherShowCommand();

} // namespace avisora
