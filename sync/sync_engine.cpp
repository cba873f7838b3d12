// One sync of the reminders with a calendar collection.
#include "sync/sync_engine.h"

#include "platform/core/datetime.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace avisora::sync {

namespace {

QDateTime now()
{
    return Clock::current().now();
}

} // namespace

SyncEngine::SyncEngine(Connection &db, CalDavClient &client, const QTimeZone &local, const QString &conflictsFolder)
    : m_db(db), m_client(client), m_local(local), m_conflicts(conflictsFolder), m_state(db, local)
{
}

QString SyncEngine::conflictsFolderFor(const QString &databasePath)
{
    return QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("avisora-conflitos"));
}

// The collection is read again on every run; when it is empty no request goes out and false is
// returned. push() runs only when pull() succeeded, so changes made here go out only after the
// server's changes have been taken.
bool SyncEngine::run(SyncReport &report)
{
    m_collection = m_state.collection();
    if (m_collection.isEmpty())
        return false;
    return pull(report) && push(report);
}

// Characters other than letters, digits, '-', '_' and '.' become '_' (for example "a/b c@x"
// becomes "a_b_c_x"). The result is cut to 80 characters and gets a time stamp. If the name is
// taken, "-2", "-3" and so on are added. QSaveFile only puts the file at its path on commit(), so
// a failed write leaves no partial file there. The path is returned even when writing failed.
QString SyncEngine::keep(const QString &uid, const QByteArray &text, SyncReport &report)
{
    QDir().mkpath(m_conflicts);
    QString safe = uid;
    for (QChar &c : safe)
        if (!c.isLetterOrNumber() && c != u'-' && c != u'_' && c != u'.')
            c = u'_';
    const QString stamp = now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = QDir(m_conflicts).filePath(QStringLiteral("%1-%2.ics").arg(safe.left(80), stamp));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(m_conflicts).filePath(QStringLiteral("%1-%2-%3.ics").arg(safe.left(80), stamp).arg(n));
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit()) {
        report.conflicts << path;
    } else {
        report.failures << QStringLiteral("A versão em conflito de %1 não pôde ser guardada em %2: %3")
                               .arg(uid, path, file.errorString());
    }
    return path;
}

// An entry is added only when a reminder with that UID exists here after the server's version was
// applied.
void SyncEngine::noteTaken(const QString &uid, SyncReport &report)
{
    if (const auto here = m_state.reminderByUid(uid))
        report.taken.append({here->codigo, uid, false});
}

// The server's version of one resource, against what changed here.
void SyncEngine::takeServer(const Resource &r, SyncReport &report)
{
    // When an event cannot be read, only a failure line is recorded. Its ETag is never stored, so
    // the next sync fetches it again if it still differs.
    QString error;
    const auto reading = readEvent(r.data, m_local, &error);
    if (!reading) {
        report.failures << QStringLiteral("%1: %2").arg(displayAddress(r.url), error);
        return;
    }
    const QString uid = reading->reminder.uid;
    const StoredResource res{uid, r.url, r.etag, r.data};
    const std::optional<PendingChange> pending = m_state.changedHere(uid);
    // Nothing changed here, so an empty pendingSeen is passed. applyServer() refuses if a change
    // was recorded here in the meantime.
    if (!pending) {
        if (m_state.applyServer(res, reading->reminder, {})) {
            ++report.received;
            noteTaken(uid, report);
        }
        return;
    }
    // Both sides changed it.
    const PendingChange change = *pending;
    const auto here = m_state.reminder(change.codigo);
    const QDateTime serverWhen = reading->lastModified;
    // A delete here always loses, and so does a change to a reminder that is gone here. Otherwise
    // the server wins only with a valid LAST-MODIFIED strictly later than the change here. For
    // example, server 10:05 against here 10:00 means the server wins. A tie or a missing
    // LAST-MODIFIED means the change here wins.
    const bool serverWins = change.deleted || !here || (serverWhen.isValid() && serverWhen > change.when);
    if (serverWins) {
        if (here && !change.deleted) {
            ReminderFields mine = here->fields;
            // The losing version here is written as an event over the server's text, stamped with
            // the time of the change here.
            keep(uid, writeEvent(mine, r.data, m_local, change.when.toUTC()), report);
        }
        // change.whenText makes applyServer() refuse if the reminder was edited again after the
        // pending change was read.
        if (m_state.applyServer(res, reading->reminder, change.whenText)) {
            ++report.received;
            noteTaken(uid, report);
        }
    } else {
        // The server's text is kept and its ETag recorded, but the pending change is left in
        // place. push() then PUTs the change here with If-Match on that ETag.
        keep(uid, r.data, report);
        // The change here goes out over the server's version.
        m_state.stored(res, nullptr);
    }
}

