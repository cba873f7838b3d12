// Asynchronous WAV playback: one player, a new sound cuts off the one playing.
// A missing or unreadable file, or no audio device, is silent and reports nothing.
#pragma once

#include <QString>

namespace avisora {

class SoundPlayer {
public:
    static void play(const QString &path);
    static void stop();
    // For tests and diagnostics: the last path handed to play() and how many times
    // play() started a file that exists.
    static QString lastPath();
    static int startCount();
    // Frees the player; the application object calls it as it ends. A later play()
    // makes a new one.
    static void shutdown();
};

} // namespace avisora
