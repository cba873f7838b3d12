// Data-aware controls: each follows one data source and, where allowed, edits its row.
#include "platform/db_controls.h"

#include "platform/core/errors.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>

#include <algorithm>

namespace avisora {

namespace {

// A null or destroyed source, as the QPointer reports it, yields no dataset; the helpers below all
// treat a null dataset as closed, so a control with no source shows nothing.
DataSet *setOf(const QPointer<DataSource> &source) { return source ? source->dataSet() : nullptr; }

bool isOpen(const DataSet *ds) { return ds && ds->isOpen(); }

bool hasRow(const DataSet *ds) { return isOpen(ds) && ds->hasCurrentRow(); }

bool isEditing(const DataSet *ds)
{
    // Edit and Insert are the two states in which a field may be written; a new row in Insert can
    // be edited before hasCurrentRow() would report one.
    return ds && (ds->state() == DataSetState::Edit || ds->state() == DataSetState::Insert);
}

// A bound field's name must exist once the dataset is open; an unknown one raises
// the engine's error at binding, not silently shows nothing.
void checkField(const DataSet *ds, const QString &field)
{
    // A closed dataset accepts any name here: the check happens only at binding, and fieldReady()
    // later treats a name the opened dataset lacks as no field at all.
    if (isOpen(ds) && !field.isEmpty() && !ds->hasField(field))
        throw EngineError(QStringLiteral("Campo '%1' não encontrado.").arg(field));
}

// A text as the memo's document gives it back: every line break a line feed, a
// no-break space a space.
QString shownForm(QString text)
{
    // Pairs go first, so "a\r\nb" becomes "a\nb" and not "a\n\nb" as the per-character pass alone
    // would make it.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar &c : text) {
        if (c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u'\n';
        else if (c == QChar::Nbsp)
            c = u' ';
    }
    return text;
}

} // namespace

// ---------------------------------------------------------------------------------
// DBMemo

DBMemo::DBMemo(QWidget *parent)
    : Memo(parent),
      m_link(this, {
          .dataSetChanged = [this] { rowMoved(); },
          .activeChanged =
              [this](bool active) {
                  // An opening dataset reports its first row through scrolled() next.
                  if (active) {
                      // reload() before updateReadOnly(): the editable state depends on the row
                      // that reload has just read.
                      reload();
                      updateReadOnly();
                  } else {
                      rowMoved();
                  }
              },
          .scrolled = [this] { rowMoved(); },
          // A change of the row's values shows, unless the text typed here is still to
          // be written into the row.
          .recordChanged =
              [this] {
                  // While m_modified is set the typed text wins over the row's value, so a change
                  // elsewhere in the row does not wipe what the user typed.
                  if (!m_modified)
                      reload();
              },
          .stateChanged = [this](DataSetState state) { stateMoved(state); },
          .updateRecordRequested =
              [this] {
                  // The dataset asks for this before a post; an unmodified memo writes nothing, so
                  // the field keeps whatever another writer put there.
                  if (m_modified)
                      writeToField();
              },
      })
{
    // Every change of the text, typed or loaded, comes here; m_loading tells the two apart.
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::userEdited);
    // With no source bound yet, fieldReady() is false and the memo starts read-only.
    updateReadOnly();
}

DataSet *DBMemo::boundSet() const { return setOf(m_link.source()); }

bool DBMemo::fieldReady() const
{
    const DataSet *ds = boundSet();
    // All three are needed before asString() or setAsString() may be called for m_field.
    return isOpen(ds) && !m_field.isEmpty() && ds->hasField(m_field);
}

void DBMemo::setDataSource(DataSource *source)
{
    // When setSource() returns false, the memo is left exactly as it is, including any text still
    // to be written.
    if (!m_link.setSource(source))
        return;
    // Text typed for the old source is dropped rather than written into the new one.
    m_modified = false;
    reload();
    updateReadOnly();
}

