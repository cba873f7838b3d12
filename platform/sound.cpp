// WAV playback through one QSoundEffect.
#include "platform/sound.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

namespace avisora {

namespace {

struct State {
    QPointer<QSoundEffect> effect;
    QString lastPath;
    int starts = 0;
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

void SoundPlayer::shutdown()
{
    State &s = state();
    delete s.effect.data();
    s.effect = nullptr;
}

} // namespace avisora
