// The database engine: the alias "Avisora", table cursors, local SQL queries.
//
// The alias is one SQLite file ($AVISORA_DB, else <AppDataLocation>/avisora.db).
// Dates and times are stored as ISO text ("2026-12-15", "08:30:00.000") and read back
// as date-time values (platform/datetime.h). A table cursor moves by key through
// indexed queries (WHERE (data, hora, codigo) < (...) ORDER BY ... LIMIT 1), so
// opening and moving never load the table. Every post is its own transaction begun
// with BEGIN IMMEDIATE; the connection uses WAL and a busy timeout, so the converter
// and avisora can write the same file at once. Every value is a bound parameter.
// Every failure raises EngineError with a message naming what failed.
#pragma once

#include "platform/dataset.h"
#include "platform/errors.h"

#include <QSqlDatabase>
#include <QVariantList>
#include <functional>
#include <memory>

namespace avisora {

class Database {
public:
    static QString aliasName() { return QStringLiteral("Avisora"); }
    // $AVISORA_DB when set, else <QStandardPaths::AppDataLocation>/avisora.db.
    static QString aliasPath();
    // The process's connection to the alias, opened at first use. A missing file is
    // a missing alias: EngineError "O alias "Avisora" aponta para <path>, que não
    // existe..." (no table is ever created here).
    static QSqlDatabase connection();
    // Drops the connection; the next use resolves the alias again.
    static void reset();
    // Runs work inside BEGIN IMMEDIATE ... COMMIT; rolls back and rethrows on failure.
    static void inTransaction(const std::function<void()> &work);

    // Local SQL to SQLite: "descending"/"ascending" become DESC/ASC, every ":name"
    // becomes "?" and its name is appended to names (a name used twice appears twice).
    static QString translateSql(const QString &localSql, QStringList *names);
};

// A cursor over one table in the order of one index.
class Table : public DataSet {
    Q_OBJECT
public:
    // tableName as the programs spell it ("lembretes.db", "repeticoes.DB"): the
    // extension is dropped and the case ignored. indexName empty: the primary key.
    explicit Table(QString tableName, QString indexName = {}, QObject *parent = nullptr);
    ~Table() override;

    QString tableName() const { return m_tableName; }
    QString indexName() const { return m_indexName; }
    int indexFieldCount() const;              // raises EngineError when closed
    QStringList indexFields() const;

    // Makes current the first row, in index order, whose leading index fields equal
    // values (1 to indexFieldCount()), and returns true; false leaves the cursor where
    // it was. More values than index fields raises EngineError "Field index out of range".
    bool findKey(const QVariantList &values);
    // Re-reads the current row from the file; when another cursor deleted it or
    // moved it, the row that now follows its old key becomes current.
    void refresh();

    void open() override;
    void close() override;
    bool isOpen() const override;
    bool bof() const override;
    bool eof() const override;
    bool hasCurrentRow() const override;
    void first() override;
    void prior() override;
    void next() override;
    void last() override;
    DataSetState state() const override;
    void edit() override;
    void insert() override;
    void post() override;
    void cancel() override;
    void remove() override;
    QStringList fieldNames() const override;
    bool hasField(const QString &name) const override;
    FieldType fieldType(const QString &name) const override;
    QVariant value(const QString &name) const override;
    void setValue(const QString &name, const QVariant &value) override;

private:
    struct Impl;
    QString m_tableName;
    QString m_indexName;
    std::unique_ptr<Impl> d;
};

// A local SQL query on the alias. The rows are read when it opens, so changes made
// while walking them (marking reminders as shown) do not change the set. Parameters
// stay named in the statement SQLite runs, so a name used twice is one value there too
// (and "data = :d or data < :d" is seen as one range of the index).
class Query : public DataSet {
    Q_OBJECT
public:
    enum class ParamType { Date, Time, DateTime, Integer, String, Boolean };

    explicit Query(QObject *parent = nullptr);
    ~Query() override;

    // Replaces the text (closing and unpreparing the query); lines are joined by spaces.
    void setSql(const QString &text);
    void setSql(const QStringList &lines);
    QString sql() const;
    // Distinct parameter names in order of first appearance.
    QStringList paramNames() const;
    // A name that stands twice in the text holds one value. Unknown names raise EngineError.
    void setParam(const QString &name, ParamType type, const QVariant &value);
    void setParam(int index, ParamType type, const QVariant &value);
    void prepare();
    void unprepare();
    bool isPrepared() const;

    void open() override;
    void close() override;
    bool isOpen() const override;
    bool bof() const override;
    bool eof() const override;
    bool hasCurrentRow() const override;
    void first() override;
    void prior() override;
    void next() override;
    void last() override;
    DataSetState state() const override;
    void edit() override;   // a query is read-only: these raise EngineError
    void insert() override;
    void post() override;
    void cancel() override;
    void remove() override;
    QStringList fieldNames() const override;
    bool hasField(const QString &name) const override;
    FieldType fieldType(const QString &name) const override;
    QVariant value(const QString &name) const override;
    void setValue(const QString &name, const QVariant &value) override;
    int recordCount() const override;
    int recNo() const override;
    void moveTo(int row) override;
    QVariant valueAt(int row, const QString &name) const override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace avisora
