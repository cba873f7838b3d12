// WAV playback: PlaySound on Windows, the sound module's QSoundEffect elsewhere.
#include "platform/sound.h"

#include <QDir>
#include <QFileInfo>

#ifdef _WIN32
#include <windows.h>

#include <mmsystem.h>
#else
#include "platform/sound_backend.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QtDebug>
#endif

namespace avisora {

namespace {

struct State {
    QString lastPath;
    int starts = 0;
    bool started = false;
#ifndef _WIN32
    // Freed by shutdown() while the application object lives, never by the static's
    // own end: a program that leaves through exit() (its X connection lost) must not
    // tear the player down after Qt, where it waits forever on Qt's own locks.
    SoundBackend *backend = nullptr;
    bool moduleTried = false;
#endif
};

State &state()
{
    static State s;
    return s;
}

#ifdef _WIN32

void cutOff()
{
    // The system's one player: any new call cuts off the sound playing.
    PlaySoundW(nullptr, nullptr, 0);
}

// A file that is no WAV, or no audio device, makes PlaySound refuse it: nothing is
// heard and nothing is reported.
bool start(const QString &absolutePath)
{
    const std::wstring file = QDir::toNativeSeparators(absolutePath).toStdWString();
    return PlaySoundW(file.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
}

void release() { cutOff(); }

#else

// The player of the sound module in the program folder, loaded the first time a sound
// is asked for; null without an application object or without the module (an install
// that lost it is silent, with one line on the error output).
SoundBackend *backend()
{
    State &s = state();
    if (s.backend || s.moduleTried || !QCoreApplication::instance())
        return s.backend;
    s.moduleTried = true;
    QLibrary module(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kSoundModuleFile));
    // The module stays loaded for the rest of the run: the player's objects live in it.
    const auto create = reinterpret_cast<CreateSoundBackend>(module.resolve(kSoundBackendEntry));
    if (!create) {
        qWarning().noquote() << "avisora: sem o módulo de som:" << module.errorString();
        return nullptr;
    }
    s.backend = create(QCoreApplication::instance());
    return s.backend;
}

void cutOff()
{
    if (SoundBackend *player = state().backend)
        player->stop();
}

bool start(const QString &absolutePath)
{
    SoundBackend *player = backend();
    if (!player)
        return false;
    player->play(absolutePath);
    return true;
}

void release()
{
    State &s = state();
    delete s.backend;
    s.backend = nullptr;
    s.moduleTried = false;
}

#endif

} // namespace

void SoundPlayer::play(const QString &path)
{
    State &s = state();
    s.lastPath = path;
    s.started = false;
    cutOff();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || !info.isReadable())
        return; // silent: no default beep for a file that is not there
    if (info.size() > kMaxBytes)
        return;
    ++s.starts;
    s.started = start(info.absoluteFilePath());
}

void SoundPlayer::stop()
{
    cutOff();
}

QString SoundPlayer::lastPath()
{
    return state().lastPath;
}

int SoundPlayer::startCount()
{
    return state().starts;
}

bool SoundPlayer::lastStarted()
{
    return state().started;
}

void SoundPlayer::shutdown()
{
    release();
}

} // namespace avisora