void DBMemo::setDataField(const QString &field)
{
    // Checked before anything is assigned, so an unknown name throws and leaves the old field,
    // text and flags in place.
    checkField(boundSet(), field);
    m_field = field;
    m_modified = false;
    reload();
    updateReadOnly();
}

void DBMemo::rowMoved()
{
    // Another row (or none): what was typed for the old one was posted by the move
    // or dropped with it.
    m_modified = false;
    reload();
    updateReadOnly();
    emit rowChanged();
}

void DBMemo::stateMoved(DataSetState state)
{
    // Both Browse and Inactive end any editing: the typed text has been posted, cancelled or
    // closed away, so it is no longer pending.
    if (state == DataSetState::Browse || state == DataSetState::Inactive) {
        // Posted or cancelled: the row holds what there is to show.
        m_modified = false;
        reload();
    } else if (state == DataSetState::Insert && !m_modified) {
        // Entering Insert reloads only when nothing was typed; text typed just before the insert
        // stays on screen.
        reload(); // the blank new row
    }
    updateReadOnly();
}

void DBMemo::reload()
{
    QString text;
    // Without a current row and outside editing, the text stays empty; an over-long value is cut
    // to maxLength() before it is shown.
    if (fieldReady() && (boundSet()->hasCurrentRow() || isEditing(boundSet())))
        text = cutToLength(boundSet()->asString(m_field), maxLength());
    // Compared in the memo's own form: replacing an equal text would move the caret
    // and raise a change for nothing.
    if (shownForm(text) == toPlainText())
        return;
    m_loading = true;
    setStoredText(text);
    m_loading = false;
    // Raised only for a real change; an equal text returned above without a signal.
    emit changed();
}

void DBMemo::writeToField()
{
    DataSet *ds = boundSet();
    // Outside Edit or Insert nothing is written, and m_modified stays set, so the text is written
    // at the next request that finds the dataset editing.
    if (!fieldReady() || !isEditing(ds))
        return;
    const QString text = storedText();
    // m_modified is cleared before the write, so the recordChanged the write may raise reloads the
    // field's stored form instead of being skipped.
    m_modified = false;
    ds->setAsString(m_field, text);
}

void DBMemo::userEdited()
{
    if (m_loading)
        return;
    m_modified = true;
    // Changes that no key announced (an undo from the context menu) still edit.
    DataSet *ds = boundSet();
    // A read-only link never starts editing; an unbound memo or an empty dataset only records the
    // change.
    if (hasRow(ds) && ds->state() == DataSetState::Browse && !m_readOnlyLink)
        ds->edit();
    emit changed();
}

void DBMemo::aboutToEdit()
{
    DataSet *ds = boundSet();
    // This is called before a keystroke changes the text, so the dataset is already in edit when
    // textChanged arrives.
    if (hasRow(ds) && ds->state() == DataSetState::Browse)
        ds->edit();
}

void DBMemo::aboutToExit()
{
    // Only a text typed since the last load or write goes into the row, and it is not posted here.
    if (m_modified)
        writeToField();
}

void DBMemo::setLinesForPost(const QStringList &lines)
{
    DataSet *ds = boundSet();
    // Both failures throw instead of dropping the lines, since the caller expects them to be
    // posted.
    if (!fieldReady())
        throw EngineError(QStringLiteral("Não é possível gravar o texto: a tabela não está aberta "
                                         "ou não tem o campo '%1'.")
                              .arg(m_field));
    if (!isEditing(ds)) {
        if (!ds->hasCurrentRow())
            throw EngineError(QStringLiteral("Não é possível gravar o texto: não há registro atual."));
        // A browsing dataset with a row is put into edit here; with no row the edit would have
        // nothing to act on, hence the throw above.
        ds->edit();
    }
    // Each line followed by a line break, the last one too.
    QString text;
    // For {"x", "y"} the text is "x\ny\n"; an empty list gives an empty text.
    for (const QString &line : lines)
        text += line + QLatin1Char('\n');
    // Compared before the text is replaced, because afterwards the two would always be equal.
    const bool differs = shownForm(text) != toPlainText();
    m_loading = true;
    setStoredText(text);
    m_loading = false;
    // Set even when the text did not change, so the lines are still written into the field at
    // post.
    m_modified = true;
    if (differs)
        emit changed();
}

