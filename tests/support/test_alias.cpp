// A temporary alias database and registry file for one test.
#include "tests/support/test_alias.h"

#include "platform/errors.h"
#include "store/engine.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtGlobal>

namespace avisora::test {

namespace {
// Returns the variable's value, or nothing when it is unset, so restore() can tell an unset
// variable from one set to an empty value, which qgetenv alone reports the same way.
std::optional<QByteArray> saved(const char *name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qgetenv(name);
}

// Puts a variable back as saved: the old value when there was one, otherwise the variable is
// removed, so the process environment ends as it was before the fixture.
void restore(const char *name, const std::optional<QByteArray> &value)
{
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}
} // namespace

// A small lookup set: five repetition kinds coded 1 to 5, and four holidays, of which only the
// third has its flag false.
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

// The default fixture is built over deliveredRows(); the other constructor takes rows given by the
// test.
TestAlias::TestAlias() { setUp(deliveredRows()); }

TestAlias::TestAlias(const AliasRows &rows) { setUp(rows); }

// The order of steps matters: the database file is made first, the old variable values are saved
// before qputenv overwrites them, and Database::reset() runs only once both variables name the new
// files in the temporary folder.
void TestAlias::setUp(const AliasRows &rows)
{
    // Every failure in setUp is fatal through qFatal, so the run stops instead of a test going on
    // over some other database.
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

    // The counter gives each fixture a connection name unique within the process, e.g.
    // avisora-test-1 then avisora-test-2, so two TestAlias objects never share a Qt connection.
    static int counter = 0;
    m_connection = QStringLiteral("avisora-test-%1").arg(++counter);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_dbPath);
    // With a 5000 ms busy timeout, this connection waits for a lock held by another connection to
    // the same file instead of failing at once.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        qFatal("TestAlias: %s", qPrintable(db.lastError().text()));
}

// Teardown runs setUp backwards. The handle is closed inside its own block so no QSqlDatabase copy
// is still alive when removeDatabase runs, and the variables are restored last.
TestAlias::~TestAlias()
{
    Database::reset();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    restore("AVISORA_DB", m_oldDb);
    restore("AVISORA_REGISTRY", m_oldRegistry);
}

QString TestAlias::connectionName() const { return m_connection; }

namespace {
// Prepares the SQL, binds values by position in list order, then executes. A failed prepare or
// exec throws EngineError carrying the SQL and the driver's message. Forward-only because each
// caller reads the rows once.
QSqlQuery run(const QString &connection, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(QSqlDatabase::database(connection, false));
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw EngineError(QStringLiteral("TestAlias: %1: %2").arg(sql, q.lastError().text()));
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        throw EngineError(QStringLiteral("TestAlias: %1: %2").arg(sql, q.lastError().text()));
    return q;
}

// Columns are read by position, in the order of kReminderColumns. A NULL Repeticao or Exibindo
// becomes an invalid QVariant, not zero.
Reminder readReminder(const QSqlQuery &q)
{
    Reminder r;
    r.data = QDate::fromString(q.value(0).toString(), Qt::ISODate);
    r.hora = QTime::fromString(q.value(1).toString(), Qt::ISODateWithMs);
    r.codigo = q.value(2).toLongLong();
    r.lembrete = q.value(3).toString();
    r.repeticao = q.value(4).isNull() ? QVariant() : QVariant(q.value(4).toLongLong());
    r.exibindo = q.value(5).isNull() ? QVariant() : QVariant(q.value(5).toLongLong());
    return r;
}

const QString kReminderColumns = QStringLiteral("SELECT Data, Hora, Codigo, Lembrete, Repeticao, Exibindo FROM lembretes");
} // namespace

void TestAlias::exec(const QString &sql, const QVariantList &values) const
{
    // finish() releases the statement, so it holds no read on the database after the call.
    run(m_connection, sql, values).finish();
}

QVariant TestAlias::scalar(const QString &sql, const QVariantList &values) const
{
    QSqlQuery q = run(m_connection, sql, values);
    // A query with no rows gives an invalid QVariant.
    const QVariant v = q.next() ? q.value(0) : QVariant();
    q.finish();
    return v;
}

QList<QVariantList> TestAlias::rows(const QString &sql, const QVariantList &values) const
{
    QSqlQuery q = run(m_connection, sql, values);
    QList<QVariantList> out;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i);
        out << row;
    }
    q.finish();
    return out;
}

// The time is written with milliseconds, e.g. 10:29:50 becomes "10:29:50.000", which readReminder
// parses back with ISODateWithMs. An invalid repeticao leaves the column out of the INSERT instead
// of writing NULL. Returns the new row's Codigo from lastInsertId.
qlonglong TestAlias::addReminder(const QDate &data, const QTime &hora, const QString &lembrete,
                                 const QVariant &repeticao, bool exibindo) const
{
    const QString d = data.toString(Qt::ISODate);
    const QString h = hora.toString(QStringLiteral("hh:mm:ss.zzz"));
    QSqlQuery q = repeticao.isValid()
        ? run(m_connection,
              QStringLiteral("INSERT INTO lembretes (Data, Hora, Lembrete, Repeticao, Exibindo) VALUES (?, ?, ?, ?, ?)"),
              {d, h, lembrete, repeticao, exibindo ? 1 : 0})
        : run(m_connection, QStringLiteral("INSERT INTO lembretes (Data, Hora, Lembrete, Exibindo) VALUES (?, ?, ?, ?)"),
              {d, h, lembrete, exibindo ? 1 : 0});
    const qlonglong id = q.lastInsertId().toLongLong();
    q.finish();
    return id;
}

std::optional<Reminder> TestAlias::reminder(qlonglong codigo) const
{
    // No row with that Codigo gives an empty optional.
    QSqlQuery q = run(m_connection, kReminderColumns + QStringLiteral(" WHERE Codigo = ?"), {codigo});
    std::optional<Reminder> r;
    if (q.next())
        r = readReminder(q);
    q.finish();
    return r;
}

QList<Reminder> TestAlias::reminders() const
{
    QSqlQuery q = run(m_connection, kReminderColumns + QStringLiteral(" ORDER BY Codigo"), {});
    QList<Reminder> out;
    while (q.next())
        out << readReminder(q);
    q.finish();
    return out;
}

// A table name cannot be bound as a parameter, so it is spliced into the SQL. Only the three known
// names, compared in lower case, get there; any other name throws.
int TestAlias::count(const QString &table) const
{
    static const QStringList known{QStringLiteral("lembretes"), QStringLiteral("repeticoes"), QStringLiteral("feriados")};
    if (!known.contains(table.toLower()))
        throw EngineError(QStringLiteral("TestAlias::count: unknown table %1").arg(table));
    return scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();
}

} // namespace avisora::test
