// A table cursor: one table in the order of one index, moving by key.
#include "store/table.h"

#include "store/database.h"
#include "store/dialect.h"
#include "store/key_order.h"
#include "store/statement.h"
#include "store/stored_values.h"

#include <optional>

namespace avisora {

namespace {
// Named so the cursor's messages read the same as the engine's own errors.
[[noreturn]] void raise(const QString &message) { raiseEngineError(message); }
} // namespace

// What a cursor reads of its table's schema for one index; the alias connection keeps
// it while the file's schema stays the same (Connection::cachedSchema).
struct TableSchema {
    QString sqlName;
    QList<Column> columns;
    ColumnIndex columnIndex;
    // order is the full sort key of the cursor. keyFieldCount counts only its leading parts that
    // come from the index, not a trailing rowid.
    KeyOrder order;
    int keyFieldCount = 0;
};


struct Table::Impl {
    // q is the public cursor. Its names and signals are reached through it.
    Table *q;
    explicit Impl(Table *owner) : q(owner) {}

    // Schema, read at open.
    bool open = false;
    QString sqlName;          // as the file spells it
    QList<Column> columns;
    ColumnIndex columnIndex;
    KeyOrder order;          // the index fields, then rowid when they may repeat
    int keyFieldCount = 0;   // fields of the index proper

    // Current row: rowid and the values as stored.
    bool hasRow = false;
    qlonglong rowid = 0;
    // Values are in stored form, with position i belonging to columns[i]. The rowid is kept apart
    // in rowid.
    QVariantList row;
    bool bofFlag = true;
    bool eofFlag = true;

    DataSetState state = DataSetState::Inactive;
    QVariantList buffer;     // the row being edited or inserted, as stored
    // One flag per column, set by setValue. Only flagged columns are written by post().
    QList<bool> dirty;
    // Where the cursor stood when an insert began, for cancel.
    bool savedHasRow = false;
    qlonglong savedRowid = 0;
    QVariantList savedRow;
    bool savedBof = true, savedEof = true;

    // Statements prepared once per open.
    int generation = -1;
    QString selectHead;
    Statement qFirst, qLast, qNext, qPrior, qByRowid, qDelete, qWrite;
    std::vector<Statement> qFind; // by number of values

    QString owner() const { return q->m_tableName; }

    [[noreturn]] void raiseClosed() const
    {
        raise(QStringLiteral("A tabela \"%1\" está fechada.").arg(owner()));
    }
    void requireOpen() const
    {
        if (!open)
            raiseClosed();
    }

    int column(const QString &name) const
    {
        const int i = findColumn(columnIndex, name);
        if (i < 0)
            raise(QStringLiteral("O campo \"%1\" não existe na tabela \"%2\".").arg(name, owner()));
        return i;
    }

    // ---- schema ----
    // Read once per table, index and schema version of the file; a cursor opened
    // again takes what the connection kept.
    void readSchema()
    {
        // The cached write text names columns by position, so a new column list makes it stale.
        lastWriteSql.clear(); // built from the columns read here
        QString base = q->m_tableName.trimmed();
        // Anything after the last dot is dropped, so "lembretes.db" opens "lembretes". A dot at
        // the very start is kept.
        const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
        if (dot > 0)
            base.truncate(dot);

        Connection &db = Database::connection();
        const qlonglong version = db.schemaVersion();
        // Both names are lower-cased, so any spelling shares one entry. Passing the version makes
        // a changed schema miss the cache.
        const QString key = base.toLower() + QLatin1Char('\n') + q->m_indexName.toLower();
        if (const std::shared_ptr<const TableSchema> kept = db.cachedSchema(key, version)) {
            useSchema(*kept);
            return;
        }
        readSchemaFrom(db, base);
        db.cacheSchema(key, version,
                       std::make_shared<const TableSchema>(TableSchema{sqlName, columns, columnIndex, order, keyFieldCount}));
    }

    void useSchema(const TableSchema &schema)
    {
        sqlName = schema.sqlName;
        columns = schema.columns;
        columnIndex = schema.columnIndex;
        order = schema.order;
        keyFieldCount = schema.keyFieldCount;
    }