void DBMemo::updateReadOnly()
{
    const DataSet *ds = boundSet();
    // For example, an open dataset in Insert with no current row yet is editable, but a closed one
    // never is, whatever m_readOnlyLink says.
    const bool editable = !m_readOnlyLink && fieldReady() && (ds->hasCurrentRow() || isEditing(ds));
    setReadOnly(!editable);
}

// ---------------------------------------------------------------------------------
// DBGrid

namespace {
// Rows asked of the dataset per fetchMore(): 64 at a time.
constexpr int kFetchRows = 64;
} // namespace

class DBGrid::Model : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // A QPointer, so a destroyed source reads as null and the model reports no rows instead of
    // reaching a dangling object.
    QPointer<DataSource> source;
    QStringList fields;

    DataSet *ds() const { return setOf(source); }

    // The rows of the dataset the view has been told of: a dataset that reads its rows
    // as they are asked for grows only through rowsFetched().
    int shown = 0;

    // The number of rows there are now, which may exceed the rows the view has been told of
    // (shown); for a cursor it is 0 or 1.
    int rowsNow() const
    {
        if (!isOpen(ds()))
            return 0;
        const int count = ds()->recordCount();
        // A table cursor cannot count its rows: the grid shows its current one.
        if (count < 0)
            return ds()->hasCurrentRow() ? 1 : 0;
        return count;
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        if (parent.isValid() || !isOpen(ds()))
            return 0;
        // A cursor's one row is counted live; a counted dataset reports only shown, so rows appear
        // through rowsFetched() or resetAll().
        return ds()->recordCount() < 0 ? rowsNow() : shown;
    }

    bool canFetchMore(const QModelIndex &parent) const override
    {
        // Delegates to the dataset, so a dataset that has read all its rows stops the view from
        // asking.
        return !parent.isValid() && isOpen(ds()) && ds()->canFetchMore();
    }

    // A screenful or so at a time, as the view scrolls down to the last row read.
    void fetchMore(const QModelIndex &parent) override
    {
        if (canFetchMore(parent))
            ds()->fetchMore(kFetchRows);
    }

    void rowsFetched()
    {
        const int count = rowsNow();
        // Nothing to insert when no new rows arrived or the dataset is a cursor, whose one row is
        // not counted in shown.
        if (count <= shown || ds()->recordCount() < 0)
            return;
        // The new rows run from the old shown to count - 1; shown 64 and count 128 insert rows 64
        // to 127.
        beginInsertRows({}, shown, count - 1);
        shown = count;
        endInsertRows();
    }

    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(fields.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || !isOpen(ds()))
            return {};
        const QString &field = fields.at(index.column());
        if (!ds()->hasField(field))
            return {};
        // A cursor has only its current row's values, so row 0 shows them whatever the index's
        // row; a counted dataset is read at the row.
        const QVariant v = ds()->recordCount() < 0 ? ds()->value(field) : ds()->valueAt(index.row(), field);
        // An absent or null value shows as an empty cell, never as "0" or "False".
        if (!v.isValid() || v.isNull())
            return QString();
        switch (ds()->fieldType(field)) {
        case FieldType::Date:
            // Date and time values are read as numbers and formatted by FormatDate and FormatTime.
            return FormatDate(v.toDouble());
        case FieldType::Time:
            return FormatTime(v.toDouble());
        case FieldType::Boolean:
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        default:
            return v.toString();
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Vertical)
            return section + 1;
        if (section < 0 || section >= fields.size())
            return {};
        // The title is the field's name as the dataset spells it.
        const QString &field = fields.at(section);
        // A column bound as "nome" is titled "Nome" when the dataset spells it so; closed, or with
        // no match, the bound name itself is used.
        if (isOpen(ds()))
            for (const QString &name : ds()->fieldNames())
                if (name.compare(field, Qt::CaseInsensitive) == 0)
                    return name;
        return field;
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Never editable: cells can be selected but not edited, matching the NoEditTriggers set on
        // the view.
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    void resetAll()
    {
        beginResetModel();
        // shown is re-read inside the reset so the view and the model agree on the row count once
        // the reset ends.
        shown = rowsNow();
        endResetModel();
    }

    void rowValuesChanged(int row)
    {
        // Rows past rowCount(), such as ones not fetched yet, need no signal: they will be read
        // when they are inserted.
        if (row >= 0 && row < rowCount() && !fields.isEmpty())
            emit dataChanged(index(row, 0), index(row, int(fields.size()) - 1), {Qt::DisplayRole});
    }
};

