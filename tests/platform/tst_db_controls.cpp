// Data-aware controls on the real engine over a temporary alias database.
#include "platform/db_controls.h"

#include "platform/core/datetime.h"
#include "platform/core/errors.h"
#include "store/engine.h"
#include "tests/support/core/test_alias.h"

#include "tests/support/test_main.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

using namespace avisora;

namespace {

// Checks data-aware controls (a memo, a grid, a lookup combo box and a navigator) bound through a
// DataSource to a Table or Query over a temporary alias database, which init fills with three
// reminders. Each case builds its own dataset and controls, binds them, opens the dataset, then
// drives either the dataset or the widget. It checks the widget's text, its signals, the dataset
// state, and what the alias database holds after a post. Binding order matters: some cases bind
// before open to check the empty state, and others set the data field only after the query is
// open. The alias and the three keys are the only shared state, rebuilt before each case.
const QString kLembrete = QStringLiteral("Lembrete");

// The reminder table in the program's order (newest first), with a data source.
struct Lembretes {
    // The table is declared before the source, so it is built first and destroyed last, outliving
    // the source that holds its address.
    Lembretes() : table(QStringLiteral("lembretes.db"), QStringLiteral("lembretes")), source(&table) {}
    Table table;
    DataSource source;
};

} // namespace

// Each private slot is a Qt Test case; init runs before every one and cleanup after, so no case
// sees another's edits or deletions.
class TestDbControls : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void memoShowsCurrentRow();
    void memoChangedOnlyWhenTextDiffers();
    void memoClosedDatasetIsEmpty();
    void memoTypingEditsAndPostWrites();
    void memoExitWritesIntoRow();
    void memoCancelShowsStoredText();
    void memoReadOnlyLink();
    void memoQuietWhileControlsDisabled();
    void memoLinesForPost_data();
    void memoLinesForPost();
    void memoUnknownField();
    void memoShowsALongRowCut();

    void gridShowsQueryRows();
    void gridFollowsAndMovesCurrentRow();
    void gridClosedQueryIsEmpty();

    void lookupShowsLabelOfKey();
    void lookupChoiceWritesKey();

    void navigatorMovesAndPostsFirst();
    void navigatorButtonsAtEnds();
    void navigatorHints();
    void navigatorFromTheKeyboard();

private:
    // Owned through a pointer so that cleanup can drop the database and init can build a fresh one
    // for the next case.
    std::unique_ptr<test::TestAlias> m_alias;
    // Codigo keys returned by addReminder, named by date; the table shows them newest first, so
    // m_new is row 0 and m_old is row 2.
    qlonglong m_old = 0, m_mid = 0, m_new = 0;
};

void TestDbControls::init()
{
    m_alias = std::make_unique<test::TestAlias>(test::smallRows());
    // In the table's order: m_new, m_mid, m_old.
    m_old = m_alias->addReminder(QDate(2024, 3, 1), QTime(8, 0), "primeiro\r\nsegunda linha\r\n", 1);
    // m_mid and m_new share the text "igual", so moving between them shows whether changed stays
    // quiet when the text is the same. The last argument is the Repeticao key; the lookup cases
    // expect 4 to read "Mensal", 5 "Anual" and 1 "Sem repetição".
    m_mid = m_alias->addReminder(QDate(2024, 3, 2), QTime(9, 30), "igual", 4);
    m_new = m_alias->addReminder(QDate(2024, 3, 3), QTime(18, 45, 10), "igual", 5);
}

// Dropping the alias after each case leaves the next init to start again from exactly three rows.
void TestDbControls::cleanup() { m_alias.reset(); }

