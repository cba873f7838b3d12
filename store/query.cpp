// A local SQL query on the alias: the rows are read when it opens.
#include "store/query.h"

#include "store/database.h"
#include "store/dialect.h"
#include "store/statement.h"
#include "store/stored_values.h"

#include <limits>
#include <memory>

namespace avisora {

namespace {
[[noreturn]] void raise(const QString &message) { raiseEngineError(message); }
} // namespace


struct Query::Impl {
    Query *q;
    explicit Impl(Query *owner) : q(owner) {}
    ~Impl()
    {
        closeReader();
        release();
    }

    // The statement goes back to its connection, for the next query of the same text.
    void release()
    {
        if (stmt.isValid())
            stmt.connection()->keep(translated, std::move(stmt));
        stmt = Statement();
    }

    QString sql;
    QString translated;       // named parameters kept, local words translated
    QStringList names;        // distinct, as first spelled
    struct Param {
        bool set = false;
        ParamType type = ParamType::String;
        QVariant value;       // as bound
    };
    QList<Param> params;

    // The prepared statement, on the alias connection. Rows are copied out at open
    // and the statement is reset at once, so it never holds the file.
    Statement stmt;

    // Reading on demand: the statement on a connection of its own, kept stepping (and
    // so holding its snapshot of the file) until every row is read or the query closes.
    bool onDemand = false;
    std::unique_ptr<Connection> reader;
    Statement readerStmt;
    bool more = false; // rows remain to be read
    static constexpr int kFirstRows = 64;
    bool forwardOnly = false; // as asked, for the next open
    bool dropping = false;    // this open lets go of passed rows
    int base = 0;             // the number of rows[0] (rows before it were let go)

    bool open = false;
    QList<Column> columns;
    ColumnIndex columnIndex;
    QList<bool> typeFromValues; // columns of expressions: typed by their first value
    QList<QVariantList> rows;
    int current = -1;
    bool bofFlag = true, eofFlag = true;

    QString owner() const { return QStringLiteral("consulta"); }

    int column(const QString &name) const
    {
        const int i = findColumn(columnIndex, name);
        if (i < 0)
            raise(QStringLiteral("O campo \"%1\" não existe no resultado da consulta.").arg(name));
        return i;
    }

    int paramIndex(const QString &name) const
    {
        QString n = name;
        if (n.startsWith(QLatin1Char(':')))
            n.remove(0, 1);
        for (int i = 0; i < names.size(); ++i)
            if (names.at(i).compare(n, Qt::CaseInsensitive) == 0)
                return i;
        raise(QStringLiteral("A consulta não tem o parâmetro \"%1\".").arg(name));
    }

    static std::optional<QVariant> paramValue(ParamType type, const QVariant &v)
    {
        switch (type) {
        case ParamType::Date: return toStorage(FieldType::Date, v);
        case ParamType::Time: return toStorage(FieldType::Time, v);
        case ParamType::Integer: return toStorage(FieldType::Integer, v);
        case ParamType::Boolean: return toStorage(FieldType::Boolean, v);
        case ParamType::String: return toStorage(FieldType::String, v);
        case ParamType::DateTime: return toStoredDateTime(v);
        }
        return std::nullopt;
    }

    void setParam(int i, ParamType type, const QVariant &value)
    {
        const auto stored = paramValue(type, value);
        if (!stored)
            raise(QStringLiteral("O valor \"%1\" não serve para o parâmetro \"%2\" da consulta.").arg(shown(value), names.at(i)));
        params[i] = {true, type, *stored};
    }

    void closeReader()
    {
        more = false;
        readerStmt = Statement();
        reader.reset();
    }

    // The statement of an on-demand open, on a fresh connection to the alias's file.
    Statement &openReader()
    {
        closeReader();
        reader = std::make_unique<Connection>(Database::connection().path(), Connection::OpenMode::ReadWrite,
                                              QStringLiteral("A consulta falhou"));
        reader->exec(QStringLiteral("PRAGMA query_only = 1"));
        readerStmt = Statement(*reader, translated, QStringLiteral("A consulta não pode ser preparada"));
        readerStmt.setWhat(QStringLiteral("A consulta falhou"));
        return readerStmt;
    }

    // Steps st for up to `limit` more rows (all when negative). At the end the
    // statement is reset, which ends its read of the file; a failure resets it too.
    void readRows(Statement &st, int limit)
    {
        const int count = int(columns.size());
        bool row = true;
        for (int n = 0; (limit < 0 || n < limit) && (row = st.step()); ++n) {
            QVariantList r;
            r.reserve(count);
            for (int i = 0; i < count; ++i) {
                r << st.column(i);
                if (typeFromValues.at(i) && r.last().isValid()) { // an expression: its first value's type
                    const int t = r.last().typeId();
                    columns[i].type = t == QMetaType::LongLong ? FieldType::Integer
                        : t == QMetaType::Double               ? FieldType::Float
                                                               : FieldType::String;
                    typeFromValues[i] = false;
                }
            }
            rows << std::move(r);
        }
        if (row)
            return; // more to come
        more = false;
        st.reset(); // ends the read: no old snapshot of the file stays pinned
    }