DBGrid::DBGrid(QWidget *parent)
    : QTableView(parent), m_model(new Model(this)),
      m_link(this, {
          .dataSetChanged = [this] { refill(); },
          .activeChanged = [this](bool) { refill(); },
          .scrolled =
              [this] {
                  // A table cursor's one shown row is its current row, whatever it is now.
                  if (DataSet *ds = setOf(m_link.source()); ds && ds->recordCount() < 0)
                      refill();
                  else
                      follow();
              },
          .recordChanged =
              [this] {
                  DataSet *ds = setOf(m_link.source());
                  // A cursor's one row is row 0; with no dataset, -1 fails the range check in
                  // rowValuesChanged() and nothing is signalled.
                  m_model->rowValuesChanged(ds && ds->recordCount() < 0 ? 0 : (ds ? ds->recNo() : -1));
              },
          .stateChanged =
              [this](DataSetState state) {
                  // A return to Browse, after a post or cancel, rebuilds the whole model and
                  // selects the current row again.
                  if (state == DataSetState::Browse)
                      refill();
              },
          .rowsFetched = [this] { m_model->rowsFetched(); },
      })
{
    setModel(m_model);
    // The grid is read-only: rows are chosen here, values are edited through other controls.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setTabKeyNavigation(false);
    verticalHeader()->setVisible(false);
    // Rows four pixels taller than a line of text.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setHighlightSections(false);
    // The columns share the grid's width, whatever room the vertical scroll bar
    // takes, so no column is pushed out and no horizontal scroll bar eats a row.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // A 1-pixel minimum lets Stretch narrow many columns in a small grid instead of forcing a
    // scroll bar.
    horizontalHeader()->setMinimumSectionSize(1);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A row chosen with the mouse or keyboard arrives here and moves the dataset; follow() sets
    // m_following so its own selection does not loop back.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { currentRowMoved(current.row()); });
}

void DBGrid::setDataSource(DataSource *source)
{
    if (!m_link.setSource(source))
        return;
    // The model gets the source only after setSource() accepted it, so the model and the link name
    // the same source.
    m_model->source = source;
    refill();
}

void DBGrid::setColumns(const QStringList &fields)
{
    // Every name is checked before any is assigned, so one unknown field throws and leaves the old
    // columns.
    for (const QString &field : fields)
        checkField(setOf(m_link.source()), field);
    m_model->fields = fields;
    refill();
}

void DBGrid::refill()
{
    // A reset can move the view's current index; m_following keeps currentRowMoved() from moving
    // the dataset because of it.
    m_following = true;
    m_model->resetAll();
    m_following = false;
    follow();
}

void DBGrid::follow()
{
    DataSet *ds = setOf(m_link.source());
    if (!hasRow(ds) || m_model->columnCount() == 0)
        return;
    // A cursor's current row is always shown as row 0; otherwise recNo() gives the view row, and a
    // row not yet fetched is left unselected.
    const int row = ds->recordCount() < 0 ? 0 : ds->recNo();
    if (row < 0 || row >= m_model->rowCount())
        return;
    // The column the user was in is kept; with no current index column() is -1 and the first
    // column is taken.
    const int column = qMax(0, currentIndex().column());
    m_following = true;
    setCurrentIndex(m_model->index(row, column));
    scrollTo(currentIndex());
    m_following = false;
}

