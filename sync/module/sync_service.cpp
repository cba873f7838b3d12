// The sync module: the sync of sync/ on a thread of its own, behind the face of
// sync_resident/sync_module.h.
#include "platform/core/errors.h"
#include "store/database.h"
#include "sync/caldav_client.h"
#include "sync/secret_store.h"
#include "sync/sync_engine.h"
#include "sync/sync_state.h"
#include "sync_resident/sync_module.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QNetworkInformation>
#include <QPointer>
#include <QThread>
#include <QTimeZone>

#include <atomic>

namespace avisora::sync {

namespace {

// Follows the same grouping as the command line, but also separates an authentication refusal and
// a certificate refusal. Every other kind becomes Failed.
Outcome outcomeOf(Failure f)
{
    switch (f) {
    case Failure::Unreachable:
    case Failure::TimedOut:
    case Failure::Server:
    case Failure::BadAnswer:
    case Failure::TooLarge:
        return Outcome::Unreachable;
    case Failure::Authentication:
        return Outcome::Refused;
    case Failure::Certificate:
        return Outcome::Certificate;
    default:
        return Outcome::Failed;
    }
}

// Copies the client's last error into any result that has outcome, text and fingerprint fields,
// such as SyncResult or DiscoveryResult.
template <typename R>
void failedWith(R &r, const CalDavClient &client)
{
    r.outcome = outcomeOf(client.error().kind);
    r.text = client.error().text;
    r.fingerprint = client.error().fingerprint;
}

// Jobs run one at a time, in order, on one worker thread. Each answer is queued to a receiver that
// lives on the owner's thread, so every done callback runs there and not on the worker.
class Service final : public SyncModule {
public:
    explicit Service(QObject *owner)
    {
        // The receiver has no parent and is moved to the owner's thread, so queued answers run in
        // that thread's event loop. The destructor deletes it.
        m_receiver = new QObject;
        m_receiver->moveToThread(owner->thread());
        // The worker has no parent so that it can be moved to the thread. It is deleted through
        // deleteLater once the thread finishes.
        m_worker = new QObject;
        m_thread.setObjectName(QStringLiteral("avisora-sincronia"));
        m_worker->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
        m_thread.start();
    }

    // Only once no job runs (SyncModuleLoader::shutdown waits for that).
    ~Service() override
    {
        // The thread is stopped and waited for before the receiver is deleted.
        m_thread.quit();
        m_thread.wait();
        delete m_receiver;
    }

    // The settings and the callback are copied into the job. The result is built on the worker
    // thread and handed to done on the owner's thread.
    void sync(const SyncSettings &settings, std::function<void(const SyncResult &)> done) override
    {
        post([this, settings, done] {
            const SyncResult r = runSync(settings);
            deliver([done, r] { done(r); });
        });
    }

    // Counts jobs from the moment they are posted, so jobs still queued also count as busy.
    bool busy() const override { return m_jobs.load() > 0; }

    void discover(const SyncSettings &settings, std::function<void(const DiscoveryResult &)> done) override
    {
        post([this, settings, done] {
            DiscoveryResult r;
            // When account has set Refused or Failed, no request is made and that outcome is what
            // is delivered.
            CalDavClient client(account(settings, QUrl(settings.servidor), &r));
            if (r.outcome == Outcome::Done) {
                if (const auto found = client.discover()) {
                    r.home = found->home.toString();
                    for (const Calendar &c : found->calendars)
                        r.calendars.append({c.url.toString(), c.displayName.isEmpty() ? c.url.path() : c.displayName});
                } else {
                    failedWith(r, client);
                }
            }
            deliver([done, r] { done(r); });
        });
    }

    void makeCalendar(const SyncSettings &settings, const QString &home,
                      std::function<void(const DiscoveryResult &)> done) override
    {
        post([this, settings, home, done] {
            DiscoveryResult r;
            CalDavClient client(account(settings, QUrl(settings.servidor), &r));
            if (r.outcome == Outcome::Done) {
                if (const auto made = client.makeCalendar(QUrl(home), QStringLiteral("Avisora")))
                    r.calendars.append({made->toString(), QStringLiteral("Avisora")});
                else
                    failedWith(r, client);
            }
            deliver([done, r] { done(r); });
        });
    }

    // The job opens a connection of its own on the worker thread. Any Error becomes text, and done
    // receives an empty string on success.
    void leave(std::function<void(const QString &)> done) override
    {
        post([this, done] {
            QString error;
            try {
                Connection db(Database::aliasPath(), Connection::OpenMode::ReadWrite, openText());
                SyncState(db, QTimeZone::systemTimeZone()).leave();
            } catch (const Error &e) {
                error = e.message();
            }
            deliver([done, error] { done(error); });
        });
    }

    // The password is kept in memory first, under the key server, newline, user. It therefore
    // works for this process even when the secret store is unavailable. The text returned is empty
    // when the store kept it without remark.
    QString setPassword(const QString &server, const QString &user, const QString &password) override
    {
        {
            QMutexLocker lock(&m_mutex);
            m_passwords.insert(server + u'\n' + user, password);
        }
        const SecretResult stored = storePassword(server, user, password);
        if (!stored.available)
            return stored.error + QStringLiteral("; a senha vale só enquanto o Avisora estiver aberto.");
        return stored.error;
    }

    bool hasPassword(const QString &server, const QString &user) override { return passwordOf(server, user).has_value(); }

    // Removes the password from both the in-memory table and the secret store.
    void forgetPassword(const QString &server, const QString &user) override
    {
        {
            QMutexLocker lock(&m_mutex);
            m_passwords.remove(server + u'\n' + user);
        }
        clearPassword(server, user);
    }