bool SyncEngine::pull(SyncReport &report)
{
    // The resources stored by earlier syncs, by URL. They decide what is fetched and what a
    // removal refers to.
    QHash<QUrl, StoredResource> known;
    for (const StoredResource &r : m_state.resources())
        known.insert(r.url, r);

    QList<Member> changed;
    QList<QUrl> removed;
    QString token = m_state.token();
    bool listed = false;
    // The loop follows truncated answers and stops after a little over a thousand rounds. Any
    // failure other than a refused token returns at once. Nothing is stored and the old token is
    // kept.
    for (int rounds = 0;; ++rounds) {
        auto changes = m_client.syncCollection(m_collection, token);
        if (!changes) {
            if (m_client.error().kind != Failure::SyncTokenRefused)
                return false;
            listed = true;
            break;
        }
        changed += changes->changed;
        removed += changes->removed;
        token = changes->token;
        if (!changes->truncated || rounds > 1000)
            break;
    }
    // A full listing replaces whatever sync-collection had gathered. "Removed" becomes every known
    // URL the listing lacks.
    if (listed) {
        // The token was refused (or the server lacks the report): compare every ETag.
        const auto members = m_client.listMembers(m_collection);
        if (!members)
            return false;
        changed = *members;
        removed.clear();
        QSet<QUrl> present;
        for (const Member &m : *members)
            present.insert(m.url);
        for (auto it = known.cbegin(); it != known.cend(); ++it)
            if (!present.contains(it.key()))
                removed << it.key();
        token.clear(); // the next sync starts a token anew
    }

    QList<QUrl> fetch;
    // A member is fetched when it is unknown, has no stored ETag, or has a different ETag. Members
    // reported with an unchanged ETag are skipped.
    for (const Member &m : changed) {
        const auto it = known.constFind(m.url);
        if (it == known.cend() || it->etag.isEmpty() || it->etag != m.etag)
            fetch << m.url;
    }
    if (!fetch.isEmpty()) {
        const auto fetched = m_client.fetch(m_collection, fetch);
        if (!fetched)
            return false;
        // Stored a few hundred at a time: one commit each, not one a reminder.
        constexpr qsizetype kPerCommit = 500;
        // Each slice gets its own transaction, and takeServer's own transactions join it. For
        // example, 1200 resources make batches of 500, 500 and 200. A database failure rolls back
        // only the current batch.
        for (qsizetype start = 0; start < fetched->size(); start += kPerCommit)
            m_state.batch([&] {
                for (const Resource &r : fetched->mid(start, kPerCommit))
                    takeServer(r, report);
            });
    }
    for (const QUrl &url : removed) {
        const auto it = known.constFind(url);
        // A removed URL that was never stored here has nothing to delete.
        if (it == known.cend())
            continue;
        const QString uid = it->uid;
        const auto here = m_state.reminderByUid(uid);
        const PendingChange change = m_state.changedHere(uid).value_or(PendingChange{});
        // Dropping the resource row leaves the pending edit with no URL. push() then PUTs it to a
        // new member URL with no ETag.
        if (here && !change.whenText.isEmpty() && !change.deleted) {
            // Edited here, deleted there: the edit wins and goes out as new.
            m_state.forget(uid, nullptr);
            continue;
        }
        // removeHere() refuses if the reminder changed after `change` was read. The report counts
        // only reminders that were really there.
        if (m_state.removeHere(uid, change.whenText) && here) {
            ++report.removedHere;
            report.taken.append({here->codigo, uid, true});
        }
    }
    // The token is stored only after every change was applied. An aborted pull leaves the old
    // token, and the next sync asks again from there.
    m_state.setToken(token);
    return true;
}