// Bound before open, the memo is empty; open makes the newest row (m_new) current.
void TestDbControls::memoShowsCurrentRow()
{
    Lembretes l;
    DBMemo memo;
    memo.setDataSource(&l.source);
    memo.setDataField(kLembrete);
    QCOMPARE(memo.toPlainText(), QString());
    l.table.open();
    QCOMPARE(memo.toPlainText(), QString("igual"));
    l.table.last();
    // storedText keeps the field as written, with CRLF and the trailing line end, while lines()
    // splits it and leaves out the empty piece after the last CRLF.
    QCOMPARE(memo.storedText(), QString("primeiro\r\nsegunda linha\r\n"));
    QCOMPARE(memo.lines(), (QStringList{"primeiro", "segunda linha"}));
    QVERIFY(!memo.isModified());
    QVERIFY(!memo.isReadOnly());
    QCOMPARE(l.table.state(), DataSetState::Browse);
}

void TestDbControls::memoChangedOnlyWhenTextDiffers()
{
    Lembretes l;
    DBMemo memo;
    memo.setDataSource(&l.source);
    memo.setDataField(kLembrete);
    l.table.open();
    // changed follows the shown text, while rowChanged follows every move of the current row.
    QSignalSpy changed(&memo, &DBMemo::changed);
    QSignalSpy rowChanged(&memo, &DBMemo::rowChanged);
    // From m_new to m_mid: the row moves but the text stays "igual", so the count is 0 changed
    // against 1 rowChanged.
    l.table.next(); // "igual" to "igual"
    QCOMPARE(memo.toPlainText(), QString("igual"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(rowChanged.count(), 1);
    l.table.next(); // to another text
    QCOMPARE(changed.count(), 1);
    QCOMPARE(rowChanged.count(), 2);
    // Already on the last row, so next sets eof without moving; neither count rises.
    l.table.next(); // at the end: no move
    QVERIFY(l.table.eof());
    // From m_old back to m_new: "primeiro…" becomes "igual", so changed reaches 2.
    l.table.first();
    QCOMPARE(changed.count(), 2);
    QCOMPARE(memo.toPlainText(), QString("igual"));
    // The key lookup also makes another row current.
    const int before = rowChanged.count();
    // The key is date, time and Codigo, matching m_mid's values from init.
    QVERIFY(l.table.findKey({EncodeDate(2024, 3, 2), EncodeTime(9, 30), m_mid}));
    QCOMPARE(rowChanged.count(), before + 1);
}

void TestDbControls::memoClosedDatasetIsEmpty()
{
    Lembretes l;
    DBMemo memo;
    memo.setDataSource(&l.source);
    memo.setDataField(kLembrete);
    l.table.open();
    QSignalSpy rowChanged(&memo, &DBMemo::rowChanged);
    // Closing counts as one row change and leaves the memo empty and read-only.
    l.table.close();
    QCOMPARE(memo.toPlainText(), QString());
    QVERIFY(memo.isReadOnly());
    QCOMPARE(rowChanged.count(), 1);

    // An open but empty table shows nothing and cannot be typed into.
    m_alias->exec("delete from lembretes");
    l.table.open();
    QCOMPARE(memo.toPlainText(), QString());
    QVERIFY(memo.isReadOnly());
    memo.show();
    // A typed key on the empty table must neither appear nor put the table into Edit or insert a
    // row.
    QTest::keyClicks(&memo, "x");
    QCOMPARE(memo.toPlainText(), QString());
    QCOMPARE(l.table.state(), DataSetState::Browse);
    QCOMPARE(m_alias->count(), 0);
}

void TestDbControls::memoTypingEditsAndPostWrites()
{
    Lembretes l;
    DBMemo memo;
    memo.setDataSource(&l.source);
    memo.setDataField(kLembrete);
    // 1023 is far above the text typed here, so the limit plays no part in what is stored.
    memo.setMaxLength(1023);
    l.table.open();
    memo.show();
    QSignalSpy changed(&memo, &DBMemo::changed);
    QTextCursor end = memo.textCursor();
    end.movePosition(QTextCursor::End);
    memo.setTextCursor(end);
    // The caret was moved to the end first, so the typing appends to "igual" rather than landing
    // before it.
    QTest::keyClicks(&memo, " mais");
    QTest::keyClick(&memo, Qt::Key_Return);
    QTest::keyClicks(&memo, "fim");
    QCOMPARE(l.table.state(), DataSetState::Edit);
    QVERIFY(memo.isModified());
    QVERIFY(changed.count() >= 1);
    // Not in the row before the post asks for it.
    QCOMPARE(l.table.asString(kLembrete), QString("igual"));
    // Post writes the widget's line ends as CRLF: "igual mais\nfim" becomes "igual mais\r\nfim",
    // with no trailing CRLF added, unlike setLinesForPost.
    l.table.post();
    QCOMPARE(l.table.state(), DataSetState::Browse);
    QVERIFY(!memo.isModified());
    QCOMPARE(m_alias->reminder(m_new)->lembrete, QString("igual mais\r\nfim"));
    QCOMPARE(memo.toPlainText(), QString("igual mais\nfim"));
    // The caret stays where the typing left it.
    QCOMPARE(memo.textCursor().position(), memo.toPlainText().size());
}

void TestDbControls::memoExitWritesIntoRow()
{
    Lembretes l;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *memo = new DBMemo;
    auto *other = new QLineEdit;
    layout->addWidget(memo);
    layout->addWidget(other);
    memo->setDataSource(&l.source);
    memo->setDataField(kLembrete);
    l.table.open();
    window.show();
    // Focus moves reliably only in an active window, so the case waits for it before setting
    // focus.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    memo->setFocus();
    // QTRY_ polls the event loop, since focus may arrive after setFocus returns.
    QTRY_VERIFY(memo->hasFocus());
    QSignalSpy exited(memo, &Memo::exited);
    memo->selectAll();
    QTest::keyClicks(memo, "novo");
    // Connected after the spy, so it runs after the spy has already recorded the signal.
    connect(memo, &Memo::exited, this, [&] {
        // By the time the window hears of the exit, the text is in the row.
        QCOMPARE(l.table.asString(kLembrete), QString("novo"));
    });
    // Moving focus away is what makes the memo leave and emit exited; the row stays in Edit until
    // an explicit post.
    other->setFocus();
    QTRY_COMPARE(exited.count(), 1);
    QCOMPARE(l.table.state(), DataSetState::Edit);
    QCOMPARE(l.table.asString(kLembrete), QString("novo"));
    QCOMPARE(m_alias->reminder(m_new)->lembrete, QString("igual")); // not posted yet
    l.table.post();
    QCOMPARE(m_alias->reminder(m_new)->lembrete, QString("novo"));
}

void TestDbControls::memoCancelShowsStoredText()
{
    Lembretes l;
    DBMemo memo;
    memo.setDataSource(&l.source);
    memo.setDataField(kLembrete);
    l.table.open();
    memo.show();
    memo.selectAll();
    QTest::keyClicks(&memo, "descartado");
    QCOMPARE(l.table.state(), DataSetState::Edit);
    // The spy starts after the typing, so the single expected changed comes from cancel restoring
    // "igual".
    QSignalSpy changed(&memo, &DBMemo::changed);
    l.table.cancel();
    QCOMPARE(memo.toPlainText(), QString("igual"));
    QCOMPARE(changed.count(), 1);
    QVERIFY(!memo.isModified());
    QCOMPARE(m_alias->reminder(m_new)->lembrete, QString("igual"));
}

void TestDbControls::memoReadOnlyLink()
{
    Query query;
    DataSource source(&query);
    DBMemo memo;
    memo.setDataSource(&source);
    // A read-only link keeps the memo from ever starting an edit, so typed keys are dropped and
    // isModified stays false.
    memo.setReadOnlyLink(true);
    query.setSql("select * from lembretes order by data descending,hora descending");
    query.open();
    // Set after the query is open, and in lower case, though the table cases use "Lembrete".
    memo.setDataField("lembrete"); // names match without regard to case
    QCOMPARE(memo.toPlainText(), QString("igual"));
    QVERIFY(memo.isReadOnly());
    memo.show();
    QTest::keyClicks(&memo, "x");
    QCOMPARE(memo.toPlainText(), QString("igual"));
    QVERIFY(!memo.isModified());
    query.last();
    QCOMPARE(memo.storedText(), QString("primeiro\r\nsegunda linha\r\n"));
}

void TestDbControls::memoQuietWhileControlsDisabled()
{
    Lembretes l;
    DBMemo memo;
    memo.setDataSource(&l.source);
    memo.setDataField(kLembrete);
    l.table.open();
    QSignalSpy changed(&memo, &DBMemo::changed);
    {
        // Two levels of disabling: the guard and the explicit call. The single enableControls
        // below only undoes the inner one, so controls stay disabled until the guard leaves scope.
        const ControlsDisabled outer(l.table);
        l.table.disableControls(); // nested
        l.table.last();
        // Insert, set and post all happen with controls off, so the memo keeps showing "igual" and
        // emits nothing.
        l.table.insert();
        l.table.setAsDateTime("Data", EncodeDate(2024, 3, 4));
        l.table.setAsDateTime("Hora", EncodeTime(7, 0));
        l.table.setAsString(kLembrete, "novo");
        l.table.post();
        l.table.enableControls();
        QVERIFY(l.table.controlsDisabled());
        QCOMPARE(memo.toPlainText(), QString("igual"));
        QCOMPARE(changed.count(), 0);
    }
    // Back on: the memo shows the current row, the one just posted.
    QVERIFY(!l.table.controlsDisabled());
    // On re-enabling, the memo refreshes once to the posted row; dated 2024-03-04, it is the
    // newest and comes first.
    QCOMPARE(memo.toPlainText(), QString("novo"));
    QCOMPARE(changed.count(), 1);
    l.table.first();
    QCOMPARE(memo.toPlainText(), QString("novo")); // newest first
    l.table.next();
    QCOMPARE(memo.toPlainText(), QString("igual"));
}

void TestDbControls::memoLinesForPost_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("stored");
    // Each line is stored with its own CRLF, the last one included: {"um", "dois"} gives
    // "um\r\ndois\r\n", and a single empty line gives just "\r\n".
    QTest::newRow("two lines") << QStringList{"um", "dois"} << "um\r\ndois\r\n";
    QTest::newRow("one empty line") << QStringList{""} << "\r\n";
    QTest::newRow("a wrapped line as three") << QStringList{"Consulta no ", "dentista às ", "oito"}
                                             << "Consulta no \r\ndentista às \r\noito\r\n";
}

void TestDbControls::memoLinesForPost()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, stored);
    Lembretes l;
    DBMemo memo; // hidden, as the windows keep it
    // Hidden and unwrapped, so each given line is expected back in the field unchanged, with no
    // rewrapping.
    memo.setWordWrap(false);
    memo.setDataSource(&l.source);
    memo.setDataField(kLembrete);
    l.table.open();

    // A new row: the lines reach the field at post.
    l.table.insert();
    l.table.setAsDateTime("Data", EncodeDate(2025, 1, 2));
    l.table.setAsDateTime("Hora", EncodeTime(7, 0));
    // On an inserted row, the lines are held as a pending change and written into the field by
    // post.
    memo.setLinesForPost(lines);
    QVERIFY(memo.isModified());
    l.table.post();
    // After post the table stays on the new row, so its Codigo finds that row in the alias.
    const qlonglong codigo = l.table.asInteger("Codigo");
    QCOMPARE(m_alias->reminder(codigo)->lembrete, stored);

    // The current row from browsing: the memo puts it into edit.
    l.table.last();
    memo.setLinesForPost(lines);
    QCOMPARE(l.table.state(), DataSetState::Edit);
    l.table.post();
    QCOMPARE(m_alias->reminder(m_old)->lembrete, stored);
}

