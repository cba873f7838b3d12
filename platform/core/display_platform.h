// Which of Qt's window-system platforms the resident program runs on.
//
// On a Wayland session the program asks for Qt's X11 platform (xcb), which reaches the
// compositor through XWayland: there a reminder window can stay above the others, show
// without taking the keyboard and be placed where the cascade puts it, and the core
// Wayland protocol (xdg-shell) offers none of the three. The user's own choice
// (QT_QPA_PLATFORM) always wins. Where the session has no XWayland (no DISPLAY) the
// program stays on Wayland and says once, on its error output, what that costs.
//
// A Wayland session is one with WAYLAND_DISPLAY set or XDG_SESSION_TYPE=wayland, as
// Qt itself takes it:
//
//   WAYLAND_DISPLAY  DISPLAY  QT_QPA_PLATFORM  ->  platform  warning
//   wayland-0        :0       (unset)              xcb       no
//   wayland-0        (unset)  (unset)              (Qt's)    yes
//   wayland-0        :0       wayland              (Qt's)    no
//   (unset)          :0       (unset)              (Qt's)    no
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace avisora {

struct DisplayPlatform {
    QByteArray platform; // to set as QT_QPA_PLATFORM; empty: leave Qt's choice
    QString warning;     // one line for the error output; empty: nothing to say
};

// The choice for an environment given by its lookup (the value of a variable, empty
// when unset).
DisplayPlatform chooseDisplayPlatform(const std::function<QByteArray(const char *)> &variable);

// Applies the choice for the process's own environment: sets QT_QPA_PLATFORM and
// writes the warning to the error output. Call before the QApplication is made.
void applyDisplayPlatform();

} // namespace avisora