    void readSchemaFrom(Connection &db, const QString &base)
    {
        const QVariant name = db.scalar(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                       "AND lower(name) = lower(?)"),
                                        {base}, QStringLiteral("A tabela \"%1\" não pode ser aberta").arg(owner()));
        // scalar() gives an invalid QVariant when the query finds no row.
        if (!name.isValid())
            raise(QStringLiteral("A tabela \"%1\" não existe no alias %2 (%3).")
                      .arg(owner(), quotedAliasName(), Database::aliasPath()));
        sqlName = name.toString();

        columns.clear();
        columnIndex.clear();
        int pkCount = 0;
        int pkColumn = -1;
        QString pkType;
        const auto info = db.rows(QStringLiteral("PRAGMA table_info(%1)").arg(quotedName(sqlName)), {},
                                  QStringLiteral("A tabela \"%1\" não pode ser lida").arg(owner()));
        for (const QVariantList &field : info) {
            Column c;
            c.name = field.at(1).toString();
            c.decl = field.at(2).toString();
            c.type = fieldTypeOf(c.decl);
            // Column 5 of table_info is the field's place in the primary key, 0 when the field is
            // not part of it.
            if (field.at(5).toInt() > 0) {
                ++pkCount;
                pkColumn = int(columns.size());
                pkType = c.decl.trimmed().toUpper();
            }
            addColumnName(columnIndex, c.name, int(columns.size()));
            columns.append(c);
        }
        // "INTEGER PRIMARY KEY": the column is the rowid, filled by the engine.
        const bool rowidKey = pkCount == 1 && pkType == QLatin1String("INTEGER");
        if (rowidKey)
            columns[pkColumn].readOnly = true;

        order.clear();
        keyFieldCount = 0;
        QString index; // SQL index name; empty with a rowid key
        bool unique = false;
        struct IndexInfo { QString name; bool unique; QString origin; };
        QList<IndexInfo> indexes;
        for (const QVariantList &i : db.rows(QStringLiteral("PRAGMA index_list(%1)").arg(quotedName(sqlName)), {},
                                             QStringLiteral("Os índices da tabela \"%1\" não podem ser lidos").arg(owner())))
            indexes.append({i.at(1).toString(), i.at(2).toInt() != 0, i.at(3).toString()});

        if (q->m_indexName.isEmpty()) {
            if (rowidKey) {
                // The order runs by the key field itself, which is the rowid. It is unique, so no
                // rowid is added after it.
                order.append(keyPart(pkColumn, false, {}));
                keyFieldCount = 1;
                unique = true;
            } else {
                for (const IndexInfo &i : indexes)
                    if (i.origin == QLatin1String("pk")) {
                        index = i.name;
                        unique = true;
                    }
                // No primary key at all: the order of the rows is their rowid.
            }
        } else {
            // Tables and indexes share one namespace in SQLite: the index the program
            // calls "lembretes" is the SQL index "lembretes_chave".
            const QString wanted = q->m_indexName.toLower();
            // The "_chave" spelling is tried first. The isEmpty test keeps the first match, so a
            // plain index of the same name never replaces it.
            for (const QString &candidate : {wanted + QStringLiteral("_chave"), wanted})
                for (const IndexInfo &i : indexes)
                    if (index.isEmpty() && i.name.toLower() == candidate) {
                        index = i.name;
                        unique = i.unique;
                    }
            if (index.isEmpty())
                raise(QStringLiteral("O índice \"%1\" não existe na tabela \"%2\".").arg(q->m_indexName, owner()));
        }
        if (!index.isEmpty()) {
            const auto fields = db.rows(QStringLiteral("PRAGMA index_xinfo(%1)").arg(quotedName(index)), {},
                                        QStringLiteral("O índice \"%1\" não pode ser lido").arg(index));
            for (const QVariantList &x : fields) {
                // Column 5 of index_xinfo marks key fields. The auxiliary entries after them are
                // skipped.
                if (x.at(5).toInt() == 0)
                    continue; // the rowid SQLite keeps after the key
                const int cid = x.at(1).toInt();
                if (cid < 0)
                    raise(QStringLiteral("O índice \"%1\" de \"%2\" usa expressões, que o cursor não percorre.")
                              .arg(index, owner()));
                const QString coll = x.at(4).toString();
                // Column 3 is the descending flag and column 4 the collation. BINARY becomes an
                // empty collation, the default.
                order.append(keyPart(cid, x.at(3).toInt() != 0,
                                     coll.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0 ? QString() : coll));
            }
            keyFieldCount = order.size();
        }
        // A unique index orders every row alone. Otherwise two rows with the same key values are
        // told apart and ordered by rowid.
        if (!unique)
            order.append(keyPart(-1, false, {})); // ties in the key keep the order of insertion
    }