// A row longer than the memo takes (written by another program) shows what fits and is
// never rewritten by being shown.
void TestDbControls::memoShowsALongRowCut()
{
    // 100000 'a's, then CRLF and "fim": far past the 1023 the memo takes, so only the first 1023
    // 'a's are shown.
    const QString longo = QString(100000, u'a') + QStringLiteral("\r\nfim");
    m_alias->exec("update lembretes set lembrete = ? where codigo = ?", {longo, m_new});
    Lembretes l;
    DBMemo memo;
    memo.setMaxLength(1023);
    memo.setDataSource(&l.source);
    memo.setDataField(kLembrete);
    l.table.open();
    QCOMPARE(memo.storedText(), QString(1023, u'a'));
    memo.show();
    // Leaving the row and coming back reloads the cut text without marking it modified, so nothing
    // is written back and the alias keeps the full text.
    l.table.next();
    l.table.prior();
    QCOMPARE(memo.storedText(), QString(1023, u'a'));
    QVERIFY(!memo.isModified());
    QCOMPARE(l.table.state(), DataSetState::Browse);
    QCOMPARE(m_alias->reminder(m_new)->lembrete, longo);
}

void TestDbControls::memoUnknownField()
{
    Lembretes l;
    l.table.open();
    DBMemo memo;
    memo.setDataSource(&l.source);
    // An unknown field name raises EngineError at binding time, not when the data is read.
    QVERIFY_THROWS_EXCEPTION(EngineError, memo.setDataField("NaoExiste"));
    l.table.close();
    // Closed table: posting lines has no row to go into, so it throws as well.
    QVERIFY_THROWS_EXCEPTION(EngineError, memo.setLinesForPost({"x"}));
}

