// The table cursor: key order, lookups, movement flags, editing, deleting, errors.
#include "store/engine.h"
#include "tests/support/core/test_alias.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using namespace avisora;
using avisora::test::TestAlias;

namespace {

// These wrap EncodeDate and EncodeTime so the tests can write keys briefly; the values are
// TDateTime, as the cursor expects.
TDateTime day(int y, int m, int d) { return EncodeDate(y, m, d); }
TDateTime at(int h, int min) { return EncodeTime(h, min); }

// The cursor's rows from first to last as "Codigo" numbers.
QList<qlonglong> walk(Table &t)
{
    QList<qlonglong> out;
    // first() rewinds, so the result does not depend on where the cursor stood before.
    t.first();
    while (!t.eof()) {
        out << t.asInteger(QStringLiteral("Codigo"));
        t.next();
    }
    return out;
}

// The cursor's rows from last to first. bof is set only when prior cannot move, after the first
// row has been read, so the first row is included.
QList<qlonglong> walkBack(Table &t)
{
    QList<qlonglong> out;
    t.last();
    while (!t.bof()) {
        out << t.asInteger(QStringLiteral("Codigo"));
        t.prior();
    }
    return out;
}

// The message of an EngineError thrown by f, or "<no error>" when nothing throws. The content
// checks then fail and show that text. Other exception types are not caught.
QString messageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EngineError &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// A reminders cursor on a temporary database, and rows added through it on
// 1 September 2024 at 08:mm. A refused post is cancelled before the error goes on, so
// the cursor is ready for the next row.
struct RemindersAt8 {
    // The alias is declared before the table, so it is built first and destroyed last; the table's
    // constructor and destructor work on the alias's database.
    TestAlias alias;
    Table t{QStringLiteral("lembretes.db"), QStringLiteral("lembretes")};

    // The cursor opens at construction, so add can insert at once.
    RemindersAt8() { t.open(); }

    void add(int minute)
    {
        t.insert();
        t.setAsDateTime(QStringLiteral("Data"), day(2024, 9, 1));
        t.setAsDateTime(QStringLiteral("Hora"), at(8, minute));
        try {
            t.post();
        } catch (const EngineError &) {
            t.cancel();
            throw;
        }
    }
};

} // namespace

class TestEngine : public QObject {
    Q_OBJECT

private slots:
    void missingAliasNamesAliasAndFile();
    void emptyTableHasBothFlags();
    void descendingKeyOrder();
    void flagsAtTheEnds();
    void lookupWithSharedDataAndHora();
    void lookupWithWrongCodigoLeavesCursor();
    void lookupWithFewerValues();
    void tooManyKeyValues_data();
    void tooManyKeyValues();
    void insertPostFillsCodigoAndBecomesCurrent();
    void rowAddedWithoutExibindoReadsFalse();
    void editPostMovesRowToItsNewPlace();
    void movingWhileEditingPostsFirst();
    void cancelRestoresRow();
    void removeMakesFollowingRowCurrent();
    void removeLastMakesPrecedingRowCurrent();
    void removeOnlyRowLeavesTableEmpty();
    void refreshAfterAnotherCursorDeletedTheRow();
    void refusedPostStaysInInsert();
    void errorMessages_data();
    void errorMessages();
    void datesAndTimesAtTheBoundary();
    void notificationsOfEditing();
    void closedTableCountsAsEmpty();
    void mixedDirectionIndexWithTies();
    void postsInsideOneTransaction();
    void reopenedCursorFollowsSchemaChangedElsewhere();
    void postsInABatch();
    void aBatchWaitsForABusyFileOnce();
};

