// One prepared statement on a connection (store/database.h), over SQLite's C API.
//
// A statement belongs to the connection that prepared it: when that connection
// closes, the statement is finalized with it and reads as not valid. Values go in
// bound, by position (1, 2, ...) or by name (":k0"), and come out as the stored
// forms: qlonglong, double, QString, QByteArray, or an invalid QVariant for NULL.
// Every failure raises EngineError "<what>: <SQLite's reason>".
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

struct sqlite3_stmt;

namespace avisora {

class Connection;

class Statement {
public:
    Statement() = default;
    // Prepares the first command of sql. A text of only blanks or comments gives a
    // statement that is not valid.
    Statement(Connection &connection, const QString &sql, const QString &what);
    ~Statement();
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Prepared, and its connection still open.
    bool isValid() const { return m_stmt != nullptr; }
    Connection *connection() const { return m_connection; }
    // What stands after the first command (blanks and ";" excluded).
    QByteArray tail() const { return m_tail; }
    // The text it was prepared from (the key under which its connection keeps it).
    QString sql() const { return m_sql; }
    // The subject of the texts of later failures ("A consulta falhou").
    void setWhat(const QString &what) { m_what = what; }

    int parameterIndex(const QString &name) const; // ":name"; 0 when absent
    void bind(int index, const QVariant &value);
    void bind(const QString &name, const QVariant &value);
    void bindAll(const QVariantList &values);      // positions 1..n
    void clearBindings();

    // Runs to the next row: true while there is one. A failure resets the statement.
    bool step();
    // Ends the run, so the statement holds no snapshot of the file.
    void reset();
    // step() and reset() when there is nothing to read.
    void run();

    int columnCount() const;
    QString columnName(int i) const;
    QString columnDeclaredType(int i) const; // empty for an expression
    QVariant column(int i) const;

    int changes() const;             // rows the last run changed
    qlonglong lastInsertRowid() const;

private:
    friend class Connection;
    [[noreturn]] void fail(int rc);
    void release();

    Connection *m_connection = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    QByteArray m_tail;
    QString m_sql;
    QString m_what;
};

} // namespace avisora