void TestDbControls::gridShowsQueryRows()
{
    Query query;
    DataSource source(&query);
    DBGrid grid;
    grid.setDataSource(&source);
    query.setSql("select * from lembretes order by data descending,hora descending");
    query.open();
    // Columns are named after open; the model then has one row per query row and one column per
    // name.
    grid.setColumns({"Data", "Hora"});
    QAbstractItemModel *model = grid.model();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->columnCount(), 2);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QString("Data"));
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QString("Hora"));
    // The expected cells depend on this short date format; times are shown with seconds, such as
    // 09:30:00.
    QCOMPARE(ShortDateFormat(), QString("dd/MM/yyyy"));
    const QStringList expected[] = {{"03/03/2024", "18:45:10"}, {"02/03/2024", "09:30:00"}, {"01/03/2024", "08:00:00"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            QCOMPARE(model->data(model->index(r, c)).toString(), expected[r][c]);
    // The grid only shows rows; neither the view nor the model lets a cell be edited.
    QVERIFY(grid.editTriggers() == QAbstractItemView::NoEditTriggers);
    QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
    // One unknown name among the columns makes the whole call throw.
    QVERIFY_THROWS_EXCEPTION(EngineError, grid.setColumns({"Data", "Nenhum"}));
}

void TestDbControls::gridFollowsAndMovesCurrentRow()
{
    Query query;
    DataSource source(&query);
    DBGrid grid;
    DBMemo memo;
    grid.setDataSource(&source);
    // Grid and memo share one source, so a row picked in the grid becomes the memo's current row
    // too.
    memo.setDataSource(&source);
    memo.setReadOnlyLink(true);
    query.setSql("select * from lembretes order by data descending,hora descending");
    query.open();
    grid.setColumns({"Data", "Hora"});
    memo.setDataField("lembrete");
    grid.resize(163, 130);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCOMPARE(grid.currentIndex().row(), 0);

    // Moving the query moves the grid's current index, from row 0 to row 1.
    query.next();
    QCOMPARE(grid.currentIndex().row(), 1);

    // The user picks the third row: the query and the memo follow.
    const QRect cell = grid.visualRect(grid.model()->index(2, 1));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    // Clicking grid row 2 moves the query to the row with recNo 2, which is m_old.
    QCOMPARE(query.recNo(), 2);
    QCOMPARE(query.asInteger("Codigo"), m_old);
    QCOMPARE(memo.storedText(), QString("primeiro\r\nsegunda linha\r\n"));
    // Up goes back one row, to recNo 1 and m_mid.
    QTest::keyClick(&grid, Qt::Key_Up);
    QCOMPARE(query.recNo(), 1);
    QCOMPARE(query.asInteger("Codigo"), m_mid);
}

void TestDbControls::gridClosedQueryIsEmpty()
{
    Query query;
    DataSource source(&query);
    DBGrid grid;
    grid.setDataSource(&source);
    grid.setColumns({"Data", "Hora"});
    // Not yet open, the model has no rows even though columns are set.
    QCOMPARE(grid.model()->rowCount(), 0);
    query.setSql("select * from lembretes where data = :now");
    // 2024-03-02 matches only m_mid, so one row; a date with no reminders gives zero after
    // reopening.
    query.setParam("now", Query::ParamType::Date, EncodeDate(2024, 3, 2));
    query.open();
    QCOMPARE(grid.model()->rowCount(), 1);
    query.close();
    QCOMPARE(grid.model()->rowCount(), 0);
    query.setParam("now", Query::ParamType::Date, EncodeDate(2030, 1, 1));
    query.open();
    QCOMPARE(grid.model()->rowCount(), 0);
}

void TestDbControls::lookupShowsLabelOfKey()
{
    Lembretes l;
    // Label table for the lookup, holding five entries; its Codigo is the key written into the
    // reminder's Repeticao.
    Table labels(QStringLiteral("repeticoes.DB"));
    DataSource labelSource(&labels);
    DBLookupComboBox combo;
    combo.setDataSource(&l.source);
    combo.setDataField("Repeticao");
    combo.setListSource(&labelSource);
    combo.setKeyField("Codigo");
    combo.setListField("Repeticao");
    QCOMPARE(combo.count(), 0);
    labels.open();
    // The list fills when the label table opens, but nothing is selected while the reminders are
    // closed.
    QCOMPARE(combo.count(), 5);
    QCOMPARE(combo.currentIndex(), -1); // the reminders are not open
    l.table.open();
    // The shown item is the label whose key matches the current row's Repeticao: 5 reads "Anual"
    // for m_new.
    QCOMPARE(combo.currentText(), QString("Anual"));
    l.table.next();
    QCOMPARE(combo.currentText(), QString("Mensal"));
    l.table.next();
    QCOMPARE(combo.currentText(), QString("Sem repetição"));
    // The list is in the labels' own order; each item carries its key.
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i) + "=" + combo.itemData(i).toString();
    QCOMPARE(items.size(), 5);
    QVERIFY(items.contains("Diária=2"));
    QVERIFY(items.contains("Anual=5"));
    l.table.close();
    // Closing the reminders clears the selection but keeps the list.
    QCOMPARE(combo.currentIndex(), -1);
}