void DBGrid::currentRowMoved(int row)
{
    if (m_following || row < 0)
        return;
    DataSet *ds = setOf(m_link.source());
    // A cursor has one shown row and nothing to move to; choosing the row that is already current
    // does nothing.
    if (!hasRow(ds) || ds->recordCount() < 0 || row == ds->recNo())
        return;
    ds->moveTo(row);
    follow(); // a move the dataset refused shows where it stayed
}

// ---------------------------------------------------------------------------------
// DBLookupComboBox

DBLookupComboBox::DBLookupComboBox(QWidget *parent)
    : QComboBox(parent),
      m_link(this, {
          .dataSetChanged = [this] { showCurrent(); },
          .activeChanged = [this](bool) { showCurrent(); },
          .scrolled = [this] { showCurrent(); },
          .recordChanged = [this] { showCurrent(); },
          .stateChanged = [this](DataSetState) { showCurrent(); },
      }),
      // Walking the list moves its cursor: only opening, closing or another dataset
      // rebuild the list.
      m_listLink(this, {
          .dataSetChanged = [this] { reloadList(); },
          .activeChanged = [this](bool) { reloadList(); },
      })
{
    // Not editable: the user can only pick one of the listed items.
    setEditable(false);
    // activated comes only from the user's choice, not from setCurrentIndex(), so showCurrent()
    // never writes into the row.
    connect(this, &QComboBox::activated, this, &DBLookupComboBox::choose);
}

void DBLookupComboBox::setDataSource(DataSource *source)
{
    if (!m_link.setSource(source))
        return;
    showCurrent();
}

void DBLookupComboBox::setDataField(const QString &field)
{
    checkField(setOf(m_link.source()), field);
    m_dataField = field;
    showCurrent();
}

void DBLookupComboBox::setListSource(DataSource *listSource)
{
    if (!m_listLink.setSource(listSource))
        return;
    reloadList();
}

void DBLookupComboBox::setKeyField(const QString &field)
{
    checkField(setOf(m_listLink.source()), field);
    m_keyField = field;
    reloadList();
}

void DBLookupComboBox::setListField(const QString &field)
{
    checkField(setOf(m_listLink.source()), field);
    m_listField = field;
    reloadList();
}

void DBLookupComboBox::addExtraItem(const QString &text, const QVariant &key)
{
    m_extraItems.append({text, key});
    reloadList();
}

void DBLookupComboBox::reloadList()
{
    // m_loading also stops showCurrent() and choose() while items are cleared and added, since
    // clearing changes the current index.
    if (m_loading)
        return;
    m_loading = true;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{m_loading};
    clear();
    DataSet *list = setOf(m_listLink.source());
    if (isOpen(list) && !m_keyField.isEmpty() && !m_listField.isEmpty() && list->hasField(m_keyField)
        && list->hasField(m_listField)) {
        list->first();
        // Each list row becomes an item whose data is its key; the walk leaves the list's cursor
        // on its first row.
        while (!list->eof() && list->hasCurrentRow()) {
            const QVariant key = list->value(m_keyField);
            // Keys are compared in their string form, so an extra item with key 5 hides a list row
            // whose key is 5 or "5".
            const bool extra = std::any_of(m_extraItems.begin(), m_extraItems.end(),
                                           [&key](const auto &item) { return item.second.toString() == key.toString(); });
            if (!extra)
                addItem(list->asString(m_listField), key);
            list->next();
        }
        list->first();
    }
    for (const auto &[text, key] : m_extraItems)
        addItem(text, key);
    // Cleared here and not just at scope end, so showCurrent() below runs and selects the bound
    // row's item.
    m_loading = false;
    showCurrent();
}

