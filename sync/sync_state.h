// What the sync keeps in the alias database beside the reminders (tables sincronia,
// sincronia_recursos, sincronia_pendentes; the schema step that makes them says how
// local changes reach sincronia_pendentes).
//
// - sincronia: the collection's URL ("colecao") and its sync token ("ficha");
// - sincronia_recursos: per reminder UID, the resource's URL, ETag and the text the
//   server last gave or took (what a later write patches);
// - sincronia_pendentes: per Codigo, a change made here that waits to be sent: an
//   edit, or a delete (with the deleted reminder's UID), whether it was acted on
//   (ACKNOWLEDGED is then written) and when it was made (local time, for conflicts).
// A reminder with no resource waits to be sent as new.
//
// Every call is its own short transaction (or a part of a batch's): none is held while
// a request is out.
#pragma once

#include "sync/event_mapping.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace avisora {
class Connection;
}

namespace avisora::sync {

struct StoredResource {
    QString uid;
    QUrl url;
    QByteArray etag;
    QByteArray text;
};

struct PendingChange {
    qlonglong codigo = 0;
    QString uid;
    bool deleted = false;
    bool acknowledged = false;
    QDateTime when;    // invalid for a reminder never sent and not changed since
    QString whenText;  // as stored, to tell a later change from this one
};

struct LocalReminder {
    qlonglong codigo = 0;
    ReminderFields fields;
};

class SyncState {
public:
    explicit SyncState(Connection &db, const QTimeZone &local);

    QUrl collection();
    QString token();
    // Starts syncing with collection (forgetting what was kept of another one).
    void join(const QUrl &collection);
    // Stops syncing: forgets the collection, the resources and what waited to be sent;
    // the reminders stay as they are.
    void leave();
    void setToken(const QString &token);

    QList<StoredResource> resources();
    std::optional<StoredResource> resource(const QString &uid);
    // Edits and deletes waiting, then every reminder never sent.
    QList<PendingChange> pending();
    // The latest edit or delete here of the reminder with uid that waits to be sent.
    std::optional<PendingChange> changedHere(const QString &uid);
    // The calls work makes, in one transaction (many small writes, one commit); work
    // must not send a request.
    void batch(const std::function<void()> &work);
    std::optional<LocalReminder> reminder(qlonglong codigo);
    std::optional<LocalReminder> reminderByUid(const QString &uid);

    // The server's version of a reminder: inserted or written over the reminder of its
    // UID, its resource kept, nothing left pending for it. When a change here came
    // after pendingSeen (the whenText of the change the caller decided on, empty:
    // none), nothing is written and false returned: the next sync sees both.
    bool applyServer(const StoredResource &resource, const ReminderFields &fields, const QString &pendingSeen);
    // The server deleted it: the reminder and its resource go (unless changed here
    // after pendingSeen; false then).
    bool removeHere(const QString &uid, const QString &pendingSeen);
    // A resource stored (after a write, or the server's newer ETag kept while the
    // change here wins); clears the pending change when it is still change.
    void stored(const StoredResource &resource, const PendingChange *change);
    // The resource is gone from the server (deleted from here, or forgotten so that
    // the reminder is sent again as new).
    void forget(const QString &uid, const PendingChange *change);

private:
    Connection &m_db;
    QTimeZone m_local;
};

} // namespace avisora::sync