void TestDbControls::lookupChoiceWritesKey()
{
    Lembretes l;
    Table labels(QStringLiteral("repeticoes.DB"));
    DataSource labelSource(&labels);
    DBLookupComboBox combo;
    combo.setDataSource(&l.source);
    combo.setDataField("Repeticao");
    combo.setListSource(&labelSource);
    combo.setKeyField("Codigo");
    combo.setListField("Repeticao");
    labels.open();
    l.table.open();
    combo.show();
    QSignalSpy clicked(&combo, &DBLookupComboBox::clicked);
    const int diaria = combo.findText("Diária");
    QVERIFY(diaria >= 0);
    // Setting the index from code neither counts as a user choice nor puts the row into Edit.
    combo.setCurrentIndex(diaria);  // a program's own set is no choice
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(l.table.state(), DataSetState::Browse);
    // activated is the user's choice: the item's key, 2 for "Diária", is written into Repeticao
    // and the table goes into Edit.
    emit combo.activated(diaria);   // the user's choice, as the list reports it
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(l.table.state(), DataSetState::Edit);
    QCOMPARE(l.table.asInteger("Repeticao"), 2);
    QCOMPARE(m_alias->reminder(m_new)->repeticao.toInt(), 5); // left in editing
    l.table.post();
    QCOMPARE(m_alias->reminder(m_new)->repeticao.toInt(), 2);
    QCOMPARE(combo.currentText(), QString("Diária"));

    // With the keyboard: one step down in the list writes that item's key.
    const int before = combo.currentIndex();
    // Steps down unless already on the last item, then up, so the key press always lands on
    // another item.
    QTest::keyClick(&combo, before + 1 < combo.count() ? Qt::Key_Down : Qt::Key_Up);
    QCOMPARE(clicked.count(), 2);
    QCOMPARE(l.table.asInteger("Repeticao"), combo.currentData().toLongLong());
    // cancel restores the posted key 2, and the combo follows back to "Diária".
    l.table.cancel();
    QCOMPARE(combo.currentText(), QString("Diária"));
}