// AVISORA_DB names a file in a folder that does not exist. After the reset, the next open uses
// that path and must fail without creating it.
void TestEngine::missingAliasNamesAliasAndFile()
{
    TestAlias alias;
    const QString missing = alias.folder() + QStringLiteral("/nada/avisora.db");
    qputenv("AVISORA_DB", missing.toLocal8Bit());
    Database::reset();
    Table t(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"));
    const QString message = messageOf([&] { t.open(); });
    // The message names the alias in quotes and the full missing path.
    QVERIFY2(message.contains(QStringLiteral("\"Avisora\"")), qPrintable(message));
    QVERIFY2(message.contains(missing), qPrintable(message));
    QVERIFY(!t.isOpen());
    QVERIFY(!QFileInfo::exists(missing)); // never created
    // Pointing the variable back and resetting again lets the same Table object open, so a failed
    // open leaves it usable.
    qputenv("AVISORA_DB", alias.databasePath().toLocal8Bit());
    Database::reset();
    t.open();
    QVERIFY(t.isOpen());
}

// An empty table has bof and eof set together. Every move keeps both set and throws nothing.
void TestEngine::emptyTableHasBothFlags()
{
    TestAlias alias;
    Table t(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"));
    t.open();
    QVERIFY(t.bof());
    QVERIFY(t.eof());
    QVERIFY(t.isEmpty());
    t.first();
    QVERIFY(t.bof() && t.eof());
    t.next();
    t.prior();
    t.last();
    QVERIFY(t.bof() && t.eof());
    // A field read with no current row gives an invalid QVariant and no error.
    QVERIFY(!t.value(QStringLiteral("Data")).isValid());
    // The lembretes index has three fields; Codigo comes last and breaks ties between rows with
    // the same day and time.
    QCOMPARE(t.indexFieldCount(), 3);
    QCOMPARE(t.indexFields(), (QStringList{"Data", "Hora", "Codigo"}));
}

// The index orders Data, then Hora, then Codigo, all descending. b (2 March) comes first. On 1
// March, c (18:00) comes before d and a (both 08:00), and d comes before a because it was numbered
// later. e, in 2023, comes last.
void TestEngine::descendingKeyOrder()
{
    TestAlias alias;
    const qlonglong a = alias.addReminder({2024, 3, 1}, {8, 0});
    const qlonglong b = alias.addReminder({2024, 3, 2}, {7, 0});
    const qlonglong c = alias.addReminder({2024, 3, 1}, {18, 0});
    const qlonglong d = alias.addReminder({2024, 3, 1}, {8, 0}); // same day and time as a
    const qlonglong e = alias.addReminder({2023, 12, 31}, {23, 59});
    Table t(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"));
    t.open();
    const QList<qlonglong> expected{b, c, d, a, e};
    QCOMPARE(t.asInteger(QStringLiteral("Codigo")), b); // opened on its first row
    QCOMPARE(walk(t), expected);
    QList<qlonglong> reversed(expected.rbegin(), expected.rend());
    QCOMPARE(walkBack(t), reversed);

    // The primary index of lembretes is Codigo, ascending.
    Table byCode(QStringLiteral("LEMBRETES.DB"));
    // The table name matches whatever its letter case. With no index given, the cursor follows
    // Codigo ascending, so the rows come in the order they were added.
    byCode.open();
    QCOMPARE(walk(byCode), (QList<qlonglong>{a, b, c, d, e}));
}

// Opening, first() and last() set the flag of their end directly. A next or prior that cannot move
// sets its flag and leaves the cursor on the end row.
void TestEngine::flagsAtTheEnds()
{
    TestAlias alias;
    alias.addReminder({2024, 1, 2}, {9, 0});
    alias.addReminder({2024, 1, 1}, {9, 0});
    Table t(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"));
    t.open();
    // Opening on the first row sets bof even though no move failed.
    QVERIFY(t.bof());
    QVERIFY(!t.eof());
    t.next();
    QVERIFY(!t.bof() && !t.eof());
    t.next(); // cannot move
    // The failed next leaves the cursor on the last row, the 1 January one, now with eof set.
    QVERIFY(t.eof());
    QVERIFY(!t.bof());
    QCOMPARE(t.asDateTime(QStringLiteral("Data")), day(2024, 1, 1));
    t.prior();
    QVERIFY(!t.bof() && !t.eof());
    t.prior(); // cannot move
    QVERIFY(t.bof());
    QCOMPARE(t.asDateTime(QStringLiteral("Data")), day(2024, 1, 2));
    // last() sets eof at once, without a failed move.
    t.last();
    QVERIFY(t.eof() && !t.bof());
}

// Both rows share Data and Hora, so only the Codigo in the full key tells them apart.
void TestEngine::lookupWithSharedDataAndHora()
{
    TestAlias alias;
    const qlonglong first = alias.addReminder({2024, 5, 10}, {14, 30}, QStringLiteral("primeiro"));
    const qlonglong second = alias.addReminder({2024, 5, 10}, {14, 30}, QStringLiteral("segundo"));
    alias.addReminder({2024, 5, 11}, {9, 0}, QStringLiteral("outro"));
    Table t(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"));
    t.open();
    // A full key finds exactly the row with that Codigo.
    QVERIFY(t.findKey({day(2024, 5, 10), at(14, 30), first}));
    QCOMPARE(t.asString(QStringLiteral("Lembrete")), QStringLiteral("primeiro"));
    QVERIFY(t.findKey({day(2024, 5, 10), at(14, 30), second}));
    QCOMPARE(t.asString(QStringLiteral("Lembrete")), QStringLiteral("segundo"));
    QCOMPARE(t.asInteger(QStringLiteral("Codigo")), second);
    QVERIFY(!t.bof() && !t.eof());
}

// The day and time match row "a", but the Codigo is b's, so no row has the whole key. The cursor
// must not move.
void TestEngine::lookupWithWrongCodigoLeavesCursor()
{
    TestAlias alias;
    alias.addReminder({2024, 5, 10}, {14, 30}, QStringLiteral("a"));
    const qlonglong other = alias.addReminder({2024, 5, 12}, {8, 0}, QStringLiteral("b"));
    Table t(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"));
    t.open();
    // last() puts the cursor on "a", the earliest row, with eof set. The checks below show that a
    // failed lookup keeps both.
    t.last();
    QSignalSpy scrolled(&t, &DataSet::scrolled);
    QVERIFY(!t.findKey({day(2024, 5, 10), at(14, 30), other}));
    QCOMPARE(t.asString(QStringLiteral("Lembrete")), QStringLiteral("a"));
    QVERIFY(t.eof());
    // A failed lookup emits no scrolled signal.
    QCOMPARE(scrolled.count(), 0);
}

void TestEngine::lookupWithFewerValues()
{
    TestAlias alias;
    alias.addReminder({2024, 5, 10}, {8, 0}, QStringLiteral("cedo"));
    alias.addReminder({2024, 5, 10}, {20, 0}, QStringLiteral("tarde"));
    Table t(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"));
    t.open();
    // The first row in index order among those of the day: the latest time.
    QVERIFY(t.findKey({day(2024, 5, 10)}));
    QCOMPARE(t.asString(QStringLiteral("Lembrete")), QStringLiteral("tarde"));
    QVERIFY(t.findKey({day(2024, 5, 10), at(8, 0)}));
    QCOMPARE(t.asString(QStringLiteral("Lembrete")), QStringLiteral("cedo"));
    QVERIFY(!t.findKey({day(2024, 5, 11)}));
}

// findKey takes from one value up to the index's field count. lembretes has 3 fields. The primary
// key of repeticoes has only Repeticao. An empty list is refused as well.
void TestEngine::tooManyKeyValues_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("index");
    QTest::addColumn<QVariantList>("values");
    // Four values against the three fields of the lembretes index.
    QTest::newRow("quatro valores em lembretes")
        << "lembretes.db" << "lembretes" << QVariantList{day(2024, 1, 1), at(8, 0), 1, 1};
    QTest::newRow("dois valores na chave primária de repeticoes")
        << "repeticoes.DB" << "" << QVariantList{QStringLiteral("Anual"), 5};
    QTest::newRow("nenhum valor") << "feriados.DB" << "feriados" << QVariantList{};
}

void TestEngine::tooManyKeyValues()
{
    QFETCH(QString, table);
    QFETCH(QString, index);
    QFETCH(QVariantList, values);
    TestAlias alias;
    Table t(table, index);
    t.open();
    // Each case fails with the same message, which must match exactly.
    QCOMPARE(messageOf([&] { t.findKey(values); }), QStringLiteral("Field index out of range"));
}

void TestEngine::insertPostFillsCodigoAndBecomesCurrent()
{
    TestAlias alias;
    alias.addReminder({2024, 1, 1}, {8, 0});
    Table t(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"));
    t.open();
    t.insert();
    QCOMPARE(t.state(), DataSetState::Insert);
    t.setAsDateTime(QStringLiteral("Data"), day(2024, 6, 1));
    t.setAsDateTime(QStringLiteral("Hora"), at(9, 15));
    t.setAsString(QStringLiteral("Lembrete"), QStringLiteral("linha 1\r\nlinha 2"));
    t.setAsInteger(QStringLiteral("Repeticao"), 4);
    t.setAsBoolean(QStringLiteral("Exibindo"), false);
    t.post();
    QCOMPARE(t.state(), DataSetState::Browse);
    const qlonglong codigo = t.asInteger(QStringLiteral("Codigo"));
    // The database numbers Codigo at the post, after the row already present.
    QVERIFY(codigo > 1);
    QCOMPARE(t.asDateTime(QStringLiteral("Data")), day(2024, 6, 1));
    const auto stored = alias.reminder(codigo);
    QVERIFY(stored);
    QCOMPARE(stored->data, QDate(2024, 6, 1));
    QCOMPARE(stored->hora, QTime(9, 15));
    QCOMPARE(stored->lembrete, QStringLiteral("linha 1\r\nlinha 2"));
    QCOMPARE(stored->repeticao, QVariant(4LL));
    QCOMPARE(alias.scalar("SELECT Hora FROM lembretes WHERE Codigo = ?", {codigo}).toString(),
             QStringLiteral("09:15:00.000"));
    // The new row stands in its place in the order: the older one follows it.
    t.next();
    QCOMPARE(t.asDateTime(QStringLiteral("Data")), day(2024, 1, 1));
}

void TestEngine::rowAddedWithoutExibindoReadsFalse()
{
    TestAlias alias;
    Table t(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"));
    t.open();
    t.insert();
    t.setAsDateTime(QStringLiteral("Data"), day(2024, 2, 1));
    t.setAsDateTime(QStringLiteral("Hora"), at(10, 0));
    t.setAsString(QStringLiteral("Lembrete"), QStringLiteral("do conversor"));
    t.setAsInteger(QStringLiteral("Repeticao"), 1);
    t.post();
    QCOMPARE(t.value(QStringLiteral("Exibindo")), QVariant(false));
    QCOMPARE(t.asInteger(QStringLiteral("Repeticao")), 1);
    // Read through the cursor, the unset field gives false; stored, it is the integer 0.
    QCOMPARE(alias.reminders().first().exibindo, QVariant(0LL));
}

// Editing a key field moves the row to its new place, and the cursor follows it. Moving c from 1
// to 5 January puts it ahead of a (3 January), giving c, a, b.
void TestEngine::editPostMovesRowToItsNewPlace()
{
    TestAlias alias;
    const qlonglong a = alias.addReminder({2024, 1, 3}, {8, 0});
    const qlonglong b = alias.addReminder({2024, 1, 2}, {8, 0});
    const qlonglong c = alias.addReminder({2024, 1, 1}, {8, 0});
    Table t(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"));
    t.open();
    // A full key lookup is needed here because the cursor opens on a, not c.
    QVERIFY(t.findKey({day(2024, 1, 1), at(8, 0), c}));
    t.edit();
    t.setAsDateTime(QStringLiteral("Data"), day(2024, 1, 5));
    t.post();
    // After the post the cursor is still on the edited row, now at the front.
    QCOMPARE(t.asInteger(QStringLiteral("Codigo")), c);
    QCOMPARE(alias.reminder(c)->data, QDate(2024, 1, 5));
    t.next();
    QCOMPARE(t.asInteger(QStringLiteral("Codigo")), a);
    QCOMPARE(walk(t), (QList<qlonglong>{c, a, b}));
}

// Moving while editing posts the pending change before the cursor moves, so the change is stored
// and not lost.
void TestEngine::movingWhileEditingPostsFirst()
{
    TestAlias alias;
    const qlonglong a = alias.addReminder({2024, 1, 2}, {8, 0}, QStringLiteral("antes"));
    alias.addReminder({2024, 1, 1}, {8, 0});
    Table t(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"));
    t.open();
    t.edit();
    t.setAsString(QStringLiteral("Lembrete"), QStringLiteral("depois"));
    // This next() both posts the edit and moves to the second row.
    t.next();
    QCOMPARE(t.state(), DataSetState::Browse);
    QCOMPARE(alias.reminder(a)->lembrete, QStringLiteral("depois"));
}

// Cancel throws away the edit buffer and reads the stored row again. After an insert, it goes back
// to the row that was current.
void TestEngine::cancelRestoresRow()
{
    TestAlias alias;
    const qlonglong a = alias.addReminder({2024, 1, 2}, {8, 0}, QStringLiteral("texto"));
    Table t(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"));
    t.open();
    t.edit();
    t.setAsString(QStringLiteral("Lembrete"), QStringLiteral("outro"));
    QCOMPARE(t.asString(QStringLiteral("Lembrete")), QStringLiteral("outro"));
    t.cancel();
    QCOMPARE(t.asString(QStringLiteral("Lembrete")), QStringLiteral("texto"));
    // A new row starts with every field unset, so Data is an invalid QVariant.
    t.insert();
    QVERIFY(!t.value(QStringLiteral("Data")).isValid());
    t.cancel();
    // After the insert is cancelled, the cursor is back on a, with bof as before, and nothing was
    // stored.
    QCOMPARE(t.asInteger(QStringLiteral("Codigo")), a);
    QVERIFY(t.bof());
    QCOMPARE(alias.count(), 1);
}

// Removing a middle row makes the next row in key order current: b (2 January) goes and c (1
// January) takes its place.
void TestEngine::removeMakesFollowingRowCurrent()
{
    TestAlias alias;
    const qlonglong a = alias.addReminder({2024, 1, 3}, {8, 0});
    const qlonglong b = alias.addReminder({2024, 1, 2}, {8, 0});
    const qlonglong c = alias.addReminder({2024, 1, 1}, {8, 0});
    Table t(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"));
    t.open();
    QVERIFY(t.findKey({day(2024, 1, 2), at(8, 0), b}));
    QSignalSpy scrolled(&t, &DataSet::scrolled);
    // The removal moves the cursor, and scrolled is emitted exactly once.
    t.remove();
    QCOMPARE(scrolled.count(), 1);
    QCOMPARE(t.asInteger(QStringLiteral("Codigo")), c);
    QVERIFY(!t.bof() && !t.eof());
    QVERIFY(!alias.reminder(b));
    QCOMPARE(walk(t), (QList<qlonglong>{a, c}));
}

// With no row after the removed one, the preceding row becomes current. The pending edit is
// dropped along with the row.
void TestEngine::removeLastMakesPrecedingRowCurrent()
{
    TestAlias alias;
    alias.addReminder({2024, 1, 3}, {8, 0});
    const qlonglong b = alias.addReminder({2024, 1, 2}, {8, 0});
    const qlonglong c = alias.addReminder({2024, 1, 1}, {8, 0});
    Table t(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"));
    t.open();
    t.last();
    QCOMPARE(t.asInteger(QStringLiteral("Codigo")), c);
    t.edit(); // an unposted edit goes with the row
    t.setAsString(QStringLiteral("Lembrete"), QStringLiteral("perdido"));
    t.remove();
    QCOMPARE(t.state(), DataSetState::Browse);
    QCOMPARE(t.asInteger(QStringLiteral("Codigo")), b);
    QVERIFY(!(t.bof() && t.eof()));
    // Only the removed row is gone; the other two remain.
    QCOMPARE(alias.count(), 2);
}

// Removing the only row leaves the table empty, with both flags set.
void TestEngine::removeOnlyRowLeavesTableEmpty()
{
    TestAlias alias;
    alias.addReminder({2024, 1, 3}, {8, 0});
    Table t(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"));
    t.open();
    t.remove();
    QVERIFY(t.bof() && t.eof());
    QVERIFY(t.isEmpty());
    QCOMPARE(alias.count(), 0);
}

void TestEngine::refreshAfterAnotherCursorDeletedTheRow()
{
    TestAlias alias;
    alias.addReminder({2024, 1, 3}, {8, 0});
    const qlonglong b = alias.addReminder({2024, 1, 2}, {8, 0});
    const qlonglong c = alias.addReminder({2024, 1, 1}, {8, 0});
    Table t(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"));
    t.open();
    QVERIFY(t.findKey({day(2024, 1, 2), at(8, 0), b}));

    alias.exec("UPDATE lembretes SET Lembrete = 'novo' WHERE Codigo = ?", {b});
    QSignalSpy changed(&t, &DataSet::recordChanged);
    // refresh rereads the current row from the file and emits recordChanged once, so an update
    // made elsewhere is seen.
    t.refresh();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(t.asString(QStringLiteral("Lembrete")), QStringLiteral("novo"));

    alias.exec("DELETE FROM lembretes WHERE Codigo = ?", {b});
    // The current row was deleted elsewhere, so refresh moves on to the next row in key order, c.
    t.refresh();
    QCOMPARE(t.asInteger(QStringLiteral("Codigo")), c);

    // Moving from a row that another cursor deleted goes on from its key.
    Table other(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"));
    other.open();
    other.last();
    QCOMPARE(other.asInteger(QStringLiteral("Codigo")), c);
    alias.exec("DELETE FROM lembretes WHERE Codigo = ?", {c});
    // From the key of the deleted c, prior goes to the row before it in order, a on 3 January,
    // though the cursor's own row is gone.
    other.prior();
    QCOMPARE(other.asDateTime(QStringLiteral("Data")), day(2024, 1, 3));
}

// A refused post keeps the cursor in its editing state with the values typed, so the caller can
// correct them or cancel.
void TestEngine::refusedPostStaysInInsert()
{
    TestAlias alias;
    Table t(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"));
    t.open();
    t.insert();
    t.setAsString(QStringLiteral("Lembrete"), QStringLiteral("sem data"));
    // Data is missing and the table refuses the row; the message names the table and the field in
    // quotes.
    const QString message = messageOf([&] { t.post(); });
    QVERIFY2(message.contains(QStringLiteral("lembretes.db")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("\"Data\"")), qPrintable(message));
    // The cursor stays in Insert, and the typed text is still in the buffer.
    QCOMPARE(t.state(), DataSetState::Insert);
    QCOMPARE(t.asString(QStringLiteral("Lembrete")), QStringLiteral("sem data"));
    t.cancel();
    QCOMPARE(t.state(), DataSetState::Browse);
    QCOMPARE(alias.count(), 0);

    // An edit of a row that another program deleted is refused, not silently lost.
    const qlonglong a = alias.addReminder({2024, 1, 1}, {8, 0});
    t.first();
    t.edit();
    t.setAsString(QStringLiteral("Lembrete"), QStringLiteral("texto"));
    // The row is deleted by another connection between the edit and its post.
    alias.exec("DELETE FROM lembretes WHERE Codigo = ?", {a});
    const QString gone = messageOf([&] { t.post(); });
    QVERIFY2(gone.contains(QStringLiteral("apagado")), qPrintable(gone));
    // Posting an edit of a deleted row throws and leaves the cursor in Edit; nothing is written
    // silently.
    QCOMPARE(t.state(), DataSetState::Edit);
    t.cancel();
}

// kind selects a case of the switch in errorMessages; expected lists text that each message must
// contain.
void TestEngine::errorMessages_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("tabela que não existe") << 0 << QStringList{"\"agenda.db\"", "não existe", "\"Avisora\""};
    QTest::newRow("campo que não existe") << 1 << QStringList{"\"Alarme\"", "não existe", "lembretes.db"};
    QTest::newRow("data inválida") << 2 << QStringList{"\"Data\"", "31/02/2024", "data"};
    QTest::newRow("número que não é número") << 3 << QStringList{"\"Repeticao\"", "três"};
    QTest::newRow("índice que não existe") << 4 << QStringList{"\"datas\"", "lembretes.db"};
    QTest::newRow("campo fora de edição") << 5 << QStringList{"\"Lembrete\"", "edição"};
    QTest::newRow("código numerado pelo banco") << 6 << QStringList{"\"Codigo\""};
    QTest::newRow("chave com tipo errado") << 7 << QStringList{"\"Hora\"", "amanhã"};
    QTest::newRow("tabela fechada") << 8 << QStringList{"fechada"};
}

void TestEngine::errorMessages()
{
    QFETCH(int, kind);
    QFETCH(QStringList, expected);
    TestAlias alias;
    alias.addReminder({2024, 1, 1}, {8, 0});
    Table t(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"));
    // Cases 0, 4 and 8 leave t closed: 0 and 4 open tables of their own, and 8 checks a closed
    // cursor.
    if (kind != 0 && kind != 4 && kind != 8)
        t.open();
    const QString message = messageOf([&] {
        switch (kind) {
        case 0: Table(QStringLiteral("agenda.db")).open(); break;
        case 1: t.value(QStringLiteral("Alarme")); break;
        // There is no 31 February, so the text is refused; the message names the field, the value
        // and the word "data".
        case 2: t.edit(); t.setValue(QStringLiteral("Data"), QStringLiteral("31/02/2024")); break;
        case 3: t.edit(); t.setValue(QStringLiteral("Repeticao"), QStringLiteral("três")); break;
        case 4: Table(QStringLiteral("lembretes.db"), QStringLiteral("datas")).open(); break;
        case 5: t.setAsString(QStringLiteral("Lembrete"), QStringLiteral("x")); break;
        // Codigo is numbered by the database and cannot be set, even in Edit.
        case 6: t.edit(); t.setAsInteger(QStringLiteral("Codigo"), 7); break;
        // Hora gets text instead of a time, so the lookup fails before it runs.
        case 7: t.findKey({day(2024, 1, 1), QStringLiteral("amanhã")}); break;
        case 8: t.first(); break;
        }
    });
    for (const QString &part : expected)
        QVERIFY2(message.contains(part), qPrintable(message));
    // In every case the stored row still has its date, so no failure wrote anything.
    QCOMPARE(alias.reminders().first().data, QDate(2024, 1, 1));
}

void TestEngine::datesAndTimesAtTheBoundary()
{
    TestAlias alias;
    Table t(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"));
    t.open();
    t.insert();
    // 1 January 2001 08:30 is 36892.3541666...: Data keeps the day, Hora the time.
    const TDateTime moment = 36892.0 + 8.5 / 24.0;
    t.setAsDateTime(QStringLiteral("Data"), moment);
    t.setAsDateTime(QStringLiteral("Hora"), moment);
    t.post();
    // Data keeps only the whole day, 36892.0; the 8.5/24 fraction is dropped.
    QCOMPARE(t.asDateTime(QStringLiteral("Data")), 36892.0);
    // Hora keeps only the fraction, which is the same value EncodeTime(8, 30) gives.
    QCOMPARE(t.asDateTime(QStringLiteral("Hora")), EncodeTime(8, 30));
    // Field names are found whatever their letter case.
    QCOMPARE(t.fieldType(QStringLiteral("data")), FieldType::Date);
    QCOMPARE(t.fieldType(QStringLiteral("HORA")), FieldType::Time);
    QCOMPARE(t.fieldType(QStringLiteral("Codigo")), FieldType::Integer);
    QCOMPARE(t.fieldType(QStringLiteral("Exibindo")), FieldType::Boolean);
    QCOMPARE(t.fieldType(QStringLiteral("Lembrete")), FieldType::Memo);
    // The names come in the table's column order, including the last three, which these tests
    // never set.
    QCOMPARE(t.fieldNames(), (QStringList{"Data", "Hora", "Codigo", "Lembrete", "Repeticao", "Exibindo", "Uid", "Rule", "Anchor"}));
    const QList<QVariantList> raw = alias.rows("SELECT Data, Hora FROM lembretes");
    // The date is stored as text in year-month-day form.
    QCOMPARE(raw.first().at(0).toString(), QStringLiteral("2001-01-01"));
    QCOMPARE(raw.first().at(1).toString(), QStringLiteral("08:30:00.000"));
    // The same minute always stores the same text, so lookups by value find it.
    QVERIFY(t.findKey({EncodeDate(2001, 1, 1), EncodeTime(8, 30), t.asInteger(QStringLiteral("Codigo"))}));
}

// The signals show the cursor's state to its observers. The spies are attached before open, so the
// opening signals are counted too.
void TestEngine::notificationsOfEditing()
{
    TestAlias alias;
    alias.addReminder({2024, 1, 1}, {8, 0}, QStringLiteral("a"));
    Table t(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"));
    QSignalSpy active(&t, &DataSet::activeChanged);
    QSignalSpy scrolled(&t, &DataSet::scrolled);
    QSignalSpy states(&t, &DataSet::stateChanged);
    t.open();
    // open emits activeChanged and scrolled once each.
    QCOMPARE(active.count(), 1);
    QCOMPARE(scrolled.count(), 1);
    QCOMPARE(states.takeLast().at(0).value<DataSetState>(), DataSetState::Browse);

    // Before it writes, post asks the controls for their text.
    t.edit();
    QCOMPARE(states.takeLast().at(0).value<DataSetState>(), DataSetState::Edit);
    // post emits updateRecordRequested before it writes. A value set by the handler is what gets
    // stored.
    connect(&t, &DataSet::updateRecordRequested, &t,
            [&] { t.setAsString(QStringLiteral("Lembrete"), QStringLiteral("do memo")); });
    t.post();
    QCOMPARE(states.takeLast().at(0).value<DataSetState>(), DataSetState::Browse);
    QCOMPARE(alias.reminders().first().lembrete, QStringLiteral("do memo"));

    // Closing emits activeChanged a second time, now false, and moves the state to Inactive.
    t.close();
    QCOMPARE(active.count(), 2);
    QCOMPARE(active.last().at(0).toBool(), false);
    QCOMPARE(states.takeLast().at(0).value<DataSetState>(), DataSetState::Inactive);
}

// A closed cursor reads as an empty table: both flags set, invalid values and no error.
void TestEngine::closedTableCountsAsEmpty()
{
    TestAlias alias;
    alias.addReminder({2024, 1, 1}, {8, 0}, QStringLiteral("a"));
    Table t(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"));
    QVERIFY(!t.isOpen());
    // isEmpty is true even though the table holds a row, because the cursor is closed.
    QVERIFY(t.isEmpty());
    QVERIFY(t.bof() && t.eof());
    QVERIFY(!t.value(QStringLiteral("Lembrete")).isValid());
    t.open();
    t.open(); // opening an open table does nothing
    t.next();
    // The repeated open does not rewind, so the cursor is still past its only row, with eof set
    // from the failed next.
    t.open();
    QVERIFY(t.eof());
    t.close();
    QVERIFY(t.isEmpty());
}

// The index mixes A ascending with B descending, with ties in A and B. The expected order comes
// from SQLite with rowid as the tie-break. For A=1 that is z(3), y(2), y(5); for A=2 it is y(7),
// x(1), x(4); then 6.
void TestEngine::mixedDirectionIndexWithTies()
{
    TestAlias alias;
    alias.exec("CREATE TABLE pares (A integer, B text, C integer)");
    alias.exec("CREATE INDEX pares_chave ON pares (A ASC, B DESC)");
    // Each row is A, B, C, where C records the order of insertion.
    const QList<QVariantList> rows{{2, "x", 1}, {1, "y", 2}, {1, "z", 3}, {2, "x", 4}, {1, "y", 5}, {3, "a", 6}, {2, "y", 7}};
    for (const QVariantList &r : rows)
        alias.exec("INSERT INTO pares (A, B, C) VALUES (?, ?, ?)", r);
    QList<qlonglong> expected;
    for (const QVariantList &r : alias.rows("SELECT C FROM pares ORDER BY A ASC, B DESC, rowid ASC"))
        expected << r.at(0).toLongLong();
    Table t(QStringLiteral("pares.db"), QStringLiteral("pares"));
    t.open();
    // indexFields lists only the index's own fields; the rowid tie-break is not among them.
    QCOMPARE(t.indexFields(), (QStringList{"A", "B"}));
    QList<qlonglong> forward, backward;
    for (t.first(); !t.eof(); t.next())
        forward << t.asInteger(QStringLiteral("C"));
    for (t.last(); !t.bof(); t.prior())
        backward << t.asInteger(QStringLiteral("C"));
    // Walking forward and walking back must give the same order, ties included.
    QCOMPARE(forward, expected);
    std::reverse(backward.begin(), backward.end());
    QCOMPARE(backward, expected);
    // Ties in the key come in the order they were added; a lookup finds the first.
    QVERIFY(t.findKey({2, QStringLiteral("x")}));
    // Of the two (2, "x") rows, C=1 was added first.
    QCOMPARE(t.asInteger(QStringLiteral("C")), 1);
}

// A post inside Database::inTransaction joins the outer transaction instead of committing alone.
void TestEngine::postsInsideOneTransaction()
{
    TestAlias alias;
    Table t(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"));
    t.open();
    auto add = [&](int minute) {
        t.insert();
        t.setAsDateTime(QStringLiteral("Data"), day(2024, 9, 1));
        t.setAsDateTime(QStringLiteral("Hora"), at(8, minute));
        t.post();
    };
    // Posts inside an outer transaction are written, or not, together.
    QVERIFY_THROWS_EXCEPTION(EngineError, Database::inTransaction([&] {
        add(1);
        add(2);
        // The exception undoes both posts made in this transaction.
        throw EngineError(QStringLiteral("interrompido"));
    }));
    QCOMPARE(alias.count(), 0);
    t.first();
    Database::inTransaction([&] {
        add(3);
        add(4);
    });
    // Both posts commit together when the lambda returns.
    QCOMPARE(alias.count(), 2);
    add(5); // and each post stands alone again afterwards
    QCOMPARE(alias.count(), 3);
}

// A cursor opened again takes what the connection kept of the table's schema and its
// statements; another program changing the table in between is seen at that open.
void TestEngine::reopenedCursorFollowsSchemaChangedElsewhere()
{
    TestAlias alias;
    alias.exec(QStringLiteral("CREATE TABLE notas (N integer primary key, Texto text)"));
    alias.exec(QStringLiteral("CREATE INDEX notas_chave ON notas (Texto)"));
    alias.exec(QStringLiteral("INSERT INTO notas (Texto) VALUES ('b'), ('a')"));
    Table t(QStringLiteral("notas.db"), QStringLiteral("notas"));
    t.open();
    // The index on Texto is ascending, so "a" comes first though it was inserted second.
    QCOMPARE(t.asString(QStringLiteral("Texto")), QStringLiteral("a"));
    t.close();
    t.open(); // the kept schema and statements
    QCOMPARE(t.fieldNames(), (QStringList{"N", "Texto"}));
    QCOMPARE(t.asString(QStringLiteral("Texto")), QStringLiteral("a"));
    t.close();

    // Elsewhere: a field more, the index now descending.
    alias.exec(QStringLiteral("ALTER TABLE notas ADD COLUMN Peso integer"));
    // The index is dropped and created again with the same name, now descending.
    alias.exec(QStringLiteral("DROP INDEX notas_chave"));
    alias.exec(QStringLiteral("CREATE INDEX notas_chave ON notas (Texto DESC)"));
    t.open();
    QCOMPARE(t.fieldNames(), (QStringList{"N", "Texto", "Peso"}));
    // The descending index puts "b" first, so the reopened cursor follows the new order.
    QCOMPARE(t.asString(QStringLiteral("Texto")), QStringLiteral("b"));
    t.edit();
    t.setAsInteger(QStringLiteral("Peso"), 7);
    t.post();
    t.close();
    // An edit of the added field reaches the file.
    QCOMPARE(alias.scalar(QStringLiteral("SELECT Peso FROM notas WHERE Texto = 'b'")).toInt(), 7);

    // Gone elsewhere: the open fails naming the table, and works again once it is back.
    alias.exec(QStringLiteral("DROP TABLE notas"));
    const QString message = messageOf([&] { t.open(); });
    QVERIFY2(message.contains(QStringLiteral("notas")), qPrintable(message));
    QVERIFY(!t.isOpen());
    alias.exec(QStringLiteral("CREATE TABLE notas (N integer primary key, Texto text)"));
    alias.exec(QStringLiteral("CREATE INDEX notas_chave ON notas (Texto)"));
    t.open();
    // The table created again has no rows and the old fields, so nothing of the dropped table is
    // kept.
    QVERIFY(t.isEmpty());
    QCOMPARE(t.fieldNames(), (QStringList{"N", "Texto"}));
}

// Posts in a batch share a transaction: another connection sees them when it commits,
// at the end or once it has been open a slice. Each post is still whole or absent.
void TestEngine::postsInABatch()
{
    RemindersAt8 rows;
    const TestAlias &alias = rows.alias;
    // This post is refused and, unlike add, does not cancel, so the caller must cancel afterwards.
    auto addWithoutHora = [&] {
        rows.t.insert();
        rows.t.setAsDateTime(QStringLiteral("Data"), day(2024, 9, 2));
        rows.t.post(); // NOT NULL: refused
    };
    // Database::inBatch groups posts into a transaction that commits at the end, or once it has
    // been open longer than kBatchSlice.
    Database::inBatch([&] {
        rows.add(1);
        rows.add(2);
        QCOMPARE(alias.count(), 0); // not committed yet
        QVERIFY_THROWS_EXCEPTION(EngineError, addWithoutHora());
        // The refused insert is still pending on the cursor; cancelling lets the batch go on.
        rows.t.cancel();
        // An atomic group inside it is still atomic.
        QVERIFY_THROWS_EXCEPTION(EngineError, Database::inTransaction([&] {
            rows.add(3);
            throw EngineError(QStringLiteral("interrompido"));
        }));
        rows.add(4);
        QCOMPARE(alias.count(), 0);
        // Waiting one slice plus 100 ms makes sure the slice has passed before the next post.
        QTest::qWait(int(Database::kBatchSlice.count()) + 100);
        rows.add(5); // the first four's transaction is committed before this one
        // The three committed rows are minutes 1, 2 and 4. Minute 5 waits in the new transaction.
        QCOMPARE(alias.count(), 3);
    });
    // The end of the batch commits minute 5, giving four rows.
    QCOMPARE(alias.count(), 4);
    // None of the four stored rows is the undone 08:03 one.
    QCOMPARE(alias.count(), int(alias.scalar(QStringLiteral("SELECT count(*) FROM lembretes WHERE Hora <> '08:03:00.000'")).toInt()));

    // Work that raises keeps the posts that ended before it.
    QVERIFY_THROWS_EXCEPTION(EngineError, Database::inBatch([&] {
        // Minute 6 was posted before the throw, so it is kept.
        rows.add(6);
        throw EngineError(QStringLiteral("interrompido"));
    }));
    // The five rows are the four from before plus minute 6.
    QCOMPARE(alias.count(), 5);
    rows.add(7); // and each post stands alone again afterwards
    QCOMPARE(alias.count(), 6);
}

void TestEngine::aBatchWaitsForABusyFileOnce()
{
    RemindersAt8 rows;
    const TestAlias &alias = rows.alias;
    alias.exec(QStringLiteral("BEGIN IMMEDIATE")); // another program holds the file
    // The first write of the batch waits the full busy timeout and fails; the batch remembers that
    // the file was busy.
    Database::inBatch([&] {
        QVERIFY_THROWS_EXCEPTION(EngineError, rows.add(1)); // waits the busy timeout, once
        alias.exec(QStringLiteral("COMMIT"));
        // The rest of the batch does not wait again, even now that the file is free.
        try {
            // Even with the file free again, this write fails at once, without waiting a second
            // time.
            rows.add(2);
            QFAIL("a later write of the batch waited for the file again");
        } catch (const EngineError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("ocupado")), e.what());
        }
    });
    // Outside the batch, the file is tried again and the post succeeds.
    rows.add(3); // the next batch or post tries the file again
    // The only stored row is minute 3: minutes 1 and 2 were refused.
    QCOMPARE(alias.count(), 1);
}

QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"
