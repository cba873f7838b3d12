// A table cursor: one table of the alias in the order of one index.
//
// The cursor moves by key through indexed queries (WHERE (data, hora, codigo) < (...)
// ORDER BY ... LIMIT 1), so opening and moving never load the table; it keeps only the
// current row. Every post and delete is its own transaction (Database::inTransaction).
#pragma once

#include "platform/core/dataset.h"
#include "platform/core/errors.h"

#include <QVariantList>
#include <memory>

namespace avisora {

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
    bool hasRowBeyond(bool forward) const override;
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
    void moveToEnd(bool toLast);
    void step(bool forward);

    struct Impl;
    QString m_tableName;
    QString m_indexName;
    std::unique_ptr<Impl> d;
};

} // namespace avisora