void TestDbControls::navigatorMovesAndPostsFirst()
{
    Lembretes l;
    DBNavigator nav;
    DBMemo memo;
    nav.setDataSource(&l.source);
    memo.setDataSource(&l.source);
    memo.setDataField(kLembrete);
    l.table.open();
    nav.show();
    memo.show();
    memo.selectAll();
    QTest::keyClicks(&memo, "editado");
    QCOMPARE(l.table.state(), DataSetState::Edit);
    QSignalSpy rowChanged(&memo, &DBMemo::rowChanged);
    // Buttons 0 to 3 are first, prior, next and last. A move posts any pending edit before it
    // leaves the row.
    QTest::mouseClick(nav.button(2), Qt::LeftButton); // next
    // The edit was posted before the move, then the memo shows the next row.
    QCOMPARE(m_alias->reminder(m_new)->lembrete, QString("editado"));
    QCOMPARE(l.table.state(), DataSetState::Browse);
    QCOMPARE(l.table.asInteger("Codigo"), m_mid);
    QCOMPARE(memo.toPlainText(), QString("igual"));
    // The post and the move together give a single row change to the memo.
    QCOMPARE(rowChanged.count(), 1);
    QTest::mouseClick(nav.button(3), Qt::LeftButton); // last
    QCOMPARE(l.table.asInteger("Codigo"), m_old);
    QTest::mouseClick(nav.button(1), Qt::LeftButton); // prior
    QCOMPARE(l.table.asInteger("Codigo"), m_mid);
    QTest::mouseClick(nav.button(0), Qt::LeftButton); // first
    QCOMPARE(l.table.asInteger("Codigo"), m_new);
    QCOMPARE(memo.toPlainText(), QString("editado"));
}

