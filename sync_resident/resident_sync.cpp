// When the resident program syncs.
#include "sync_resident/resident_sync.h"

#include <QPointer>

#include "platform/core/datetime.h"
#include "store/database.h"

#include <QTimer>

namespace avisora::sync {

// Off gives an empty text, so the tooltip and the window's line go blank; a value outside the enum
// falls through to the same empty text at the end.
QString statusText(const SyncStatus &s)
{
    const auto hora = [](const QDateTime &t) { return t.toString(QStringLiteral("HH:mm")); };
    switch (s.state) {
    case SyncStatus::State::Off:
        return {};
    case SyncStatus::State::Waiting:
        return QStringLiteral("Aguardando a primeira sincronização");
    case SyncStatus::State::Syncing:
        return QStringLiteral("Sincronizando…");
    case SyncStatus::State::Synced:
        return QStringLiteral("Sincronizado às %1").arg(hora(s.since));
    case SyncStatus::State::Offline: {
        QString text = QStringLiteral("Sem conexão com o servidor desde %1").arg(hora(s.since));
        // The count is added only while something waits: pending 0 adds nothing, 1 takes the
        // singular, 3 gives "… desde 10:15 — 3 alterações a enviar".
        if (s.pending == 1)
            text += QStringLiteral(" — 1 alteração a enviar");
        else if (s.pending > 1)
            text += QStringLiteral(" — %1 alterações a enviar").arg(s.pending);
        return text;
    }
    case SyncStatus::State::Refused:
        return QStringLiteral("Usuário ou senha recusados");
    case SyncStatus::State::Certificate:
        return QStringLiteral("Certificado do servidor não aceito");
    case SyncStatus::State::Failed:
        return s.text;
    }
    return {};
}

// Both timers are children of this object and go with it, and neither is started here: m_next is
// single-shot and each start of it is one sync, while m_watch repeats every kWatchMs once start
// runs it.
ResidentSync::ResidentSync(QObject *parent) : QObject(parent), m_next(new QTimer(this)), m_watch(new QTimer(this))
{
    m_next->setSingleShot(true);
    connect(m_next, &QTimer::timeout, this, &ResidentSync::begin);
    m_watch->setInterval(kWatchMs);
    connect(m_watch, &QTimer::timeout, this, &ResidentSync::watch);
}

ResidentSync::~ResidentSync() = default;

// Settings are read again at each call; with no server, stop sets the status to Off. A missing
// module is shown as Failed with the loader's text and the timers are not started.
void ResidentSync::start()
{
    m_settings = SyncSettings::read();
    if (!m_settings.configured()) {
        stop();
        return;
    }
    SyncModule *module = SyncModuleLoader::module(this);
    if (!module) {
        setStatus({SyncStatus::State::Failed, {}, 0, SyncModuleLoader::error()});
        return;
    }
    // The network-back callback is handed over only when moving from inactive to active, so a
    // start repeated by settingsChanged does not hand it over again; it asks for a sync only while
    // active and Offline.
    if (!m_active) {
        module->setNetworkBack([this] {
            if (m_active && m_status.state == SyncStatus::State::Offline)
                schedule(0);
        });
    }
    m_active = true;
    // The mark is taken now, so watch reacts only to changes made after this start.
    m_mark = changeMark();
    m_watch->start();
    // Waiting is set only from Off; an Offline or Refused status left by an earlier sync stays
    // until the next sync ends.
    if (m_status.state == SyncStatus::State::Off)
        setStatus({SyncStatus::State::Waiting, {}, 0, {}});
    schedule(0);
}

void ResidentSync::settingsChanged()
{
    // Cleared so that a refused password or certificate is told again through needsUser after the
    // user stored new settings.
    m_told = false;
    start();
}

void ResidentSync::syncNow()
{
    if (!m_active)
        start();
    else
        schedule(0);
}

void ResidentSync::stop()
{
    m_active = false;
    m_next->stop();
    m_watch->stop();
    // A sync already out still calls finished, which counts it and drops its result because
    // m_active is false; setStatus({}) makes the text empty, and statusChanged fires if it was
    // not.
    m_again = false;
    setStatus({});
}

void ResidentSync::schedule(int ms)
{
    if (!m_active)
        return;
    // While a sync runs, only an immediate request (ms 0) is remembered; a timed one is dropped
    // because finished schedules the next sync anyway.
    if (m_running) {
        m_again = m_again || ms == 0;
        return;
    }
    // Not in the due check's way: nothing starts just before a change of the minute.
    const QDateTime when = Clock::current().now().addMSecs(ms);
    // With the 3000/2000 constants the threshold is 57000 ms into the minute: at 10:31:58.500 with
    // ms 0, intoMinute is 58500, so ms becomes 60000 − 58500 + 2000 = 3500 and the sync starts at
    // 10:32:02.000.
    const int intoMinute = when.time().second() * 1000 + when.time().msec();
    if (intoMinute > 60000 - kQuietBeforeMinuteMs)
        ms += 60000 - intoMinute + kQuietAfterMinuteMs;
    // The timer only moves earlier: a start already due in 1 s is kept when 3 s is asked, and one
    // due in 60 s is replaced.
    if (!m_next->isActive() || m_next->remainingTime() > ms)
        m_next->start(ms);
}

void ResidentSync::begin()
{
    // The module is looked up again because the loader hands back null after shutdown.
    SyncModule *module = SyncModuleLoader::module(this);
    if (!m_active || !module)
        return;
    m_running = true;
    // Cleared here because this run covers every request made before it.
    m_again = false;
    const SyncStatus before = m_status;
    // Syncing is shown only after Waiting or Synced, so a retry keeps showing Offline or Refused
    // with its time until it ends.
    if (before.state == SyncStatus::State::Waiting || before.state == SyncStatus::State::Synced)
        setStatus({SyncStatus::State::Syncing, before.since, before.pending, {}});
    // The answer comes later through the event loop; if this object is gone by then, the result is
    // dropped.
    QPointer<ResidentSync> self(this);
    module->sync(m_settings, [self](const SyncResult &result) {
        if (self)
            self->finished(result);
    });
}

void ResidentSync::finished(const SyncResult &result)
{
    // Cleared and counted before the m_active check, so a sync that ends after stop still frees
    // the next start.
    m_running = false;
    ++m_count;
    if (!m_active)
        return;
    const QDateTime now = Clock::current().now();
    // "Intervalo" is in seconds: 300 gives 300000 ms.
    int next = m_settings.intervalo * 1000;
    switch (result.outcome) {
    case Outcome::Done:
        m_told = false;
        setStatus({SyncStatus::State::Synced, now, 0, {}});
        // The sync's own writes are not a change here; what changed here while it ran
        // (still waiting) goes soon.
        m_mark = changeMark();
        // Changes still waiting after a sync that worked go sooner: min(300000, 30000) = 30000 ms.
        if (result.pending > 0)
            next = std::min(next, kRetryMs);
        emit synced(result);
        break;
    case Outcome::Unreachable: {
        // since stays at the first failure of an unbroken Offline run, so the line keeps "desde
        // 10:15" across retries.
        const QDateTime since = m_status.state == SyncStatus::State::Offline ? m_status.since : now;
        setStatus({SyncStatus::State::Offline, since, result.pending, {}});
        next = std::min(next, kRetryMs);
        break;
    }
    case Outcome::Refused:
    case Outcome::Certificate: {
        const bool certificate = result.outcome == Outcome::Certificate;
        setStatus({certificate ? SyncStatus::State::Certificate : SyncStatus::State::Refused, now, result.pending,
                   result.text});
        // needsUser fires once per failure run; only a sync that works or settingsChanged clears
        // m_told.
        if (!m_told) {
            m_told = true;
            emit needsUser(result.text);
        }
        break;
    }
    // No shorter retry here: the next try comes after the full interval.
    case Outcome::NotConfigured:
    case Outcome::Failed:
        setStatus({SyncStatus::State::Failed, now, result.pending, result.text});
        break;
    }
    // A request made while the sync ran goes at once; otherwise the delay chosen above is used.
    schedule(m_again ? 0 : next);
}

// What tells a change here: the sync's notes of what waits to be sent (a trigger
// writes them whichever program changes a synced reminder) and the highest Codigo
// (a reminder added, never sent yet).
QString ResidentSync::changeMark()
{
    try {
        const auto rows = Database::connection().rows(QStringLiteral(
            "SELECT (SELECT max(Codigo) FROM lembretes), (SELECT count(*) FROM sincronia_pendentes), "
            "(SELECT max(Quando) FROM sincronia_pendentes)"));
        if (rows.isEmpty())
            return {};
        const QVariantList &r = rows.first();
        // The three values are joined with spaces, so any one of them changing (a new Codigo, a
        // pending row added or removed, a later Quando) makes a different mark.
        return QStringLiteral("%1 %2 %3").arg(r[0].toString(), r[1].toString(), r[2].toString());
    } catch (const std::exception &) {
        // Giving back the last mark makes watch see no change, so a read failure alone never
        // starts a sync.
        return m_mark; // a busy or missing file: looked at again at the next turn
    }
}

// The new mark is kept before scheduling, so one change schedules once; a further change while a
// start is pending does not push it back, because schedule only moves the timer earlier.
void ResidentSync::watch()
{
    if (m_running)
        return; // the sync's own writes come and go meanwhile; the mark is taken after it
    const QString mark = changeMark();
    if (mark == m_mark)
        return;
    m_mark = mark;
    schedule(kAfterChangeMs);
}

// Emits only when the visible text changes: two Synced statuses in the same minute, or Syncing
// over Syncing, stay silent.
void ResidentSync::setStatus(const SyncStatus &status)
{
    const QString before = statusText();
    m_status = status;
    const QString after = statusText();
    if (after != before)
        emit statusChanged(after);
}

} // namespace avisora::sync