    KeyPart keyPart(int column, bool descending, const QString &collation) const
    {
        // A rowid part sorts on "rowid" and every other part on its quoted column name.
        return {column, column < 0 ? QStringLiteral("rowid") : quotedName(columns.at(column).name), descending,
                collation};
    }

    QString readWhat() const { return QStringLiteral("A tabela \"%1\" não pode ser lida").arg(owner()); }

    // The connection keeps the statements of a closed cursor: a cursor opened again
    // with the same texts prepares nothing.
    Statement prepared(const QString &sql, const QString &what) const
    {
        return Database::connection().prepareKept(sql, what);
    }
    static void giveBack(Statement &statement)
    {
        if (Connection *c = statement.connection())
            c->keep(std::move(statement));
        statement = Statement();
    }

    void prepareStatements()
    {
        QStringList select;
        select << QStringLiteral("rowid");
        for (const Column &c : columns)
            select << quotedName(c.name);
        // The rowid is read first, then the columns in schema order, so result column i + 1 is
        // columns[i].
        selectHead = QStringLiteral("SELECT %1 FROM %2").arg(select.join(QStringLiteral(", ")), quotedName(sqlName));
        const QString what = readWhat();
        const QString fwd = order.orderClause(false), bwd = order.orderClause(true);
        qFirst = prepared(QStringLiteral("%1 ORDER BY %2 LIMIT 1").arg(selectHead, fwd), what);
        qLast = prepared(QStringLiteral("%1 ORDER BY %2 LIMIT 1").arg(selectHead, bwd), what);
        // beyond(true) selects rows past the bound key in the forward order; with LIMIT 1 the
        // query gives the next row. qPrior mirrors it backwards.
        qNext = prepared(QStringLiteral("%1 WHERE %2 ORDER BY %3 LIMIT 1").arg(selectHead, order.beyond(true), fwd), what);
        qPrior = prepared(QStringLiteral("%1 WHERE %2 ORDER BY %3 LIMIT 1").arg(selectHead, order.beyond(false), bwd), what);
        qByRowid = prepared(QStringLiteral("%1 WHERE rowid = :r").arg(selectHead), what);
        // The delete and the write are prepared only when first needed, by remove() and post().
        qDelete = Statement();
        qWrite = Statement();
        qFind.clear();
        // Slot n holds the search by the first n key values. Slot 0 stays empty.
        qFind.resize(keyFieldCount + 1);
        generation = Database::generation();
    }

    void dropStatements()
    {
        for (Statement *s : {&qFirst, &qLast, &qNext, &qPrior, &qByRowid, &qDelete, &qWrite})
            giveBack(*s);
        for (Statement &s : qFind)
            giveBack(s);
        qFind.clear();
        generation = -1;
    }

    // The statements belong to the alias connection; a new connection needs new ones.
    void ensureStatements()
    {
        // A statement that reads as not valid, for example after its connection closed, is
        // prepared again too.
        if (generation != Database::generation() || !qFirst.isValid()) {
            dropStatements();
            prepareStatements();
        }
    }