void TestDbControls::navigatorButtonsAtEnds()
{
    Lembretes l;
    DBNavigator nav;
    nav.setDataSource(&l.source);
    // One character per button, first to last: '1' when enabled.
    auto enabled = [&] {
        QString s;
        for (int i = 0; i < 4; ++i)
            s += nav.button(i)->isEnabled() ? '1' : '0';
        return s;
    };
    QCOMPARE(enabled(), QString("0000")); // closed
    l.table.open();
    // On the first row only next and last can act; on the last row only first and prior.
    QCOMPARE(enabled(), QString("0011")); // on the first row
    l.table.next();
    QCOMPARE(enabled(), QString("1111"));
    l.table.last();
    QCOMPARE(enabled(), QString("1100"));
    QTest::mouseClick(nav.button(0), Qt::LeftButton);
    QCOMPARE(enabled(), QString("0011"));
    // Reached by a step, not by first/last, an end shows as one all the same.
    const int rows = m_alias->count();
    QVERIFY(rows >= 2);
    // rows - 1 steps from the first row reach the last, to check that eof is found by stepping as
    // well as by last.
    for (int i = 1; i < rows; ++i)
        l.table.next();
    QCOMPARE(enabled(), QString("1100"));
    for (int i = 1; i < rows; ++i)
        l.table.prior();
    QCOMPARE(enabled(), QString("0011"));
    // Keeps only the current row, m_new after the steps back, then reopens so the table sees a
    // single row.
    m_alias->exec("delete from lembretes where Codigo <> ?", {l.table.asInteger("Codigo")});
    l.table.close();
    l.table.open();
    QCOMPARE(enabled(), QString("0000")); // the only row: nowhere to go
    l.table.close();
    QCOMPARE(enabled(), QString("0000"));
    m_alias->exec("delete from lembretes");
    l.table.open();
    QCOMPARE(enabled(), QString("0000")); // empty: at both ends
}

