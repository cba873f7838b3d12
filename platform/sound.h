// Asynchronous WAV playback: one player, a new sound cuts off the one playing.
// A missing or unreadable file, or no audio device, is silent and reports nothing.
// On Windows the system's PlaySound (SND_FILENAME | SND_ASYNC, never the default
// beep); elsewhere one QSoundEffect owned by the application object, made by the
// sound module (sound_backend.h) that the first sound loads from the program folder.
// The player reads a file whole into memory and keeps it, so a file larger than
// kMaxBytes (some minutes of CD-quality sound; an alarm is seconds long) is silent too.
#pragma once

#include <QString>
#include <QtGlobal>

namespace avisora {

class SoundPlayer {
public:
    static constexpr qint64 kMaxBytes = qint64(32) * 1024 * 1024;
    static void play(const QString &path);
    static void stop();
    // For tests and diagnostics: the last path handed to play() and how many times
    // play() started a file that exists.
    static QString lastPath();
    static int startCount();
    // Whether the player took the last file: false for a missing one; on Windows
    // also false when PlaySound refused it (no WAV, no audio device).
    static bool lastStarted();
    // Frees the player; the application object calls it as it ends. A later play()
    // makes a new one.
    static void shutdown();
};

} // namespace avisora
