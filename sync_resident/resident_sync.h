// When the resident program syncs, and what it says of it.
//
// With no server set up nothing happens: no module is loaded, no timer runs. Once one
// is (at start, or when the "Sincronização" window stores one), the module is loaded
// and a sync runs:
// - at start, and then every "Intervalo" seconds after the end of the last one;
// - kAfterChangeMs after a change here: a reminder added, changed or deleted by any
//   program on this database (these windows, the command line, the converter), seen by
//   a look every kWatchMs at the sync's own notes of what waits to be sent and at the
//   highest Codigo (a few indexed reads; the sync's own writes are taken as seen);
// - after a sync that could not reach the server, again every kRetryMs (or sooner,
//   "Intervalo"), and when the system says the network is back;
// - when asked (syncNow: "Sincronizar agora").
// Never in the last kQuietBeforeMinuteMs before a change of the minute (the due check
// runs right after it): such a start waits until kQuietAfterMinuteMs past it. One
// sync at a time; one asked for while one runs follows it.
//
// The status (statusText) is the tooltip of the tray icon and the window's line:
// "Sincronizado às 10:32", "Sem conexão com o servidor desde 10:15 — 3 alterações a
// enviar", "Usuário ou senha recusados". A failure the user must act on (password
// refused, certificate) is told once through needsUser, not at every attempt, until a
// sync works or the settings change; a server that is down is told nowhere but in
// the status.
#pragma once

#include "sync_resident/sync_module.h"

#include <QDateTime>
#include <QObject>
#include <QString>

class QTimer;

namespace avisora::sync {

// The status line for a state; now: the program's clock.
struct SyncStatus {
    enum class State { Off, Waiting, Syncing, Synced, Offline, Refused, Certificate, Failed };
    State state = State::Off;
    QDateTime since;  // Synced: when; Offline: the first failure since the last success
    int pending = 0;  // Offline: changes waiting to be sent
    QString text;     // Failed, Refused, Certificate: the failure's text
};
QString statusText(const SyncStatus &status);

class ResidentSync : public QObject {
    Q_OBJECT
public:
    static constexpr int kAfterChangeMs = 3000;
    static constexpr int kWatchMs = 3000;
    static constexpr int kRetryMs = 30000;
    static constexpr int kQuietBeforeMinuteMs = 3000;
    static constexpr int kQuietAfterMinuteMs = 2000;

    explicit ResidentSync(QObject *parent = nullptr);
    ~ResidentSync() override;

    // Reads the settings and, when a server is set up, starts syncing.
    void start();
    // The settings changed (the window stored them): read again, sync at once.
    void settingsChanged();
    void syncNow();
    // Stops syncing here (the timers; the state is the module's to forget).
    void stop();

    bool active() const { return m_active; }
    bool running() const { return m_running; }
    const SyncStatus &status() const { return m_status; }
    QString statusText() const { return sync::statusText(m_status); }
    int syncCount() const { return m_count; }

signals:
    void statusChanged(const QString &text);
    // After every sync that reached the server, on this thread.
    void synced(const avisora::sync::SyncResult &result);
    // A failure the user must act on, once.
    void needsUser(const QString &text);

private:
    void schedule(int ms);
    void begin();
    void finished(const SyncResult &result);
    void watch();
    QString changeMark();
    void setStatus(const SyncStatus &status);

    SyncSettings m_settings;
    QTimer *m_next;
    QTimer *m_watch;
    bool m_active = false;
    bool m_running = false;
    bool m_again = false;
    bool m_told = false;
    int m_count = 0;
    QString m_mark;
    SyncStatus m_status;
};

} // namespace avisora::sync