void TestDbControls::navigatorFromTheKeyboard()
{
    Lembretes l;
    QWidget janela;
    auto *antes = new QLineEdit(&janela);
    auto *nav = new DBNavigator(&janela);
    auto *depois = new QLineEdit(&janela);
    auto *layout = new QVBoxLayout(&janela);
    layout->addWidget(antes);
    layout->addWidget(nav);
    layout->addWidget(depois);
    nav->setDataSource(&l.source);
    l.table.open();
    janela.show();
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    // Grabs one button as drawn, so focus and enabled state can be compared as images.
    const auto imagem = [&](int i) { return nav->button(i)->grab().toImage(); };
    const QImage semFoco = imagem(0);

    // One Tab stop, and Tab goes on past it.
    antes->setFocus();
    // The navigator is one Tab stop; focus lands on it with button 0 current.
    QTest::keyClick(antes, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), nav);
    QCOMPARE(nav->currentButton(), 0);
    QVERIFY(imagem(0) != semFoco); // the focus mark

    // On the first row, first and prior cannot act, and look it.
    QVERIFY(!nav->button(0)->isEnabled());
    QVERIFY(nav->button(2)->isEnabled());
    const QImage priorDesligado = imagem(1);

    // Arrow keys move the current button without acting; two presses from 0 reach next.
    QTest::keyClick(nav, Qt::Key_Right);
    QTest::keyClick(nav, Qt::Key_Right);
    QCOMPARE(nav->currentButton(), 2);
    QTest::keyClick(nav, Qt::Key_Space); // next
    QCOMPARE(l.table.asInteger("Codigo"), m_mid);
    QVERIFY(nav->button(1)->isEnabled());
    QVERIFY(imagem(1) != priorDesligado); // drawn disabled where it could not act
    // End makes last current, and Home makes first current; Space fires the current button.
    QTest::keyClick(nav, Qt::Key_End);
    QTest::keyClick(nav, Qt::Key_Space); // last
    QCOMPARE(l.table.asInteger("Codigo"), m_old);
    // On the last row the last button is disabled, so Space leaves the row unchanged.
    QTest::keyClick(nav, Qt::Key_Space); // last again: disabled, nothing happens
    QCOMPARE(l.table.asInteger("Codigo"), m_old);
    QTest::keyClick(nav, Qt::Key_Home);
    QTest::keyClick(nav, Qt::Key_Space); // first
    QCOMPARE(l.table.asInteger("Codigo"), m_new);

    // Tab leaves the navigator for the next widget instead of stepping through its buttons.
    QTest::keyClick(nav, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), depois);
}

void TestDbControls::navigatorHints()
{
    DBNavigator nav;
    const QStringList hints{"Primeiro lembrete", "Lembrete anterior", "Próximo lembrete", "Último lembrete"};
    // Hints become the tooltips of the four buttons, in order.
    nav.setHints(hints);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(nav.button(i)->toolTip(), hints.at(i));
    // Only four buttons exist; index 4 returns nullptr.
    QCOMPARE(nav.button(4), nullptr);
}

AVISORA_TEST_MAIN(TestDbControls)

#include "tst_db_controls.moc"
