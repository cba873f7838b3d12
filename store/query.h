// A local SQL query on the alias (store/dialect.h translates its text).
#pragma once

#include "platform/core/dataset.h"
#include "platform/core/errors.h"

#include <QStringList>
#include <QVariantList>
#include <memory>

namespace avisora {

// The rows are read when it opens, so changes made
// while walking them (marking reminders as shown) do not change the set. Parameters
// stay named in the statement SQLite runs, so a name used twice is one value there too
// (and "data = :d or data < :d" is seen as one range of the index).
//
// With setFetchOnDemand(true) the rows are read as they are asked for instead: open
// reads the first few, next() past the last one read, moveTo() and last() read on, and
// fetchMore() reads more for a grid that scrolls down. The statement then runs on a
// read-only connection of its own, holding the snapshot of the file taken at open until
// close, so the rows are exactly those (in the same order) that reading them all at
// open would give, whatever is written meanwhile; recordCount() counts those read.
//
// With setForwardOnly(true) as well, next() lets go of the rows before the current one
// whenever it reads on, so a walk from first to eof holds a few dozen rows however many
// there are (the command line's listings). recNo() and recordCount() still count from
// the first row; first() once rows were let go, and prior() before the oldest row
// held, raise EngineError; valueAt() and moveTo() of a row let go give nothing.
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
    // Takes effect at the next open.
    void setFetchOnDemand(bool onDemand);
    bool fetchOnDemand() const;
    // Takes effect at the next open, and only with fetch on demand.
    void setForwardOnly(bool forwardOnly);
    bool forwardOnly() const;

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
    bool canFetchMore() const override;
    void fetchMore(int rows) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace avisora