    // Runs a prepared SELECT of this cursor and reads at most one row.
    bool fetchOne(Statement &stmt, qlonglong &outRowid, QVariantList &outRow)
    {
        const bool found = stmt.step();
        if (found) {
            // Column 0 is the rowid, and the fields follow from column 1.
            outRowid = stmt.column(0).toLongLong();
            outRow.resize(columns.size());
            for (int i = 0; i < columns.size(); ++i)
                outRow[i] = stmt.column(i + 1);
        }
        stmt.reset(); // no statement stays open: it would pin an old snapshot of the file
        return found;
    }

    QVariant keyValue(const KeyPart &k, qlonglong ofRowid, const QVariantList &ofRow) const
    {
        // The rowid part takes the rowid, and every other part takes its field's stored value.
        return k.column < 0 ? QVariant(ofRowid) : ofRow.at(k.column);
    }
    void bindKey(Statement &stmt, qlonglong ofRowid, const QVariantList &ofRow) const
    {
        for (int i = 0; i < order.size(); ++i)
            stmt.bind(KeyOrder::keyParameter(i), keyValue(order.at(i), ofRowid, ofRow));
    }

    bool readFirst(qlonglong &r, QVariantList &v) { ensureStatements(); return fetchOne(qFirst, r, v); }
    bool readLast(qlonglong &r, QVariantList &v) { ensureStatements(); return fetchOne(qLast, r, v); }
    bool readBeyond(bool forward, qlonglong fromRowid, const QVariantList &fromRow, qlonglong &r, QVariantList &v)
    {
        ensureStatements();
        Statement &stmt = forward ? qNext : qPrior;
        bindKey(stmt, fromRowid, fromRow);
        return fetchOne(stmt, r, v);
    }
    bool readRowid(qlonglong id, qlonglong &r, QVariantList &v)
    {
        ensureStatements();
        qByRowid.bind(1, id); // ":r", its only mark
        return fetchOne(qByRowid, r, v);
    }

    void setCurrent(qlonglong r, const QVariantList &v)
    {
        hasRow = true;
        rowid = r;
        row = v;
    }
    void setEmpty()
    {
        hasRow = false;
        rowid = 0;
        row.clear();
        // Both flags are set together, so an empty cursor is at both ends at once.
        bofFlag = eofFlag = true;
    }

    void setState(DataSetState s)
    {
        if (state == s)
            return;
        state = s;
        // The signal is emitted only when the state actually changes.
        emit q->stateChanged(s);
    }

    // Moving to another row while editing stores the edit first.
    void checkBrowse()
    {
        requireOpen();
        // post() can raise, and then the cursor neither moves nor leaves its edit.
        if (state == DataSetState::Edit || state == DataSetState::Insert)
            q->post();
    }

    // After the row at (oldRowid, oldRow) went away: the row that follows its key,
    // else the one before it, else nothing.
    void settleAfterLoss(qlonglong oldRowid, const QVariantList &oldRow)
    {
        qlonglong r = 0;
        QVariantList v;
        // The search needs only the key values of the lost row, not the row itself. The neighbour
        // is found by key even after the row is gone.
        if (readBeyond(true, oldRowid, oldRow, r, v)) {
            setCurrent(r, v);
            bofFlag = eofFlag = false;
        } else if (readBeyond(false, oldRowid, oldRow, r, v)) {
            setCurrent(r, v);
            bofFlag = eofFlag = false;
        } else {
            setEmpty();
        }
    }

    // The INSERT or UPDATE of the fields written, built once for each set of them (a
    // run of posts of the same fields builds it once).
    QString lastWriteSql;
    QList<bool> lastWriteDirty;
    bool lastWriteInserting = false;
    QString lastWriteWhat;

    const QString &writeWhat()
    {
        if (lastWriteWhat.isEmpty())
            lastWriteWhat = QStringLiteral("A gravação em \"%1\" foi recusada").arg(owner());
        return lastWriteWhat;
    }