    // back is called on the receiver's thread each time reachability becomes Online. When no
    // backend can be loaded, nothing is connected and back is never called.
    void setNetworkBack(std::function<void()> back) override
    {
        // Where the system has a backend for it (NetworkManager, Windows' network list).
        if (!QNetworkInformation::instance() && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
            return;
        QNetworkInformation *info = QNetworkInformation::instance();
        QObject::connect(info, &QNetworkInformation::reachabilityChanged, m_receiver,
                         [back](QNetworkInformation::Reachability r) {
                             if (r == QNetworkInformation::Reachability::Online && back)
                                 back();
                         });
    }

private:
    static QString openText() { return QStringLiteral("A sincronização não pôde abrir o banco de dados"); }

    // The counter goes up before the job is queued, so busy() is true at once. It goes down on the
    // worker thread after the job returns.
    void post(std::function<void()> job)
    {
        ++m_jobs;
        QMetaObject::invokeMethod(m_worker, [this, job] {
            job();
            --m_jobs;
        }, Qt::QueuedConnection);
    }

    void deliver(std::function<void()> answer)
    {
        QMetaObject::invokeMethod(m_receiver, std::move(answer), Qt::QueuedConnection);
    }

    // The in-memory password takes precedence over the secret store.
    std::optional<QString> passwordOf(const QString &server, const QString &user)
    {
        {
            QMutexLocker lock(&m_mutex);
            const auto it = m_passwords.constFind(server + u'\n' + user);
            if (it != m_passwords.cend())
                return *it;
        }
        return lookupPassword(server, user);
    }

    // The account of settings at address; r.outcome Refused when a user has no password.
    template <typename R>
    Account account(const SyncSettings &s, const QUrl &address, R *r)
    {
        // The password is looked up under the settings' server, not under address, so the calendar
        // URL and the server share one password. The address check comes last, so Failed overrides
        // Refused.
        Account a{address, s.usuario, {}, s.certificado.toLatin1()};
        if (!s.usuario.isEmpty()) {
            const auto password = passwordOf(s.servidor, s.usuario);
            if (!password) {
                r->outcome = Outcome::Refused;
                r->text = QStringLiteral("Não há senha guardada para %1 em %2.").arg(s.usuario, displayAddress(QUrl(s.servidor)));
            } else {
                a.password = *password;
            }
        }
        if (!allowedAddress(address)) {
            r->outcome = Outcome::Failed;
            r->text = QStringLiteral("O endereço %1 não é aceito: use https:// (http:// só para este computador).")
                          .arg(displayAddress(address));
        }
        return a;
    }

    SyncResult runSync(const SyncSettings &s)
    {
        SyncResult r;
        // Without settings or a chosen calendar, the result is NotConfigured and the database is
        // never opened.
        if (!s.configured() || s.calendario.isEmpty()) {
            r.outcome = Outcome::NotConfigured;
            r.text = QStringLiteral("Escolha o calendário na janela Sincronização.");
            return r;
        }
        const QTimeZone local = QTimeZone::systemTimeZone();
        try {
            // Each run uses a connection of its own, with synchronous set to FULL on it.
            Connection db(Database::aliasPath(), Connection::OpenMode::ReadWrite, openText());
            db.exec(QStringLiteral("PRAGMA synchronous = FULL"));
            SyncState state(db, local);
            // The pending count is taken both on an early return and after the run, so the caller
            // always sees how much is still waiting.
            const auto pendingCount = [&] { return int(state.pending().size()); };
            CalDavClient client(account(s, QUrl(s.calendario), &r));
            if (r.outcome != Outcome::Done) {
                r.pending = pendingCount();
                return r;
            }
            state.join(QUrl(s.calendario));
            SyncEngine engine(db, client, local, SyncEngine::conflictsFolderFor(Database::aliasPath()));
            SyncReport report;
            const bool ok = engine.run(report);
            r.sent = report.sent;
            r.received = report.received;
            r.removedHere = report.removedHere;
            r.removedThere = report.removedThere;
            r.conflicts = report.conflicts;
            r.failures = report.failures;
            // For each change taken from the server, the stored resource's ACKNOWLEDGED moment is
            // read. A removal, a missing resource or an unreadable event leaves that moment empty.
            for (const SyncReport::Taken &t : report.taken) {
                ServerChange c{t.codigo, t.uid, t.removed, {}};
                if (!t.removed)
                    if (const auto res = state.resource(t.uid))
                        if (const auto reading = readEvent(res->text, local))
                            c.acknowledged = reading->acknowledged;
                r.changes.append(c);
            }
            // A failed run keeps the counts and changes it gathered, but its outcome and text come
            // from the client's error.
            if (!ok)
                failedWith(r, client);
            r.pending = pendingCount();
        } catch (const Error &e) {
            r.outcome = Outcome::Failed;
            r.text = e.message();
        }
        return r;
    }

    QThread m_thread;
    QObject *m_worker = nullptr;   // lives on m_thread
    QObject *m_receiver = nullptr; // lives on the owner's thread
    std::atomic<int> m_jobs{0};
    QMutex m_mutex;
    QHash<QString, QString> m_passwords; // given for this run, by server and user
};

} // namespace

} // namespace avisora::sync

// The exported C entry point through which the loader creates the service; the returned object
// goes to the caller.
extern "C" Q_DECL_EXPORT avisora::sync::SyncModule *avisora_cria_sincronia(QObject *owner)
{
    return new avisora::sync::Service(owner);
}