    // Forward only: lets go of the rows before the current one.
    void dropPassed()
    {
        if (!dropping || current <= 0)
            return;
        rows.erase(rows.begin(), rows.begin() + current);
        base += current;
        current = 0;
    }

    // Reads on, on demand, until row `row` is read or none remain; false when the
    // rows end before it. A failure closes the query's reader and raises.
    bool readTo(int row)
    {
        while (row >= rows.size() && more) {
            const int before = int(rows.size());
            try {
                readRows(readerStmt, qMax(kFirstRows, row + 1 - before));
            } catch (...) {
                closeReader();
                throw;
            }
            if (rows.size() > before)
                emit q->rowsFetched();
        }
        return row < rows.size();
    }
};

Query::Query(QObject *parent) : DataSet(parent), d(std::make_unique<Impl>(this)) {}

Query::~Query() = default;

void Query::setSql(const QString &text)
{
    close();
    unprepare();
    QStringList occurrences;
    d->sql = text;
    d->translated = translateLocalSql(text, &occurrences, ParamStyle::Named);
    // A parameter keeps its value when the new text names it too.
    QStringList names;
    QList<Impl::Param> params;
    for (const QString &n : occurrences) {
        bool seen = false;
        for (const QString &m : names)
            seen = seen || m.compare(n, Qt::CaseInsensitive) == 0;
        if (seen)
            continue;
        Impl::Param p;
        for (int i = 0; i < d->names.size(); ++i)
            if (d->names.at(i).compare(n, Qt::CaseInsensitive) == 0)
                p = d->params.at(i);
        names << n;
        params << p;
    }
    d->names = names;
    d->params = params;
}

void Query::setSql(const QStringList &lines) { setSql(lines.join(QLatin1Char(' '))); }

QString Query::sql() const { return d->sql; }

QStringList Query::paramNames() const { return d->names; }

void Query::setParam(const QString &name, ParamType type, const QVariant &value)
{
    d->setParam(d->paramIndex(name), type, value);
}

void Query::setParam(int index, ParamType type, const QVariant &value)
{
    if (index < 0 || index >= d->names.size())
        raise(QStringLiteral("A consulta não tem o parâmetro de número %1 (ela tem %2).").arg(index).arg(d->names.size()));
    d->setParam(index, type, value);
}

void Query::prepare()
{
    if (isPrepared())
        return;
    if (d->translated.trimmed().isEmpty())
        raise(QStringLiteral("A consulta não tem texto SQL."));
    Statement stmt = Database::connection().prepareKept(d->translated, QStringLiteral("A consulta não pode ser preparada"));
    if (!stmt.isValid()) // only blanks or a comment
        raise(QStringLiteral("A consulta não tem texto SQL."));
    if (!stmt.tail().isEmpty())
        raise(QStringLiteral("A consulta tem mais de um comando SQL; ela aceita só um."));
    stmt.setWhat(QStringLiteral("A consulta falhou"));
    d->stmt = std::move(stmt);
}

void Query::unprepare()
{
    close();
    d->release();
}

bool Query::isPrepared() const { return d->stmt.isValid(); }

void Query::setFetchOnDemand(bool onDemand) { d->onDemand = onDemand; }

bool Query::fetchOnDemand() const { return d->onDemand; }

void Query::setForwardOnly(bool forwardOnly) { d->forwardOnly = forwardOnly; }

bool Query::forwardOnly() const { return d->forwardOnly; }

bool Query::canFetchMore() const { return d->open && d->more; }

void Query::fetchMore(int rows)
{
    if (d->open && d->more)
        d->readTo(int(d->rows.size()) + qMax(1, rows) - 1);
}

void Query::open()
{
    if (d->open)
        return;
    prepare();
    for (int i = 0; i < d->names.size(); ++i)
        if (!d->params.at(i).set)
            raise(QStringLiteral("O parâmetro \"%1\" da consulta não tem valor.").arg(d->names.at(i)));
    Statement &st = d->onDemand ? d->openReader() : d->stmt;
    st.reset();
    st.clearBindings();
    // A name that stands twice in the text is one parameter of the statement.
    for (int i = 0; i < d->names.size(); ++i) {
        const int index = st.parameterIndex(QLatin1Char(':') + d->names.at(i).toLower());
        if (index > 0)
            st.bind(index, d->params.at(i).value);
    }

    // Field types from the declared types of the result columns: a "select *" on
    // lembretes gives Data as a date and Hora as a time.
    const int count = st.columnCount();
    d->columns.clear();
    d->columnIndex = {};
    d->typeFromValues.clear();
    for (int i = 0; i < count; ++i) {
        Column c;
        c.name = st.columnName(i);
        c.decl = st.columnDeclaredType(i);
        d->typeFromValues << c.decl.isEmpty();
        if (!c.decl.isEmpty())
            c.type = fieldTypeOf(c.decl);
        addColumnName(d->columnIndex, c.name, i);
        d->columns << c;
    }
    d->rows.clear();
    d->base = 0;
    d->dropping = d->onDemand && d->forwardOnly;
    d->more = true;
    try {
        d->readRows(st, d->onDemand ? Impl::kFirstRows : -1);
    } catch (...) {
        d->rows.clear();
        d->closeReader();
        throw;
    }
    d->current = d->rows.isEmpty() ? -1 : 0;
    d->bofFlag = true;
    d->eofFlag = d->rows.isEmpty();
    d->open = true;
    emit activeChanged(true);
    emit stateChanged(DataSetState::Browse);
    emit scrolled();
}

void Query::close()
{
    if (!d->open)
        return;
    d->open = false;
    d->closeReader();
    d->rows.clear();
    d->base = 0;
    d->current = -1;
    d->bofFlag = d->eofFlag = true;
    emit stateChanged(DataSetState::Inactive);
    emit activeChanged(false);
}

bool Query::isOpen() const { return d->open; }
bool Query::bof() const { return !d->open || d->bofFlag; }
bool Query::eof() const { return !d->open || d->eofFlag; }
bool Query::hasCurrentRow() const { return d->open && d->current >= 0; }

void Query::first()
{
    if (!d->open)
        raise(QStringLiteral("A consulta está fechada."));
    if (d->base > 0)
        raise(QStringLiteral("A consulta só anda para a frente: o primeiro registro já foi deixado para trás."));
    const int before = d->current;
    d->current = d->rows.isEmpty() ? -1 : 0;
    d->bofFlag = true;
    d->eofFlag = d->rows.isEmpty();
    if (d->current != before)
        emit scrolled();
}

void Query::last()
{
    if (!d->open)
        raise(QStringLiteral("A consulta está fechada."));
    const int before = d->base + d->current;
    if (d->dropping) {
        while (d->more) {
            d->current = int(d->rows.size()) - 1;
            d->dropPassed();
            d->readTo(int(d->rows.size()));
        }
    } else {
        d->readTo(std::numeric_limits<int>::max() - 1);
    }
    d->current = int(d->rows.size()) - 1;
    d->eofFlag = true;
    d->bofFlag = d->rows.isEmpty();
    if (d->base + d->current != before)
        emit scrolled();
}

void Query::next()
{
    if (!d->open)
        raise(QStringLiteral("A consulta está fechada."));
    if (d->current + 1 >= d->rows.size())
        d->dropPassed();
    if (d->readTo(d->current + 1)) {
        ++d->current;
        d->bofFlag = d->eofFlag = false;
        emit scrolled();
    } else {
        d->eofFlag = true;
        d->bofFlag = d->rows.isEmpty();
    }
}

void Query::prior()
{
    if (!d->open)
        raise(QStringLiteral("A consulta está fechada."));
    if (d->current > 0) {
        --d->current;
        d->bofFlag = d->eofFlag = false;
        emit scrolled();
    } else if (d->base > 0) {
        raise(QStringLiteral("A consulta só anda para a frente: o registro anterior já foi deixado para trás."));
    } else {
        d->bofFlag = true;
        d->eofFlag = d->rows.isEmpty();
    }
}

DataSetState Query::state() const { return d->open ? DataSetState::Browse : DataSetState::Inactive; }

namespace {
[[noreturn]] void readOnlyQuery() { raise(QStringLiteral("A consulta é somente leitura: seus registros não podem ser alterados.")); }
} // namespace

void Query::edit() { readOnlyQuery(); }
void Query::insert() { readOnlyQuery(); }
void Query::post() {}
void Query::cancel() {}
void Query::remove() { readOnlyQuery(); }

QStringList Query::fieldNames() const
{
    QStringList out;
    for (const Column &c : d->columns)
        out << c.name;
    return out;
}

bool Query::hasField(const QString &name) const { return d->open && findColumn(d->columnIndex, name) >= 0; }

FieldType Query::fieldType(const QString &name) const
{
    if (!d->open)
        raise(QStringLiteral("A consulta está fechada."));
    return d->columns.at(d->column(name)).type;
}

QVariant Query::value(const QString &name) const
{
    if (!d->open)
        return {};
    const int i = d->column(name);
    if (d->current < 0)
        return {};
    return toProgram(d->columns.at(i), d->rows.at(d->current).at(i), d->owner());
}

void Query::setValue(const QString &, const QVariant &) { readOnlyQuery(); }

int Query::recordCount() const { return d->open ? d->base + int(d->rows.size()) : 0; }

int Query::recNo() const { return d->open && d->current >= 0 ? d->base + d->current : -1; }

void Query::moveTo(int row)
{
    row -= d->base;
    if (!d->open || row < 0 || row == d->current || !d->readTo(row))
        return;
    d->current = row;
    d->bofFlag = d->eofFlag = false;
    emit scrolled();
}

QVariant Query::valueAt(int row, const QString &name) const
{
    row -= d->base;
    if (!d->open || row < 0 || row >= d->rows.size())
        return {};
    const int i = d->column(name);
    return toProgram(d->columns.at(i), d->rows.at(row).at(i), d->owner());
}

} // namespace avisora