    const QString &writeSql(bool inserting)
    {
        // The text is reused only for the same kind of write with the same set of written columns.
        if (!lastWriteSql.isEmpty() && lastWriteInserting == inserting && lastWriteDirty == dirty)
            return lastWriteSql;
        QStringList names, marks;
        for (int i = 0; i < columns.size(); ++i) {
            if (!dirty.at(i))
                continue;
            names << quotedName(columns.at(i).name);
            // Marks are named by column position, as ":c3". post() binds them by position, in the
            // same column order.
            marks << QStringLiteral(":c%1").arg(i);
        }
        if (inserting) {
            // An insert with no written field lets every column take its default.
            lastWriteSql = names.isEmpty()
                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quotedName(sqlName))
                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(quotedName(sqlName), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        } else {
            QStringList sets;
            for (int i = 0; i < names.size(); ++i)
                sets << names.at(i) + QStringLiteral(" = ") + marks.at(i);
            // ":rowid" is the last mark, after every SET.
            lastWriteSql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = :rowid")
                               .arg(quotedName(sqlName), sets.join(QStringLiteral(", ")));
        }
        lastWriteDirty = dirty;
        lastWriteInserting = inserting;
        return lastWriteSql;
    }

    bool sameKey(const QVariantList &a, const QVariantList &b) const
    {
        // Only field parts are compared. The rowid part is skipped, since the row is found by its
        // rowid already.
        for (const KeyPart &k : order.parts())
            if (k.column >= 0 && a.at(k.column) != b.at(k.column))
                return false;
        return true;
    }
};

// The schema is not read here: the first open() reads it, so a table that does not exist fails
// there.
Table::Table(QString tableName, QString indexName, QObject *parent)
    : DataSet(parent), m_tableName(std::move(tableName)), m_indexName(std::move(indexName)),
      d(std::make_unique<Impl>(this))
{
}

Table::~Table() = default;

int Table::indexFieldCount() const
{
    d->requireOpen();
    return d->keyFieldCount;
}

QStringList Table::indexFields() const
{
    d->requireOpen();
    QStringList out;
    // The first keyFieldCount parts are always fields of the index. A rowid part can only come
    // after them.
    for (int i = 0; i < d->keyFieldCount; ++i)
        out << d->columns.at(d->order.at(i).column).name;
    return out;
}

void Table::open()
{
    if (d->open)
        return;
    // On any failure the statements go back, the schema is cleared, and the cursor stays closed,
    // with the error passed on.
    try {
        d->readSchema();
        d->prepareStatements();
        qlonglong r = 0;
        QVariantList v;
        if (d->readFirst(r, v)) {
            d->setCurrent(r, v);
            // The first row starts at bof but not at eof, even when it is the only one.
            d->bofFlag = true;
            d->eofFlag = false;
        } else {
            d->setEmpty();
        }
    } catch (...) {
        d->dropStatements();
        d->columns.clear();
        d->columnIndex.clear();
        d->setEmpty();
        throw;
    }
    d->open = true;
    // The state is set directly rather than through setState, so stateChanged comes after
    // activeChanged.
    d->state = DataSetState::Browse;
    emit activeChanged(true);
    emit stateChanged(DataSetState::Browse);
    emit scrolled();
}

void Table::close()
{
    if (!d->open)
        return;
    // The cursor is marked closed before anything else is dropped, so it reports itself closed
    // from this point on.
    d->open = false;
    d->dropStatements();
    d->setEmpty();
    d->buffer.clear();
    d->dirty.clear();
    d->state = DataSetState::Inactive;
    emit stateChanged(DataSetState::Inactive);
    emit activeChanged(false);
}

bool Table::isOpen() const { return d->open; }

bool Table::bof() const
{
    if (!d->open)
        return true;
    // The unposted new row is neither end of the table.
    if (d->state == DataSetState::Insert)
        return false;
    return d->bofFlag;
}

bool Table::eof() const
{
    if (!d->open)
        return true;
    if (d->state == DataSetState::Insert)
        return false;
    return d->eofFlag;
}

// During an insert the new row counts as current, even in an empty table.
bool Table::hasCurrentRow() const { return d->open && (d->hasRow || d->state == DataSetState::Insert); }