void DBLookupComboBox::showCurrent()
{
    if (m_loading)
        return;
    int index = -1;
    DataSet *ds = setOf(m_link.source());
    if (hasRow(ds) && !m_dataField.isEmpty() && ds->hasField(m_dataField)) {
        const QVariant key = ds->value(m_dataField);
        // A null key selects nothing, and the combo then shows no item.
        if (key.isValid() && !key.isNull()) {
            for (int i = 0; i < count(); ++i) {
                const QVariant item = itemData(i);
                bool a = false, b = false;
                const qlonglong ka = key.toLongLong(&a), kb = item.toLongLong(&b);
                // When both sides convert to integers they are compared as numbers, so the key 5
                // finds an item whose data is "05"; otherwise their strings must be equal.
                if ((a && b) ? ka == kb : key.toString() == item.toString()) {
                    index = i;
                    break;
                }
            }
        }
    }
    m_loading = true;
    // index -1 clears the shown item when the row's key is in no item.
    setCurrentIndex(index);
    m_loading = false;
}

void DBLookupComboBox::choose(int index)
{
    if (m_loading)
        return;
    DataSet *ds = setOf(m_link.source());
    if (index < 0 || !hasRow(ds) || m_dataField.isEmpty()) {
        // The shown item goes back to the row's value, since there is nowhere to put the choice.
        showCurrent(); // nothing to write the choice into
        return;
    }
    const QVariant key = itemData(index);
    if (confirmChoice) {
        const QPointer<DBLookupComboBox> self(this);
        const bool confirmed = confirmChoice(key);
        // The callback may have destroyed this combo; the QPointer reads null then, and no member
        // is touched.
        if (!self)
            return;
        // Read again: during the callback the source, its dataset or its row may have changed.
        ds = setOf(m_link.source());
        if (!confirmed || !hasRow(ds)) {
            showCurrent();
            return;
        }
    }
    if (!isEditing(ds))
        ds->edit();
    // The key is written while the dataset is in edit; posting is left to the dataset and its
    // users.
    ds->setValue(m_dataField, key);
    showCurrent();
    emit clicked();
}

// ---------------------------------------------------------------------------------
// DBNavigator

namespace {

// first, prior, next, last: a bar before or after one triangle pointing the way; the
// button the keyboard is on carries a dotted frame.
QIcon navigatorIcon(int which, const QColor &color, bool focusMark = false)
{
    // One 16x16 icon: the dotted frame is drawn from 0 to 15 so its 1-pixel pen stays inside the
    // pixmap.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    if (focusMark) {
        p.setPen(QPen(color, 1, Qt::DotLine));
        p.drawRect(QRect(0, 0, 15, 15));
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // which 0 and 1 (first, prior) point left, 2 and 3 (next, last) right; first gets its bar left
    // of the triangle at x 3, last right of it at x 11.
    const bool left = which < 2;
    const QPolygonF triangle = left ? QPolygonF{QPointF(11, 3), QPointF(11, 13), QPointF(5, 8)}
                                    : QPolygonF{QPointF(5, 3), QPointF(5, 13), QPointF(11, 8)};
    p.drawPolygon(triangle);
    if (which == 0)
        p.drawRect(QRectF(3, 3, 2, 10));
    if (which == 3)
        p.drawRect(QRectF(11, 3, 2, 10));
    return QIcon(pixmap);
}

} // namespace

