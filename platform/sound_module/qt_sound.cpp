// The sound module: one QSoundEffect for the whole program, loaded at the first alarm.
#include "platform/sound_backend.h"

#include <QPointer>
#include <QSoundEffect>
#include <QUrl>
#include <QtGlobal>

namespace {

class QtSoundBackend final : public avisora::SoundBackend {
public:
    explicit QtSoundBackend(QObject *owner) : m_effect(new QSoundEffect(owner))
    {
        m_effect->setLoopCount(1);
        m_effect->setVolume(1.0);
    }

    ~QtSoundBackend() override { delete m_effect.data(); }

    void play(const QString &absolutePath) override
    {
        if (!m_effect)
            return;
        m_effect->stop();
        // A file that is no WAV, or no audio device, leaves the effect in its Error
        // status: nothing is heard and nothing is reported.
        const QUrl url = QUrl::fromLocalFile(absolutePath);
        if (m_effect->source() != url)
            m_effect->setSource(url);
        m_effect->play();
    }

    void stop() override
    {
        if (m_effect)
            m_effect->stop();
    }

private:
    // Owned by the application object as well, so it cannot outlive it.
    QPointer<QSoundEffect> m_effect;
};

} // namespace

extern "C" Q_DECL_EXPORT avisora::SoundBackend *avisora_cria_tocador(QObject *owner)
{
    return new QtSoundBackend(owner);
}