bool Table::hasRowBeyond(bool forward) const
{
    if (!d->open)
        return false;
    if (d->state == DataSetState::Insert)
        return true; // the move posts the new row first, then moves from it
    if (!d->hasRow || (forward ? d->eofFlag : d->bofFlag))
        return false;
    // This reads ahead without moving. A failure counts as a row, so the move that follows reports
    // the failure.
    try {
        qlonglong r = 0;
        QVariantList v;
        return d->readBeyond(forward, d->rowid, d->row, r, v);
    } catch (const EngineError &) {
        return true; // the move itself will say what fails
    }
}

// first() and last(): the row at that end becomes current, bof at the first and eof at
// the last; an empty table leaves none.
void Table::moveToEnd(bool toLast)
{
    d->checkBrowse();
    qlonglong r = 0;
    QVariantList v;
    if (toLast ? d->readLast(r, v) : d->readFirst(r, v)) {
        d->setCurrent(r, v);
        // At the first row bof is set, and at the last row eof is set.
        d->bofFlag = !toLast;
        d->eofFlag = toLast;
    } else {
        d->setEmpty();
    }
    emit scrolled();
}

// next() and prior(): the row beyond the current one that way becomes current; at the
// end the row stays and eof (forward) or bof is set.
void Table::step(bool forward)
{
    d->checkBrowse();
    // With no current row there is no key to step from, so nothing moves and no signal is sent.
    if (!d->hasRow)
        return;
    qlonglong r = 0;
    QVariantList v;
    if (d->readBeyond(forward, d->rowid, d->row, r, v)) {
        d->setCurrent(r, v);
        d->bofFlag = d->eofFlag = false;
        emit scrolled();
    } else {
        // At the end the row stays current and only the flag changes, so no scrolled signal is
        // sent.
        d->bofFlag = !forward;
        d->eofFlag = forward;
    }
}

void Table::first() { moveToEnd(false); }
void Table::last() { moveToEnd(true); }
void Table::next() { step(true); }
void Table::prior() { step(false); }

bool Table::findKey(const QVariantList &values)
{
    d->requireOpen();
    // The values match a prefix of the index fields, from one up to all of them. The rowid part
    // can never be searched.
    if (values.isEmpty() || values.size() > d->keyFieldCount)
        raise(QStringLiteral("Field index out of range"));
    // The key in stored form first: a value of the wrong type fails before anything moves.
    QVariantList stored;
    for (int i = 0; i < values.size(); ++i) {
        const KeyPart &k = d->order.at(i);
        stored << toStorageOrRaise(d->columns.at(k.column), values.at(i), m_tableName);
    }
    d->checkBrowse();
    d->ensureStatements();
    const int n = int(values.size());
    // The search is built once for each prefix length. With 2 values it reads "WHERE a = :v0 AND b
    // = :v1 ORDER BY ... LIMIT 1".
    if (!d->qFind[n].isValid()) {
        QStringList where;
        for (int i = 0; i < n; ++i)
            where << QStringLiteral("%1 = :v%2").arg(d->order.at(i).expression).arg(i);
        d->qFind[n] = d->prepared(QStringLiteral("%1 WHERE %2 ORDER BY %3 LIMIT 1")
                                      .arg(d->selectHead, where.join(QStringLiteral(" AND ")), d->order.orderClause(false)),
                                  d->readWhat());
    }
    Statement &stmt = d->qFind[n];
    for (int i = 0; i < n; ++i)
        stmt.bind(QStringLiteral(":v%1").arg(i), stored.at(i));
    qlonglong r = 0;
    QVariantList v;
    // When nothing matches, the cursor stays where it was. An edit has already been posted by
    // checkBrowse by then.
    if (!d->fetchOne(stmt, r, v))
        return false;
    d->setCurrent(r, v);
    d->bofFlag = d->eofFlag = false;
    emit scrolled();
    return true;
}