bool SyncEngine::push(SyncReport &report)
{
    for (const PendingChange &change : m_state.pending()) {
        const auto res = m_state.resource(change.uid);
        // A delete of something never stored on the server only drops its pending row.
        if (change.deleted) {
            if (!res) {
                m_state.forget(change.uid, &change);
                continue;
            }
            if (m_client.remove(res->url, res->etag)) {
                m_state.forget(change.uid, &change);
                ++report.removedThere;
                continue;
            }
            // On 412 the server's newer version is fetched. takeServer() lets it beat the pending
            // delete, and the reminder comes back.
            if (m_client.error().kind != Failure::PreconditionFailed)
                return false;
            // Changed there since: the edit beats the delete.
            const auto fetched = m_client.fetch(m_collection, {res->url});
            if (!fetched)
                return false;
            for (const Resource &r : *fetched)
                takeServer(r, report);
            continue;
        }
        const auto here = m_state.reminder(change.codigo);
        if (!here)
            continue; // deleted meanwhile: its delete is its own pending change
        ReminderFields fields = here->fields;
        // Whether it was acknowledged comes from the pending change, not from the reminder row.
        fields.acknowledged = change.acknowledged;
        // There are at most two attempts. After a 412 that this side wins, or after the resource
        // vanished there, the second PUT uses the newly recorded ETag, or none.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto current = m_state.resource(change.uid);
            const QUrl url = current ? current->url : CalDavClient::memberUrl(m_collection, fields.uid);
            // LAST-MODIFIED is when the reminder changed here, which conflicts are decided by.
            const QDateTime changedAt = change.when.isValid() ? change.when.toUTC() : now().toUTC();
            const QByteArray text = writeEvent(fields, current ? current->text : QByteArray(), m_local, changedAt);
            // An empty ETag is passed for a reminder that has no stored resource.
            const auto etag = m_client.put(url, text, current ? current->etag : QByteArray());
            if (etag) {
                // `change` clears the pending row only if its Quando is unchanged, so an edit made
                // during the request stays pending.
                m_state.stored({fields.uid, url, *etag, text}, &change);
                ++report.sent;
                break;
            }
            if (m_client.error().kind != Failure::PreconditionFailed)
                return false;
            // 412: the server holds another version (or, for a new one, one is there).
            // Decide between them and, when this one wins, write over the server's.
            const auto fetched = m_client.fetch(m_collection, {url});
            if (!fetched)
                return false;
            if (fetched->isEmpty()) {
                m_state.forget(change.uid, nullptr); // gone there: sent again as new
                continue;
            }
            PendingChange seen = change;
            // A change without a time (a reminder never sent) becomes the epoch, so any valid
            // LAST-MODIFIED on the server beats it.
            if (seen.when.isNull())
                seen.when = QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
            const auto reading = readEvent(fetched->first().data, m_local);
            // If the server's event cannot be read or has no LAST-MODIFIED, this side wins.
            const bool serverWins = reading && reading->lastModified.isValid() && reading->lastModified > seen.when;
            if (serverWins) {
                keep(fields.uid, text, report);
                if (m_state.applyServer({fields.uid, url, fetched->first().etag, fetched->first().data},
                                        reading->reminder, change.whenText)) {
                    ++report.received;
                    noteTaken(fields.uid, report);
                }
                break;
            }
            // This side won. The server's text is kept and its ETag recorded, and the next attempt
            // writes over it. A second 412 ends the loop with the change still pending.
            keep(fields.uid, fetched->first().data, report);
            m_state.stored({fields.uid, url, fetched->first().etag, fetched->first().data}, nullptr);
        }
    }
    return true;
}

} // namespace avisora::sync
