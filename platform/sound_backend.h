// The alarm player that the sound module supplies (everywhere but Windows, where the
// system's PlaySound plays): SoundPlayer loads the module at the first sound, so a
// program that only waits in the tray never maps Qt Multimedia, the audio server's
// client library and their codecs.
#pragma once

#include <QString>

class QObject;

namespace avisora {

class SoundBackend {
public:
    virtual ~SoundBackend() = default;
    // Starts the file at absolutePath (a WAV, already checked to exist and to be
    // within SoundPlayer::kMaxBytes), cutting off the sound playing.
    virtual void play(const QString &absolutePath) = 0;
    virtual void stop() = 0;
};

// The module's one exported function, found by this name: a new player whose Qt
// objects the owner holds (the application object).
using CreateSoundBackend = SoundBackend *(*)(QObject *owner);
inline constexpr char kSoundBackendEntry[] = "avisora_cria_tocador";

// The module's file, relative to the program folder.
inline constexpr char kSoundModuleFile[] = "modulos/libavisora_som.so";

} // namespace avisora