void Table::refresh()
{
    d->checkBrowse();
    if (!d->hasRow) {
        first();
        return;
    }
    qlonglong r = 0;
    QVariantList v;
    // The row stays current only while it still exists and keeps its key. Otherwise it was deleted
    // or moved in the order, and the cursor settles beside its old key.
    if (d->readRowid(d->rowid, r, v) && d->sameKey(v, d->row)) {
        const bool changed = v != d->row;
        d->setCurrent(r, v);
        if (changed)
            emit recordChanged();
        return;
    }
    const qlonglong oldRowid = d->rowid;
    const QVariantList oldRow = d->row;
    d->settleAfterLoss(oldRowid, oldRow);
    emit scrolled();
}

DataSetState Table::state() const { return d->state; }

void Table::edit()
{
    d->requireOpen();
    if (d->state == DataSetState::Edit || d->state == DataSetState::Insert)
        return;
    if (!d->hasRow) { // nothing to edit: an edit of an empty cursor begins a new row
        insert();
        return;
    }
    // The buffer starts as a copy of the stored row. Columns never set are not written.
    d->buffer = d->row;
    d->dirty = QList<bool>(d->columns.size(), false);
    d->setState(DataSetState::Edit);
}

void Table::insert()
{
    d->checkBrowse();
    // The position is saved so that cancel() can return to it.
    d->savedHasRow = d->hasRow;
    d->savedRowid = d->rowid;
    d->savedRow = d->row;
    d->savedBof = d->bofFlag;
    d->savedEof = d->eofFlag;
    // A new row starts with every field NULL. Columns that are not set are left to their defaults.
    d->buffer = QVariantList(d->columns.size());
    d->dirty = QList<bool>(d->columns.size(), false);
    d->setState(DataSetState::Insert);
    emit recordChanged();
}

void Table::post()
{
    d->requireOpen();
    if (d->state != DataSetState::Edit && d->state != DataSetState::Insert)
        return;
    emit updateRecordRequested(); // modified controls put their text into the buffer
    const bool inserting = d->state == DataSetState::Insert;
    const QString &what = d->writeWhat();
    qlonglong newRowid = d->rowid;
    QVariantList newRow;
    bool found = false;
    if (!inserting && !d->dirty.contains(true)) { // nothing to write: no write lock either
        if (!d->readRowid(d->rowid, newRowid, newRow))
            raise(QStringLiteral("%1: o registro foi apagado por outro programa.").arg(what));
        d->setCurrent(newRowid, newRow);
        d->buffer.clear();
        d->dirty.clear();
        d->setState(DataSetState::Browse);
        emit recordChanged();
        return;
    }
    const QString &sql = d->writeSql(inserting);
    // The write and the re-read run in one transaction, so the row read back is the one just
    // written.
    Database::inTransaction([&] {
        // The cursor keeps it while its posts write the same fields.
        if (!d->qWrite.isValid() || d->qWrite.sql() != sql) {
            Impl::giveBack(d->qWrite);
            d->qWrite = d->prepared(sql, what);
        }
        Statement &stmt = d->qWrite;
        // The marks stand in the text in the order of the columns, ":rowid" last.
        int position = 0;
        for (int i = 0; i < d->columns.size(); ++i)
            if (d->dirty.at(i))
                stmt.bind(++position, d->buffer.at(i));
        if (!inserting)
            stmt.bind(++position, d->rowid);
        stmt.run();
        // An UPDATE that changed nothing means that no row has that rowid any more.
        const bool changed = stmt.changes() > 0;
        if (inserting)
            newRowid = stmt.lastInsertRowid();
        if (!inserting && !changed)
            raise(QStringLiteral("%1: o registro foi apagado por outro programa.").arg(what));
        // The row is read back as the engine stored it, with defaults and the rowid key filled in.
        found = d->readRowid(newRowid, newRowid, newRow);
    });
    if (!found) // written, then gone at once: another program removed it
        raise(QStringLiteral("%1: o registro não foi encontrado depois de gravado.").arg(what));
    d->setCurrent(newRowid, newRow);
    d->bofFlag = d->eofFlag = false;
    d->buffer.clear();
    d->dirty.clear();
    d->setState(DataSetState::Browse);
    // A new row moves the cursor to it, hence scrolled; an edit only changes the current row.
    if (inserting)
        emit scrolled();
    else
        emit recordChanged();
}

