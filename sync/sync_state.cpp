// The sync's tables in the alias database.
#include "sync/sync_state.h"

#include "store/database.h"

namespace avisora::sync {

namespace {

// One transaction on db; rolled back when work raises. Inside a batch (SyncState::batch)
// the work is part of the batch's transaction.
template <typename F>
auto transaction(Connection &db, F work)
{
    // Inside an open transaction (a batch), the work simply runs. The outer transaction commits it
    // or rolls it back.
    if (db.inTransaction())
        return work();
    // IMMEDIATE takes SQLite's write lock at the start, so the transaction cannot fail midway
    // waiting to write.
    db.exec(QStringLiteral("BEGIN IMMEDIATE"), {}, QStringLiteral("A sincronização não pôde gravar no banco de dados"));
    try {
        auto result = work();
        db.exec(QStringLiteral("COMMIT"), {}, QStringLiteral("A sincronização não pôde gravar no banco de dados"));
        return result;
    } catch (...) {
        // A failing ROLLBACK is swallowed so that the original exception is the one rethrown.
        if (db.inTransaction()) {
            try {
                db.exec(QStringLiteral("ROLLBACK"));
            } catch (const EngineError &) {
                // SQLite rolls back on close all the same.
            }
        }
        throw;
    }
}

// This returns an empty string when the reminder has no pending row or a NULL Quando. Callers
// compare it with the Quando they saw, as a version check.
QString pendingWhen(Connection &db, qlonglong codigo)
{
    return db.scalar(QStringLiteral("SELECT Quando FROM sincronia_pendentes WHERE Codigo = ?"), {codigo}).toString();
}

// Columns follow kReminderColumns. Hora keeps only HH:mm ("08:30:00.000" gives 08:30). A NULL
// Repeticao reads as 1, and the rule is read only for code 6.
LocalReminder reminderOf(const QVariantList &row)
{
    LocalReminder r;
    r.codigo = row[0].toLongLong();
    r.fields.data = QDate::fromString(row[1].toString(), Qt::ISODate);
    r.fields.hora = QTime::fromString(row[2].toString().left(5), QStringLiteral("HH:mm"));
    r.fields.texto = row[3].toString();
    r.fields.repeticao = row[4].isNull() ? 1 : row[4].toInt();
    r.fields.uid = row[5].toString();
    if (r.fields.repeticao == 6)
        r.fields.regra = row[6].toString();
    r.fields.ancora = row[7].toString();
    return r;
}

// whenText keeps the stored text for exact matches in later SQL. `when` is parsed from it and put
// in the local zone. An empty text gives an invalid `when`.
PendingChange pendingOf(const QVariantList &row, const QTimeZone &local)
{
    PendingChange p;
    p.codigo = row[0].toLongLong();
    p.uid = row[1].toString();
    p.deleted = row[2].toInt() != 0;
    p.acknowledged = row[3].toInt() != 0;
    p.whenText = row[4].toString();
    p.when = QDateTime::fromString(p.whenText, Qt::ISODateWithMs);
    p.when.setTimeZone(local);
    return p;
}

// The trailing space lets a WHERE clause be appended.
const QString kReminderColumns = QStringLiteral("SELECT Codigo, Data, Hora, Lembrete, Repeticao, Uid, Rule, Anchor FROM lembretes ");

} // namespace

SyncState::SyncState(Connection &db, const QTimeZone &local) : m_db(db), m_local(local) {}

void SyncState::batch(const std::function<void()> &work)
{
    transaction(m_db, [&] {
        work();
        return 0;
    });
}

// The UID comes from the reminder when it still exists, and from the pending row for deleted ones.
// Rows without Quando are ignored. The latest by Quando, then Codigo, is returned.
std::optional<PendingChange> SyncState::changedHere(const QString &uid)
{
    const auto rows = m_db.rows(QStringLiteral(
        "SELECT p.Codigo, coalesce(l.Uid, p.Uid), p.Apagado, p.Atendido, p.Quando FROM sincronia_pendentes p "
        "LEFT JOIN lembretes l ON l.Codigo = p.Codigo WHERE coalesce(l.Uid, p.Uid) = ? AND p.Quando IS NOT NULL "
        "ORDER BY p.Quando DESC, p.Codigo DESC LIMIT 1"),
        {uid});
    if (rows.isEmpty())
        return std::nullopt;
    return pendingOf(rows.first(), m_local);
}

QUrl SyncState::collection()
{
    return QUrl(m_db.scalar(QStringLiteral("SELECT Valor FROM sincronia WHERE Chave = 'colecao'")).toString());
}

QString SyncState::token()
{
    return m_db.scalar(QStringLiteral("SELECT Valor FROM sincronia WHERE Chave = 'ficha'")).toString();
}

// Joining the same collection changes nothing. A different one wipes every sync table first, so no
// token, resource or pending row of the old one survives.
void SyncState::join(const QUrl &url)
{
    transaction(m_db, [&] {
        if (collection() != url) {
            m_db.exec(QStringLiteral("DELETE FROM sincronia"));
            m_db.exec(QStringLiteral("DELETE FROM sincronia_recursos"));
            m_db.exec(QStringLiteral("DELETE FROM sincronia_pendentes"));
            m_db.exec(QStringLiteral("INSERT INTO sincronia (Chave, Valor) VALUES ('colecao', ?)"),
                      {url.toString(QUrl::FullyEncoded)});
        }
        return 0;
    });
}

void SyncState::leave()
{
    transaction(m_db, [&] {
        m_db.exec(QStringLiteral("DELETE FROM sincronia"));
        m_db.exec(QStringLiteral("DELETE FROM sincronia_recursos"));
        m_db.exec(QStringLiteral("DELETE FROM sincronia_pendentes"));
        return 0;
    });
}

// Outside a batch this is a single autocommitted statement.
void SyncState::setToken(const QString &token)
{
    m_db.exec(QStringLiteral("INSERT OR REPLACE INTO sincronia (Chave, Valor) VALUES ('ficha', ?)"), {token});
}

QList<StoredResource> SyncState::resources()
{
    QList<StoredResource> out;
    for (const QVariantList &row : m_db.rows(QStringLiteral("SELECT Uid, Href, Etag, Texto FROM sincronia_recursos")))
        out << StoredResource{row[0].toString(), QUrl(row[1].toString()), row[2].toByteArray(), row[3].toByteArray()};
    return out;
}

std::optional<StoredResource> SyncState::resource(const QString &uid)
{
    const auto rows = m_db.rows(QStringLiteral("SELECT Uid, Href, Etag, Texto FROM sincronia_recursos WHERE Uid = ?"), {uid});
    if (rows.isEmpty())
        return std::nullopt;
    const QVariantList &row = rows.first();
    return StoredResource{row[0].toString(), QUrl(row[1].toString()), row[2].toByteArray(), row[3].toByteArray()};
}

// Recorded changes come first, by time. They are followed by reminders with a UID that have
// neither a stored resource nor a pending row: never sent. Those carry no time and deleted is
// false.
QList<PendingChange> SyncState::pending()
{
    QList<PendingChange> out;
    for (const QVariantList &row : m_db.rows(QStringLiteral(
             "SELECT p.Codigo, coalesce(l.Uid, p.Uid), p.Apagado, p.Atendido, p.Quando FROM sincronia_pendentes p "
             "LEFT JOIN lembretes l ON l.Codigo = p.Codigo ORDER BY p.Quando, p.Codigo"))) {
        out << pendingOf(row, m_local);
    }
    for (const QVariantList &row : m_db.rows(QStringLiteral(
             "SELECT l.Codigo, l.Uid FROM lembretes l WHERE l.Uid IS NOT NULL AND NOT EXISTS "
             "(SELECT 1 FROM sincronia_recursos r WHERE r.Uid = l.Uid) AND NOT EXISTS "
             "(SELECT 1 FROM sincronia_pendentes p WHERE p.Codigo = l.Codigo) ORDER BY l.Codigo"))) {
        PendingChange p;
        p.codigo = row[0].toLongLong();
        p.uid = row[1].toString();
        out << p;
    }
    return out;
}

std::optional<LocalReminder> SyncState::reminder(qlonglong codigo)
{
    const auto rows = m_db.rows(kReminderColumns + QStringLiteral("WHERE Codigo = ?"), {codigo});
    if (rows.isEmpty())
        return std::nullopt;
    return reminderOf(rows.first());
}

std::optional<LocalReminder> SyncState::reminderByUid(const QString &uid)
{
    const auto rows = m_db.rows(kReminderColumns + QStringLiteral("WHERE Uid = ?"), {uid});
    if (rows.isEmpty())
        return std::nullopt;
    return reminderOf(rows.first());
}

// This writes only if the reminder's pending Quando still equals pendingSeen. For example, if
// pendingSeen is empty and an edit here recorded a time meanwhile, it returns false and writes
// nothing.
bool SyncState::applyServer(const StoredResource &res, const ReminderFields &f, const QString &pendingSeen)
{
    return transaction(m_db, [&] {
        const auto here = reminderByUid(res.uid);
        if (here && pendingWhen(m_db, here->codigo) != pendingSeen)
            return false;
        // The repetition as the import stores it: code 6 with its rule, the event's
        // start its anchor.
        const QVariantList values{f.data.toString(Qt::ISODate), f.hora.toString(QStringLiteral("HH:mm:ss.zzz")),
                                  f.texto, f.repeticao, f.repeticao == 6 ? QVariant(f.regra) : QVariant()};
        if (here) {
            // The server's version replaces the fields and clears Anchor. The reminder's pending
            // row goes, since it is settled.
            m_db.exec(QStringLiteral("UPDATE lembretes SET Data = ?, Hora = ?, Lembrete = ?, Repeticao = ?, Rule = ?, "
                                     "Anchor = NULL WHERE Codigo = ?"),
                      values + QVariantList{here->codigo});
            m_db.exec(QStringLiteral("DELETE FROM sincronia_pendentes WHERE Codigo = ?"), {here->codigo});
        } else {
            m_db.exec(QStringLiteral("INSERT INTO lembretes (Data, Hora, Lembrete, Repeticao, Rule, Exibindo, Uid) "
                                     "VALUES (?, ?, ?, ?, ?, 0, ?)"),
                      values + QVariantList{res.uid});
            // A delete here of a reminder with this UID waited: the server's edit wins.
            m_db.exec(QStringLiteral("DELETE FROM sincronia_pendentes WHERE Uid = ? AND Apagado = 1"), {res.uid});
        }
        m_db.exec(QStringLiteral("INSERT OR REPLACE INTO sincronia_recursos (Uid, Href, Etag, Texto) VALUES (?, ?, ?, ?)"),
                  {res.uid, res.url.toString(QUrl::FullyEncoded), res.etag, res.text});
        return true;
    });
}

// This uses the same version check as applyServer(). It removes the reminder, its pending rows,
// any pending delete for the UID and the stored resource.
bool SyncState::removeHere(const QString &uid, const QString &pendingSeen)
{
    return transaction(m_db, [&] {
        const auto here = reminderByUid(uid);
        if (here && pendingWhen(m_db, here->codigo) != pendingSeen)
            return false;
        if (here) {
            m_db.exec(QStringLiteral("DELETE FROM lembretes WHERE Codigo = ?"), {here->codigo});
            m_db.exec(QStringLiteral("DELETE FROM sincronia_pendentes WHERE Codigo = ?"), {here->codigo});
        }
        m_db.exec(QStringLiteral("DELETE FROM sincronia_pendentes WHERE Uid = ? AND Apagado = 1"), {uid});
        m_db.exec(QStringLiteral("DELETE FROM sincronia_recursos WHERE Uid = ?"), {uid});
        return true;
    });
}

// SQL "IS" also matches NULL. An empty whenText therefore clears a pending row that has no Quando,
// and a row that was changed again stays.
void SyncState::stored(const StoredResource &res, const PendingChange *change)
{
    transaction(m_db, [&] {
        m_db.exec(QStringLiteral("INSERT OR REPLACE INTO sincronia_recursos (Uid, Href, Etag, Texto) VALUES (?, ?, ?, ?)"),
                  {res.uid, res.url.toString(QUrl::FullyEncoded), res.etag, res.text});
        if (change)
            m_db.exec(QStringLiteral("DELETE FROM sincronia_pendentes WHERE Codigo = ? AND Quando IS ?"),
                      {change->codigo, change->whenText.isEmpty() ? QVariant() : QVariant(change->whenText)});
        return 0;
    });
}

// The resource row always goes. A pending row is dropped only for a delete with the same Quando.
void SyncState::forget(const QString &uid, const PendingChange *change)
{
    transaction(m_db, [&] {
        m_db.exec(QStringLiteral("DELETE FROM sincronia_recursos WHERE Uid = ?"), {uid});
        if (change && change->deleted)
            m_db.exec(QStringLiteral("DELETE FROM sincronia_pendentes WHERE Codigo = ? AND Quando IS ?"),
                      {change->codigo, change->whenText});
        return 0;
    });
}

} // namespace avisora::sync
