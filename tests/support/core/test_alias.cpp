// A temporary alias database and registry file for one test.
#include "tests/support/core/test_alias.h"

#include "platform/core/errors.h"
#include "store/engine.h"

#include <QtGlobal>

namespace avisora::test {

namespace {
// Returns nullopt for an unset variable, since qgetenv gives an empty array both when the variable
// is unset and when it is set to empty.
std::optional<QByteArray> saved(const char *name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qgetenv(name);
}

// Puts back a saved value, or unsets the variable if it was unset before.
void restore(const char *name, const std::optional<QByteArray> &value)
{
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}
} // namespace

// Five repetition labels with codes 1 to 5 and four 2024 holidays, one of them with false in its
// second field.
AliasRows smallRows()
{
    AliasRows rows;
    rows.repeticoes = {{QStringLiteral("Sem repetição"), 1}, {QStringLiteral("Diária"), 2},
                       {QStringLiteral("Semanal"), 3},       {QStringLiteral("Mensal"), 4},
                       {QStringLiteral("Anual"), 5}};
    rows.feriados = {{QDate(2024, 1, 1), true, QStringLiteral("Confraternização Universal")},
                     {QDate(2024, 4, 21), true, QStringLiteral("Tiradentes")},
                     {QDate(2024, 6, 12), false, QStringLiteral("Dia dos Namorados")},
                     {QDate(2024, 12, 25), true, QStringLiteral("Natal")}};
    return rows;
}

TestAlias::TestAlias() { setUp(deliveredRows()); }

TestAlias::TestAlias(const AliasRows &rows) { setUp(rows); }

// The database is created before any variable changes, the old values are saved before being
// overwritten, and the engine's connection is reset so its next use opens the new file.
void TestAlias::setUp(const AliasRows &rows)
{
    if (!m_dir.isValid())
        qFatal("TestAlias: no temporary folder: %s", qPrintable(m_dir.errorString()));
    m_dbPath = m_dir.filePath(QStringLiteral("avisora.db"));
    m_registryPath = m_dir.filePath(QStringLiteral("registry.json"));
    try {
        createAliasDatabase(m_dbPath, rows);
    } catch (const Error &e) {
        qFatal("TestAlias: %s", e.what());
    }
    m_oldDb = saved("AVISORA_DB");
    m_oldRegistry = saved("AVISORA_REGISTRY");
    qputenv("AVISORA_DB", m_dbPath.toLocal8Bit());
    qputenv("AVISORA_REGISTRY", m_registryPath.toLocal8Bit());
    Database::reset();

    // Opens the helpers' connection right away, so a file that cannot be opened stops the test at
    // construction rather than in a later helper.
    db();
}

// Opens the connection on first use and again after closeConnection; m_db is mutable so const
// helpers can do this, and any failure ends the process.
Connection &TestAlias::db() const
{
    if (!m_db) {
        try {
            m_db = std::make_unique<Connection>(m_dbPath, Connection::OpenMode::ReadWrite, QStringLiteral("TestAlias"));
        } catch (const Error &e) {
            qFatal("TestAlias: %s", e.what());
        }
    }
    return *m_db;
}

// Both connections are dropped before the variables are restored, while the folder still exists:
// m_dir, declared first, is destroyed last.
TestAlias::~TestAlias()
{
    Database::reset();
    m_db.reset();
    restore("AVISORA_DB", m_oldDb);
    restore("AVISORA_REGISTRY", m_oldRegistry);
}

namespace {
// Reads a row in kReminderColumns order (Data, Hora, Codigo, Lembrete, Repeticao, Exibindo); Hora
// is parsed with milliseconds, matching the hh:mm:ss.zzz that addReminder writes.
Reminder readReminder(const QVariantList &row)
{
    Reminder r;
    r.data = QDate::fromString(row.at(0).toString(), Qt::ISODate);
    r.hora = QTime::fromString(row.at(1).toString(), Qt::ISODateWithMs);
    r.codigo = row.at(2).toLongLong();
    r.lembrete = row.at(3).toString();
    // A value that is not valid stays an invalid QVariant, so an absent Repeticao or Exibindo is
    // kept apart from 0.
    r.repeticao = row.at(4).isValid() ? QVariant(row.at(4).toLongLong()) : QVariant();
    r.exibindo = row.at(5).isValid() ? QVariant(row.at(5).toLongLong()) : QVariant();
    return r;
}

const QString kReminderColumns = QStringLiteral("SELECT Data, Hora, Codigo, Lembrete, Repeticao, Exibindo FROM lembretes");
} // namespace

void TestAlias::exec(const QString &sql, const QVariantList &values) const
{
    db().exec(sql, values, QStringLiteral("TestAlias: %1").arg(sql));
}

QVariant TestAlias::scalar(const QString &sql, const QVariantList &values) const
{
    return db().scalar(sql, values, QStringLiteral("TestAlias: %1").arg(sql));
}

QList<QVariantList> TestAlias::rows(const QString &sql, const QVariantList &values) const
{
    return db().rows(sql, values, QStringLiteral("TestAlias: %1").arg(sql));
}

qlonglong TestAlias::addReminder(const QDate &data, const QTime &hora, const QString &lembrete,
                                 const QVariant &repeticao, bool exibindo) const
{
    const QString d = data.toString(Qt::ISODate);
    const QString h = hora.toString(QStringLiteral("hh:mm:ss.zzz"));
    // An invalid repeticao leaves the column out of the INSERT, so the row gets what the table
    // gives an absent column.
    if (repeticao.isValid())
        exec(QStringLiteral("INSERT INTO lembretes (Data, Hora, Lembrete, Repeticao, Exibindo) VALUES (?, ?, ?, ?, ?)"),
             {d, h, lembrete, repeticao, exibindo ? 1 : 0});
    else
        exec(QStringLiteral("INSERT INTO lembretes (Data, Hora, Lembrete, Exibindo) VALUES (?, ?, ?, ?)"),
             {d, h, lembrete, exibindo ? 1 : 0});
    // The rowid of that INSERT, returned as the row's Codigo.
    return db().lastInsertRowid();
}

std::optional<Reminder> TestAlias::reminder(qlonglong codigo) const
{
    const auto found = rows(kReminderColumns + QStringLiteral(" WHERE Codigo = ?"), {codigo});
    if (found.isEmpty())
        return std::nullopt;
    return readReminder(found.first());
}

QList<Reminder> TestAlias::reminders() const
{
    QList<Reminder> out;
    for (const QVariantList &row : rows(kReminderColumns + QStringLiteral(" ORDER BY Codigo")))
        out << readReminder(row);
    return out;
}

int TestAlias::count(const QString &table) const
{
    // The table name is spliced into the SQL, so only these three names are accepted; the check
    // ignores case, so count("Feriados") runs SELECT count(*) FROM Feriados.
    static const QStringList known{QStringLiteral("lembretes"), QStringLiteral("repeticoes"), QStringLiteral("feriados")};
    if (!known.contains(table.toLower()))
        throw EngineError(QStringLiteral("TestAlias::count: unknown table %1").arg(table));
    return scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();
}

} // namespace avisora::test