void Table::cancel()
{
    d->requireOpen();
    if (d->state == DataSetState::Browse)
        return;
    const bool inserting = d->state == DataSetState::Insert;
    d->buffer.clear();
    d->dirty.clear();
    // A cancelled insert returns to the saved position. A cancelled edit only drops the buffer.
    if (inserting) {
        d->hasRow = d->savedHasRow;
        d->rowid = d->savedRowid;
        d->row = d->savedRow;
        d->bofFlag = d->savedBof;
        d->eofFlag = d->savedEof;
    }
    d->setState(DataSetState::Browse);
    if (inserting)
        emit scrolled();
    else
        emit recordChanged();
}

void Table::remove()
{
    d->requireOpen();
    if (d->state == DataSetState::Insert) { // the new row was never stored
        cancel();
        return;
    }
    if (!d->hasRow)
        raise(QStringLiteral("A tabela \"%1\" está vazia: não há registro para apagar.").arg(m_tableName));
    // An unposted edit of the row goes with it.
    const qlonglong oldRowid = d->rowid;
    const QVariantList oldRow = d->row;
    // The delete runs in its own transaction; a failure raises before the cursor changes.
    Database::inTransaction([&] {
        d->ensureStatements();
        if (!d->qDelete.isValid())
            d->qDelete = d->prepared(QStringLiteral("DELETE FROM %1 WHERE rowid = :r").arg(quotedName(d->sqlName)),
                                     QStringLiteral("O registro de \"%1\" não pode ser apagado").arg(m_tableName));
        d->qDelete.bind(QStringLiteral(":r"), oldRowid);
        d->qDelete.run();
    });
    d->buffer.clear();
    d->dirty.clear();
    // The cursor moves to the row after the deleted key, or the one before it, or none.
    d->settleAfterLoss(oldRowid, oldRow);
    d->setState(DataSetState::Browse);
    emit scrolled();
}

QStringList Table::fieldNames() const
{
    // The list is empty while the cursor is closed, since close and a failed open clear the
    // columns.
    QStringList out;
    for (const Column &c : d->columns)
        out << c.name;
    return out;
}

bool Table::hasField(const QString &name) const { return d->open && findColumn(d->columnIndex, name) >= 0; }

FieldType Table::fieldType(const QString &name) const
{
    d->requireOpen();
    return d->columns.at(d->column(name)).type;
}

QVariant Table::value(const QString &name) const
{
    // A closed cursor gives an invalid value rather than raising.
    if (!d->open)
        return {};
    const int i = d->column(name);
    const Column &c = d->columns.at(i);
    // While editing or inserting, the buffer's value is read, so values set but not yet posted are
    // seen.
    if (d->state == DataSetState::Edit || d->state == DataSetState::Insert)
        return toProgram(c, d->buffer.at(i), m_tableName);
    if (!d->hasRow)
        return {};
    return toProgram(c, d->row.at(i), m_tableName);
}

void Table::setValue(const QString &name, const QVariant &value)
{
    d->requireOpen();
    const int i = d->column(name);
    const Column &c = d->columns.at(i);
    if (d->state != DataSetState::Edit && d->state != DataSetState::Insert)
        raise(QStringLiteral("A tabela \"%1\" não está em edição: o campo \"%2\" não pode ser alterado.")
                  .arg(m_tableName, c.name));
    if (c.readOnly)
        raise(QStringLiteral("O campo \"%1\" de \"%2\" é numerado pelo banco de dados e não pode ser alterado.")
                  .arg(c.name, m_tableName));
    // The conversion runs first, so a value that does not fit raises with the buffer unchanged.
    const QVariant stored = toStorageOrRaise(c, value, m_tableName);
    // The validity test tells NULL apart from a stored value that might compare equal to it.
    const bool changed = stored != d->buffer.at(i) || stored.isValid() != d->buffer.at(i).isValid();
    d->buffer[i] = stored;
    // The field is marked dirty even when the value is unchanged, so post() writes it anyway.
    d->dirty[i] = true;
    if (changed)
        emit recordChanged();
}

} // namespace avisora