DBNavigator::DBNavigator(QWidget *parent)
    : QWidget(parent),
      m_link(this, {
          .dataSetChanged = [this] { updateButtons(); },
          .activeChanged = [this](bool) { updateButtons(); },
          .scrolled = [this] { updateButtons(); },
          .recordChanged = [this] { updateButtons(); },
          .stateChanged = [this](DataSetState) { updateButtons(); },
      })
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Object names let other code find each button by name; index 0 is first through 3 last.
    static const char *names[] = {"nbFirst", "nbPrior", "nbNext", "nbLast"};
    for (int i = 0; i < 4; ++i) {
        auto *button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(names[i]));
        button->setIcon(navigatorIcon(i, palette().color(QPalette::ButtonText)));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The navigator is one Tab stop; the arrow keys move between its buttons.
        button->setFocusPolicy(Qt::NoFocus);
        // prior and next repeat while held, as a navigator's do
        button->setAutoRepeat(i == 1 || i == 2);
        layout->addWidget(button);
        m_buttons[i] = button;
        // Each button captures its own index i, which picks the move below.
        connect(button, &QToolButton::clicked, this, [this, i] {
            DataSet *ds = setOf(m_link.source());
            // With a closed dataset a click does nothing.
            if (!isOpen(ds))
                return;
            // Moving posts a pending edit first; the dataset does that.
            switch (i) {
            case 0: ds->first(); break;
            case 1: ds->prior(); break;
            case 2: ds->next(); break;
            default: ds->last(); break;
            }
            // Called directly as well as through the link's signals, so the buttons match the new
            // position even if the move raised none.
            updateButtons();
        });
    }
    // Tab focus only: the buttons themselves never take the focus, and clicking them does not move
    // it here.
    setFocusPolicy(Qt::TabFocus);
    updateButtons();
}

void DBNavigator::showFocusMark()
{
    const QColor color = palette().color(QPalette::ButtonText);
    for (int i = 0; i < 4; ++i)
        m_buttons[i]->setIcon(navigatorIcon(i, color, hasFocus() && i == m_current));
}

void DBNavigator::keyPressEvent(QKeyEvent *event)
{
    int to = m_current;
    switch (event->key()) {
    case Qt::Key_Left:
    // The moves stop at the ends: from button 3, Right stays on 3, and from 0, Left stays on 0.
    case Qt::Key_Up: to = qMax(0, m_current - 1); break;
    case Qt::Key_Right:
    case Qt::Key_Down: to = qMin(3, m_current + 1); break;
    case Qt::Key_Home: to = 0; break;
    case Qt::Key_End: to = 3; break;
    case Qt::Key_Space:
        // A held Space presses once; a disabled button ignores it. The event is consumed either
        // way.
        if (!event->isAutoRepeat() && m_buttons[m_current]->isEnabled())
            m_buttons[m_current]->click(); // pressed, released, clicked, as a mouse click
        return;
    default:
        // Other keys go to QWidget, so Tab and shortcuts still work.
        QWidget::keyPressEvent(event);
        return;
    }
    m_current = to;
    showFocusMark();
}

void DBNavigator::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Gaining and losing the focus redraw the icons so the dotted frame appears and disappears
    // with it.
    showFocusMark();
}

void DBNavigator::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    showFocusMark();
}

void DBNavigator::setDataSource(DataSource *source)
{
    if (!m_link.setSource(source))
        return;
    updateButtons();
}

void DBNavigator::setHints(const QStringList &hints)
{
    for (int i = 0; i < 4; ++i)
        m_buttons[i]->setToolTip(i < hints.size() ? hints.at(i) : QString());
}

QToolButton *DBNavigator::button(int index) const
{
    // An index outside 0 to 3 gives null.
    return index >= 0 && index < 4 ? m_buttons[index] : nullptr;
}

void DBNavigator::updateButtons()
{
    const DataSet *ds = setOf(m_link.source());
    // First and prior are enabled together when a row lies before the current one, next and last
    // when one lies after it; a closed dataset disables all four.
    const bool up = isOpen(ds) && ds->hasRowBeyond(false);
    const bool down = isOpen(ds) && ds->hasRowBeyond(true);
    m_buttons[0]->setEnabled(up);
    m_buttons[1]->setEnabled(up);
    m_buttons[2]->setEnabled(down);
    m_buttons[3]->setEnabled(down);
}

} // namespace avisora

#include "moc_db_controls.cpp"
