// A prepared statement on one connection, over SQLite's C API.
#include "store/statement.h"

#include "store/database.h"

#include <sqlite3.h>

namespace avisora {

Statement::Statement(Connection &connection, const QString &sql, const QString &what)
    : m_connection(&connection), m_sql(sql), m_what(what)
{
    const QByteArray text = sql.toUtf8();
    const char *tail = nullptr;
    // sqlite3_prepare_v2 compiles only the first command of the text and points tail at whatever
    // follows it, so a text of two commands prepares the first and leaves the second in m_tail.
    const int rc = sqlite3_prepare_v2(connection.m_db, text.constData(), int(text.size()), &m_stmt, &tail);
    if (rc != SQLITE_OK) {
        // A throwing constructor never runs the destructor, so the handle is finalized here before
        // fail() raises. m_connection is still set at that point, so fail() can take the
        // connection's own error text.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        fail(rc);
    }
    if (tail) {
        // The rest is trimmed, and a lone ";" counts as nothing. For example "SELECT 1;" leaves an
        // empty tail, while "SELECT 1; SELECT 2" leaves "SELECT 2".
        m_tail = QByteArray(tail).trimmed();
        if (m_tail == ";")
            m_tail.clear();
    }
    // Only a prepared handle is registered, so the connection can finalize it when it closes. A
    // text of only blanks gives no handle and drops the connection pointer, leaving a statement
    // that is not valid.
    if (m_stmt)
        connection.m_statements.insert(this);
    else
        m_connection = nullptr;
}

Statement::~Statement() { release(); }

// The members start at their defaults, so the release() inside the assignment finds nothing to
// free.
Statement::Statement(Statement &&other) noexcept { *this = std::move(other); }

Statement &Statement::operator=(Statement &&other) noexcept
{
    if (this == &other)
        return *this;
    // The handle held so far is finalized and unregistered before the other's is taken.
    release();
    m_connection = other.m_connection;
    m_stmt = other.m_stmt;
    m_tail = std::move(other.m_tail);
    m_sql = std::move(other.m_sql);
    m_what = std::move(other.m_what);
    other.m_connection = nullptr;
    other.m_stmt = nullptr;
    // The connection's set holds statements by address, so the moved-from address is swapped for
    // this one.
    if (m_connection && m_stmt) {
        m_connection->m_statements.erase(&other);
        m_connection->m_statements.insert(this);
    }
    return *this;
}

void Statement::release()
{
    if (m_stmt) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
    if (m_connection) {
        m_connection->m_statements.erase(this);
        m_connection = nullptr;
    }
}

void Statement::fail(int rc)
{
    // SQLite's generic text for the code is the fallback. With a connection, its message for the
    // last error replaces it.
    QString why = QString::fromUtf8(sqlite3_errstr(rc));
    if (m_connection) {
        m_connection->noteError();
        why = m_connection->lastErrorText();
    }
    // Resetting lets the same statement be bound and run again after the failure is caught.
    if (m_stmt)
        sqlite3_reset(m_stmt);
    raiseEngineError(QStringLiteral("%1: %2").arg(m_what, why));
}

int Statement::parameterIndex(const QString &name) const
{
    // The name must carry its prefix, as in ":k0". An absent name gives 0, and so does a statement
    // that is not valid.
    return m_stmt ? sqlite3_bind_parameter_index(m_stmt, name.toUtf8().constData()) : 0;
}

void Statement::bind(int index, const QVariant &v)
{
    if (!m_stmt)
        raiseEngineError(QStringLiteral("%1: o banco de dados foi fechado").arg(m_what));
    int rc = SQLITE_OK;
    // A null QVariant binds NULL whatever its type. Every integer type and Bool is bound as a
    // 64-bit integer, so true is stored as 1.
    switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
    case QMetaType::UnknownType:
        rc = sqlite3_bind_null(m_stmt, index);
        break;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        rc = sqlite3_bind_int64(m_stmt, index, v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        rc = sqlite3_bind_double(m_stmt, index, v.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since the local QByteArray ends with this
        // block.
        rc = sqlite3_bind_blob64(m_stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        // Every other type goes in as UTF-8 text of its toString(); a QDate, for example, is bound
        // as Qt's text for it.
        const QByteArray text = v.toString().toUtf8();
        rc = sqlite3_bind_text64(m_stmt, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
        break;
    }
    }
    if (rc != SQLITE_OK)
        fail(rc);
}

void Statement::bind(const QString &name, const QVariant &value)
{
    const int index = parameterIndex(name);
    if (index == 0)
        raiseEngineError(QStringLiteral("%1: o comando não tem o parâmetro \"%2\"").arg(m_what, name));
    bind(index, value);
}

void Statement::bindAll(const QVariantList &values)
{
    // Only positions 1 to n are bound. Any higher parameter keeps whatever value it was given
    // before.
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values.at(i));
}

void Statement::clearBindings()
{
    if (m_stmt)
        sqlite3_clear_bindings(m_stmt);
}

bool Statement::step()
{
    if (!m_stmt)
        raiseEngineError(QStringLiteral("%1: o banco de dados foi fechado").arg(m_what));
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // fail() never returns, so no value follows it.
    fail(rc);
}

void Statement::reset()
{
    if (m_stmt)
        sqlite3_reset(m_stmt);
}

void Statement::run()
{
    // The reset runs once the step is done. A failed step has already been reset inside fail().
    step();
    reset();
}

int Statement::columnCount() const { return m_stmt ? sqlite3_column_count(m_stmt) : 0; }

QString Statement::columnName(int i) const { return QString::fromUtf8(sqlite3_column_name(m_stmt, i)); }

QString Statement::columnDeclaredType(int i) const
{
    const char *decl = sqlite3_column_decltype(m_stmt, i);
    return decl ? QString::fromUtf8(decl) : QString();
}

QVariant Statement::column(int i) const
{
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, i));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i)),
                                          sqlite3_column_bytes(m_stmt, i)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, i)),
                                   sqlite3_column_bytes(m_stmt, i)));
    default:
        return QVariant();
    }
}

// sqlite3_changes counts the most recent INSERT, UPDATE or DELETE on the whole connection. It must
// be read right after this statement's run, before any other write on the connection.
int Statement::changes() const { return m_connection ? sqlite3_changes(m_connection->m_db) : 0; }

qlonglong Statement::lastInsertRowid() const { return m_connection ? m_connection->lastInsertRowid() : 0; }

} // namespace avisora
