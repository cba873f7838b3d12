// WAV playback: PlaySound on Windows, one QSoundEffect elsewhere.
#include "platform/sound.h"

#include <QDir>
#include <QFileInfo>

#ifdef _WIN32

#include <windows.h>

#include <mmsystem.h>

namespace avisora {

namespace {

struct State {
    QString lastPath;
    int starts = 0;
    bool started = false;
};

State &state()
{
    static State s;
    return s;
}

} // namespace

void SoundPlayer::play(const QString &path)
{
    State &s = state();
    s.lastPath = path;
    s.started = false;
    // The system's one player: any new call cuts off the sound playing.
    PlaySoundW(nullptr, nullptr, 0);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || !info.isReadable())
        return; // silent: no default beep for a file that is not there
    if (info.size() > kMaxBytes)
        return;
    ++s.starts;
    const std::wstring file = QDir::toNativeSeparators(info.absoluteFilePath()).toStdWString();
    // A file that is no WAV, or no audio device, makes PlaySound refuse it: nothing
    // is heard and nothing is reported.
    s.started = PlaySoundW(file.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
}

void SoundPlayer::stop()
{
    PlaySoundW(nullptr, nullptr, 0);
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
    stop();
}

} // namespace avisora

#else

#include <QCoreApplication>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

namespace avisora {

namespace {

struct State {
    QPointer<QSoundEffect> effect;
    QString lastPath;
    int starts = 0;
    bool started = false;
};

State &state()
{
    static State s;
    return s;
}

QSoundEffect *player()
{
    State &s = state();
    if (!s.effect && QCoreApplication::instance()) {
        // Owned by the application object, so it cannot outlive it.
        s.effect = new QSoundEffect(QCoreApplication::instance());
        s.effect->setLoopCount(1);
        s.effect->setVolume(1.0);
    }
    return s.effect;
}

} // namespace

void SoundPlayer::play(const QString &path)
{
    State &s = state();
    s.lastPath = path;
    s.started = false;
    QSoundEffect *effect = player();
    if (effect)
        effect->stop();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || !info.isReadable())
        return; // silent, like the platform's player asked for a file it cannot find
    if (info.size() > kMaxBytes)
        return;
    ++s.starts;
    if (!effect)
        return;
    // A file that is no WAV, or no audio device, leaves the effect in its Error
    // status: nothing is heard and nothing is reported.
    const QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    if (effect->source() != url)
        effect->setSource(url);
    effect->play();
    s.started = true;
}

void SoundPlayer::stop()
{
    if (QSoundEffect *effect = state().effect)
        effect->stop();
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
    State &s = state();
    delete s.effect.data();
    s.effect = nullptr;
}

} // namespace avisora

#endif
