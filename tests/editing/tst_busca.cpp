// The search window: the three searches and their order, "&OK" and the result fields,
// the reset at every showing (today, today, today + 7 days), engine failures.
#include "editing/avisora_busca.h"

#include "datetime_entry/datetime_rules.h"
#include "platform/core/datetime.h"
#include "platform/db_controls.h"
#include "platform/grad_btn.h"
#include "platform/message_box.h"
#include "platform/spin_edit.h"
#include "settings/avisora_configdados.h"
#include "store/avisora_dados.h"
#include "store/engine.h"
#include "tests/support/modal.h"
#include "tests/support/program_fixture.h"
#include "tests/support/core/test_alias.h"
#include "tests/support/test_main.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QRadioButton>
#include <QTimer>
#include <functional>
#include <memory>

using namespace avisora;
using avisora::test::ProgramFixture;

namespace {

// The fixture's clock starts here. The time has a nonzero seconds part, so the Futuros search can
// be checked to the second. The date, 15 March 2026, is "today" for the reminders added with
// kAgora.date().
const QDateTime kAgora(QDate(2026, 3, 15), QTime(14, 0, 25));

// Finds a control by object name anywhere under the form. A missing name stops the whole run
// through qFatal, so a renamed control fails loudly instead of being dereferenced as null.
template <typename W>
W *child(QWidget &form, const char *name)
{
    W *w = form.findChild<W *>(QLatin1String(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// A grid row as the user reads it: the date and the time columns.
QString shown(const QDate &d, const QTime &t)
{
    // Expected rows go through the program's own FormatDate and FormatTime. They then match the
    // grid's formatting, not a hard-coded layout, and are joined with one space just as gridRows
    // joins columns 0 and 1.
    return FormatDate(FromQDate(d)) + u' ' + FormatTime(FromQTime(t));
}

} // namespace

// Each slot gets a fresh fixture and a fresh search window from init. The private helpers drive
// the window only through its named child controls, as a user would.
class TestBusca : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void windowAndControls();
    void okBeforeAnySearchCancels();
    void searches_data();
    void searches();
    void futurosFromTheClockToTheSecond();
    void futurosReadAsTheGridScrolls();
    void pickFillsResultFieldsKeptBetweenShowings();
    void closeBoxCancels();
    void groupsAtFirstShowing_data();
    void groupsAtFirstShowing();
    void groupsResetAtEveryShowingModeKept();
    void engineFailureReportedGridEmpty();
    void memoColoursAtActivation();
    void gridShowsBothColumnsWithHeadings();

private:
    // The steps are the user actions played while the window is up; the value returned is the
    // window's modal result.
    Form::ModalResult runModal(const std::function<void()> &steps) { return test::runModal(*form, steps); }
    // The three date groups have parallel control names, so the caller passes the three names. The
    // day is set last, after the month and year it belongs to.
    void setDate(const char *dia, const char *mes, const char *ano, const QDate &date);
    // QVERIFY here returns only from this helper. The check that the radio button really took the
    // click comes before Button1 ("Procurar") is pressed.
    void procurar(const char *radio);
    // Reads only the rows the grid's model holds at the moment. With a result fetched bit by bit,
    // that can be fewer than the query's full result.
    QStringList gridRows() const;
    // Distinctive values written into the three result fields before a showing. After a cancelled
    // showing, verifyPreset proves that nothing overwrote them.
    void presetEscolha()
    {
        form->CodigoEscolhido = 77;
        form->DataEscolhida = 40000;
        form->HoraEscolhida = 0.25;
    }
    void verifyPreset()
    {
        QCOMPARE(form->CodigoEscolhido, 77);
        QCOMPARE(form->DataEscolhida, 40000.0);
        QCOMPARE(form->HoraEscolhida, 0.25);
    }

    // The fixture owns the clock and the database alias. The window works against it, so cleanup
    // destroys the window first.
    std::unique_ptr<ProgramFixture> f;
    std::unique_ptr<TformProcuraLembretes> form;
};

// The answer hook makes every message box return at once with true, so no box waits for a user.
// The window is built only after the fixture it works against exists.
void TestBusca::init()
{
    f = std::make_unique<ProgramFixture>(kAgora);
    MessageBox::setAnswerHook([](const MessageBox::Shown &) { return true; });
    form = std::make_unique<TformProcuraLembretes>();
}

// Tears down in the reverse order of init, then removes the answer hook so it cannot leak into the
// next test.
void TestBusca::cleanup()
{
    form.reset();
    f.reset();
    MessageBox::setAnswerHook({});
}

void TestBusca::setDate(const char *dia, const char *mes, const char *ano, const QDate &date)
{
    child<SpinEdit>(*form, ano)->setValue(date.year());
    child<SpinEdit>(*form, mes)->setValue(date.month());
    child<SpinEdit>(*form, dia)->setValue(date.day());
}

void TestBusca::procurar(const char *radio)
{
    QTest::mouseClick(child<QRadioButton>(*form, radio), Qt::LeftButton);
    QVERIFY(child<QRadioButton>(*form, radio)->isChecked());
    QTest::mouseClick(child<GradBtn>(*form, "Button1"), Qt::LeftButton);
}

QStringList TestBusca::gridRows() const
{
    const QAbstractItemModel *model = child<DBGrid>(*form, "DBGrid")->model();
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r)
        rows << model->index(r, 0).data().toString() + u' ' + model->index(r, 1).data().toString();
    return rows;
}

// Radio1 ("Do dia") is checked as soon as the window is created, before the first showing. The
// rest compares titles, geometry and the Futuros SQL text with the designed values.
void TestBusca::windowAndControls()
{
    QCOMPARE(child<QRadioButton>(*form, "Radio1")->isChecked(), true); // at creation
    form->show();
    QCOMPARE(form->windowTitle(), QStringLiteral("Lembretes cadastrados"));
    QCOMPARE(form->size(), QSize(392, 322));
    QCOMPARE(form->pos(), QPoint(235, 128)); // where designed, not centred
    auto *box = child<QGroupBox>(*form, "GroupBox1");
    QCOMPARE(box->title(), QStringLiteral("Procura lembretes"));
    QCOMPARE(box->geometry(), QRect(39, 58, 349, 91));
    QCOMPARE(box->palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(child<QRadioButton>(*form, "Radio2")->text(), QStringLiteral("Entre"));
    QCOMPARE(child<QRadioButton>(*form, "Radio3")->text(), QStringLiteral("Futuros"));
    QCOMPARE(child<SpinEdit>(*form, "spinDia2")->pos(), QPoint(216, 40));
    QCOMPARE(child<GradBtn>(*form, "Button1")->text(), QStringLiteral("Procurar"));
    QCOMPARE(child<GradBtn>(*form, "Button1")->geometry(), QRect(272, 66, 69, 20));
    QCOMPARE(child<DBGrid>(*form, "DBGrid")->geometry(), QRect(39, 155, 163, 130));
    QCOMPARE(child<DBMemo>(*form, "DBMemoLembretes")->geometry(), QRect(202, 155, 186, 130));
    QVERIFY(child<DBMemo>(*form, "DBMemoLembretes")->isReadOnly());
    QCOMPARE(child<GradBtn>(*form, "ButtonOk")->text(), QStringLiteral("&OK"));
    QCOMPARE(child<GradBtn>(*form, "ButtonOk")->geometry(), QRect(317, 291, 69, 25));
    // The SQL texts as the engine receives them.
    QCOMPARE(TformProcuraLembretes::kSqlFuturos,
             QStringLiteral("select * from lembretes where (data > :dnow) or ((hora >= :hnow) and "
                            "(data = :dnow)) order by data descending,hora descending"));
}

// A reminder exists today, but no search has run. The grid is empty, so "&OK" has no row to
// choose; it ends the showing with Cancel and leaves the preset result fields as they were.
void TestBusca::okBeforeAnySearchCancels()
{
    f->alias.addReminder(kAgora.date(), QTime(15, 0), QStringLiteral("hoje"));
    presetEscolha();
    const auto result = runModal([&] {
        QVERIFY(gridRows().isEmpty());
        QTest::mouseClick(child<GradBtn>(*form, "ButtonOk"), Qt::LeftButton);
    });
    QCOMPARE(result, Form::ModalResult::Cancel);
    verifyPreset();
}

// The data rows run against the six reminders added in searches(). Rows come back latest first.
// pick is the grid row clicked; picked is the memo text expected for it, or an empty string when
// the result has no rows.
void TestBusca::searches_data()
{
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QDate>("de");
    QTest::addColumn<QDate>("ate");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("pick");      // the grid row clicked before "&OK"
    QTest::addColumn<QString>("picked"); // the memo's text for it; empty: no result

    const QDate d1(2026, 3, 1), d5(2026, 3, 5), d10(2026, 3, 10);
    // On 1 March, 18:00 comes before 08:00 because the order is descending, so row 1 of this
    // result is "cedo".
    const QStringList doDia1 = {shown(d1, QTime(18, 0)), shown(d1, QTime(8, 0))};
    QTest::newRow("Do dia: 18:00 antes de 08:00") << "Radio1" << d1 << QDate() << doDia1 << 1 << "cedo";
    QTest::newRow("Do dia sem lembretes") << "Radio1" << QDate(2026, 3, 2) << QDate() << QStringList() << 0 << "";
    QTest::newRow("Entre 1 e 1 de março, como Do dia") << "Radio2" << d1 << d1 << doDia1 << 0 << "tarde";
    // A reversed range is not swapped: 10 to 5 March selects nothing.
    QTest::newRow("Entre 10 e 5 de março: vazio") << "Radio2" << d10 << d5 << QStringList() << 0 << "";
    // Both ends are included. The neighbours 28 Feb 23:59 and 11 Mar 00:00 stay out. Row 3, the
    // last one, is 1 March 08:00, "cedo".
    QTest::newRow("Entre 1 e 10 de março, ambos incluídos")
        << "Radio2" << d1 << d10
        << QStringList{shown(d10, QTime(7, 30)), shown(d5, QTime(12, 0)), shown(d1, QTime(18, 0)),
                       shown(d1, QTime(8, 0))}
        << 3 << "cedo";
}

void TestBusca::searches()
{
    QFETCH(QString, radio);
    QFETCH(QDate, de);
    QFETCH(QDate, ate);
    QFETCH(QStringList, rows);
    QFETCH(int, pick);
    QFETCH(QString, picked);

    // Two of these reminders sit just outside the 1–10 March range, one minute before it and at
    // the midnight after it. A range that leaks by one day at either end would show them.
    f->alias.addReminder(QDate(2026, 2, 28), QTime(23, 59), QStringLiteral("fevereiro"));
    f->alias.addReminder(QDate(2026, 3, 1), QTime(8, 0), QStringLiteral("cedo"));
    f->alias.addReminder(QDate(2026, 3, 1), QTime(18, 0), QStringLiteral("tarde"));
    f->alias.addReminder(QDate(2026, 3, 5), QTime(12, 0), QStringLiteral("dia 5"));
    f->alias.addReminder(QDate(2026, 3, 10), QTime(7, 30), QStringLiteral("dia 10"));
    f->alias.addReminder(QDate(2026, 3, 11), QTime(0, 0), QStringLiteral("dia 11"));
    presetEscolha();

    // "Do dia" reads the unsuffixed date group. "Entre" reads group 1 as the start and group 2 as
    // the end.
    const auto result = runModal([&] {
        if (radio == QLatin1String("Radio1")) {
            setDate("spinDia", "spinMes", "spinAno", de);
        } else {
            setDate("spinDia1", "spinMes1", "spinAno1", de);
            setDate("spinDia2", "spinMes2", "spinAno2", ate);
        }
        procurar(qPrintable(radio));
        QCOMPARE(gridRows(), rows);
        DBMemo *memo = child<DBMemo>(*form, "DBMemoLembretes");
        if (!rows.isEmpty()) {
            // The memo shows the current row's text and follows the grid.
            DBGrid *grid = child<DBGrid>(*form, "DBGrid");
            // Clicks the centre of the picked row's date cell. The memo must then show that row's
            // text, which proves it follows the grid's current row.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualRect(grid->model()->index(pick, 0)).center());
        }
        QCOMPARE(memo->toPlainText(), picked);
        QTest::mouseClick(child<GradBtn>(*form, "ButtonOk"), Qt::LeftButton);
    });
    // An empty result leaves nothing to choose, so "&OK" cancels and the preset values survive.
    if (rows.isEmpty()) {
        QCOMPARE(result, Form::ModalResult::Cancel);
        verifyPreset();
        return;
    }
    QCOMPARE(result, Form::ModalResult::Ok);
    // The chosen code must name a stored reminder whose text is the one the memo showed. The date
    // and time fields must equal that reminder's stored values in the program's numeric form.
    const auto chosen = f->alias.reminder(form->CodigoEscolhido);
    QVERIFY(chosen);
    QCOMPARE(chosen->lembrete, picked);
    QCOMPARE(form->DataEscolhida, FromQDate(chosen->data));
    QCOMPARE(form->HoraEscolhida, FromQTime(chosen->hora));
}

// Future means a later day, or today at a time at or after now, compared to the second. With the
// clock at 14:00:25.600, 14:00:25 is kept and 14:00:24, 14:00, 13:59 and yesterday are dropped.
void TestBusca::futurosFromTheClockToTheSecond()
{
    const QDate hoje = kAgora.date();
    f->alias.addReminder(hoje.addDays(-1), QTime(20, 0), QStringLiteral("ontem"));
    f->alias.addReminder(hoje, QTime(13, 59), QStringLiteral("13:59"));
    f->alias.addReminder(hoje, QTime(14, 0), QStringLiteral("14:00"));
    f->alias.addReminder(hoje, QTime(14, 0, 24), QStringLiteral("um segundo antes"));
    f->alias.addReminder(hoje, QTime(14, 0, 25), QStringLiteral("neste segundo"));
    f->alias.addReminder(hoje, QTime(15, 0), QStringLiteral("15:00"));
    f->alias.addReminder(hoje.addDays(1), QTime(9, 0), QStringLiteral("amanhã"));
    f->alias.addReminder(QDate(2027, 1, 1), QTime(0, 0), QStringLiteral("ano que vem"));
    f->clock.advance(600); // 14:00:25.600: the search compares to the second
    runModal([&] {
        // The date groups play no part in "Futuros": set them far away.
        setDate("spinDia", "spinMes", "spinAno", QDate(2000, 1, 1));
        setDate("spinDia1", "spinMes1", "spinAno1", QDate(2000, 1, 1));
        procurar("Radio3");
        // Latest first: next year, tomorrow, then today's two kept times.
        QCOMPARE(gridRows(), (QStringList{shown(QDate(2027, 1, 1), QTime(0, 0)),
                                          shown(hoje.addDays(1), QTime(9, 0)),
                                          shown(hoje, QTime(15, 0)),
                                          shown(hoje, QTime(14, 0, 25))}));
        // After a search, the current row is the first one, so the memo shows the latest reminder.
        QCOMPARE(child<DBMemo>(*form, "DBMemoLembretes")->toPlainText(), QStringLiteral("ano que vem"));
        form->close();
    });
}

// The grid fetches rows as it scrolls. Whatever is read that way must give the same rows, in the
// same order, as reading the whole result at once.
void TestBusca::futurosReadAsTheGridScrolls()
{
    const QDate hoje = kAgora.date();
    // 400 reminders over only 22 distinct (day, time) pairs (i % 11 days, i % 2 hours). Most rows
    // tie on the sort keys, so their order among themselves depends on the engine alone.
    for (int i = 0; i < 400; ++i)
        f->alias.addReminder(hoje.addDays(1 + i % 11), QTime(9 + i % 2, 0), QStringLiteral("r%1").arg(i));
    // What reading every row at once gives: the order the grid must keep.
    Query todas;
    todas.setSql(TformProcuraLembretes::kSqlFuturos);
    // The same parameters the window binds for Futuros: today's date and the fixture's time, not
    // yet advanced.
    todas.setParam(QStringLiteral("dnow"), Query::ParamType::Date, FromQDate(hoje));
    todas.setParam(QStringLiteral("hnow"), Query::ParamType::Time, FromQTime(kAgora.time()));
    todas.open();
    QStringList esperadas;
    for (int r = 0; r < todas.recordCount(); ++r)
        esperadas << shown(ToQDate(todas.valueAt(r, QStringLiteral("Data")).toDouble()),
                           ToQTime(todas.valueAt(r, QStringLiteral("Hora")).toDouble()));
    // All 400 are on a later day, so all of them are future.
    QCOMPARE(esperadas.size(), 400);
    // A row far down the list. Picking it needs the rows that only scrolling fetches.
    const int escolhida = 333;
    const qlonglong codigo = todas.valueAt(escolhida, QStringLiteral("Codigo")).toLongLong();
    todas.close();

    const auto result = runModal([&] {
        procurar("Radio3");
        DBGrid *grid = child<DBGrid>(*form, "DBGrid");
        QVERIFY(grid->model()->rowCount() < 400); // only what the grid needs so far
        // Written while the window is open: not part of this search.
        f->alias.addReminder(hoje.addDays(5), QTime(9, 30), QStringLiteral("depois"));
        // Scrolls to the bottom and lets events run until 400 rows are loaded. The bound of 100
        // rounds stops the loop if fetching stalls. A row beyond the 400 would then fail the
        // comparison that follows.
        for (int i = 0; i < 100 && grid->model()->rowCount() < 400; ++i) {
            grid->scrollToBottom();
            QCoreApplication::processEvents();
        }
        QCOMPARE(gridRows(), esperadas);
        // The row is brought into view first; visualRect of an off-screen row does not give a
        // point the click can hit.
        grid->scrollTo(grid->model()->index(escolhida, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(escolhida, 0)).center());
        QTest::mouseClick(child<GradBtn>(*form, "ButtonOk"), Qt::LeftButton);
    });
    QCOMPARE(result, Form::ModalResult::Ok);
    // The code read for row 333 by the full query must be the one the window returns. This proves
    // that row positions agree between the two reads.
    QCOMPARE(form->CodigoEscolhido, int(codigo));
}

// Picks the second row of 1 March (08:00, "cedo") and checks how the three result fields are
// filled. It then checks that a later showing that ends in Cancel keeps them.
void TestBusca::pickFillsResultFieldsKeptBetweenShowings()
{
    const QDate dia(2026, 3, 1);
    f->alias.addReminder(dia, QTime(18, 0), QStringLiteral("tarde"));
    const qlonglong cedo = f->alias.addReminder(dia, QTime(8, 0), QStringLiteral("cedo"));
    const auto picked = runModal([&] {
        setDate("spinDia", "spinMes", "spinAno", dia);
        procurar("Radio1");
        DBGrid *grid = child<DBGrid>(*form, "DBGrid");
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(1, 0)).center());
        QCOMPARE(child<DBMemo>(*form, "DBMemoLembretes")->toPlainText(), QStringLiteral("cedo"));
        QTest::mouseClick(child<GradBtn>(*form, "ButtonOk"), Qt::LeftButton);
    });
    QCOMPARE(picked, Form::ModalResult::Ok);
    QCOMPARE(form->CodigoEscolhido, int(cedo));
    QCOMPARE(form->DataEscolhida, FromQDate(dia));    // whole day, zero time
    QCOMPARE(form->HoraEscolhida, FromQTime(QTime(8, 0))); // zero day part
    // What the edit window does with them: find the reminder by its three values.
    Table *table = DataModule1->tableLembretes;
    table->open();
    // The three result fields are enough to find the reminder in the table by its key: date, time
    // and code, in that order.
    QVERIFY(table->findKey({form->DataEscolhida, form->HoraEscolhida, form->CodigoEscolhido}));
    QCOMPARE(table->asString(QStringLiteral("Lembrete")), QStringLiteral("cedo"));
    table->close();

    // The next showing starts with an empty grid and memo; the pick stays.
    const auto again = runModal([&] {
        QVERIFY(gridRows().isEmpty());
        QCOMPARE(child<DBMemo>(*form, "DBMemoLembretes")->toPlainText(), QString());
        QTest::mouseClick(child<GradBtn>(*form, "ButtonOk"), Qt::LeftButton);
    });
    // The second showing cancels, yet the fields still hold the earlier pick. A caller must test
    // the modal result, not the fields.
    QCOMPARE(again, Form::ModalResult::Cancel);
    QCOMPARE(form->CodigoEscolhido, int(cedo));
    QCOMPARE(form->DataEscolhida, FromQDate(dia));
    QCOMPARE(form->HoraEscolhida, FromQTime(QTime(8, 0)));
}

// Even with a search result and a current row, the close box ends the showing with Cancel. The
// preset fields stay untouched.
void TestBusca::closeBoxCancels()
{
    f->alias.addReminder(kAgora.date(), QTime(15, 0), QStringLiteral("hoje"));
    presetEscolha();
    const auto result = runModal([&] {
        procurar("Radio1");
        QCOMPARE(gridRows().size(), 1);
        form->close();
    });
    QCOMPARE(result, Form::ModalResult::Cancel);
    verifyPreset();
}

// The end date is today plus 7 days, across a year end, a month end, a leap February (24 Feb 2028
// to 2 Mar) and a common one (28 Feb 2027 to 7 Mar).
void TestBusca::groupsAtFirstShowing_data()
{
    QTest::addColumn<QDate>("hoje");
    QTest::addColumn<QDate>("ate");
    QTest::newRow("30 de dezembro: 6 de janeiro do ano seguinte") << QDate(2026, 12, 30) << QDate(2027, 1, 6);
    QTest::newRow("31 de janeiro: 7 de fevereiro") << QDate(2027, 1, 31) << QDate(2027, 2, 7);
    QTest::newRow("24 de janeiro: 31 de janeiro") << QDate(2027, 1, 24) << QDate(2027, 1, 31);
    QTest::newRow("24 de fevereiro bissexto: 2 de março") << QDate(2028, 2, 24) << QDate(2028, 3, 2);
    QTest::newRow("28 de fevereiro: 7 de março") << QDate(2027, 2, 28) << QDate(2027, 3, 7);
}

// The clock is set before a new window replaces the one built in init. Its first showing then
// reads the new "today".
void TestBusca::groupsAtFirstShowing()
{
    QFETCH(QDate, hoje);
    QFETCH(QDate, ate);
    f->clock.set(QDateTime(hoje, QTime(10, 0)));
    form = std::make_unique<TformProcuraLembretes>(); // never shown before
    runModal([&] {
        // Rebuilds a date from the year, month and day spin edits of one group.
        const auto date = [&](const char *d, const char *m, const char *a) {
            return QDate(child<SpinEdit>(*form, a)->value(), child<SpinEdit>(*form, m)->value(),
                         child<SpinEdit>(*form, d)->value());
        };
        QCOMPARE(date("spinDia", "spinMes", "spinAno"), hoje);
        QCOMPARE(date("spinDia1", "spinMes1", "spinAno1"), hoje);
        QCOMPARE(date("spinDia2", "spinMes2", "spinAno2"), ate);
        // None of the three groups may be left holding a sentinel after the reset.
        for (DateTimeGroup *g : {form->grupoDia, form->grupoDe, form->grupoAte})
            QVERIFY(!g->holdsSentinel());
        form->close();
    });
}

// The first showing moves two date groups far away and selects Futuros. The second showing, with
// the clock at 31 Dec 2026, must show today and 7 Jan 2027 again, while Futuros stays selected.
void TestBusca::groupsResetAtEveryShowingModeKept()
{
    runModal([&] {
        setDate("spinDia", "spinMes", "spinAno", QDate(2030, 6, 30));
        setDate("spinDia2", "spinMes2", "spinAno2", QDate(2031, 2, 28));
        QTest::mouseClick(child<QRadioButton>(*form, "Radio3"), Qt::LeftButton);
        form->close();
    });
    f->clock.set(QDateTime(QDate(2026, 12, 31), QTime(8, 0)));
    runModal([&] {
        QCOMPARE(child<SpinEdit>(*form, "spinDia")->value(), 31);
        QCOMPARE(child<SpinEdit>(*form, "spinMes")->value(), 12);
        QCOMPARE(child<SpinEdit>(*form, "spinAno")->value(), 2026);
        QCOMPARE(child<SpinEdit>(*form, "spinDia2")->value(), 7);
        QCOMPARE(child<SpinEdit>(*form, "spinMes2")->value(), 1);
        QCOMPARE(child<SpinEdit>(*form, "spinAno2")->value(), 2027);
        QVERIFY(child<QRadioButton>(*form, "Radio3")->isChecked()); // the mode is not reset
        form->close();
    });
}

// The first search works. After the table is dropped, the next search reports exactly one message
// naming "lembretes". It leaves the grid and memo empty and the query closed, so no row of the
// earlier result can still be chosen. "&OK" then cancels.
void TestBusca::engineFailureReportedGridEmpty()
{
    f->alias.addReminder(kAgora.date(), QTime(15, 0), QStringLiteral("hoje"));
    presetEscolha();
    const auto result = runModal([&] {
        procurar("Radio1");
        QCOMPARE(gridRows().size(), 1);
        f->alias.exec(QStringLiteral("DROP TABLE lembretes"));
        procurar("Radio2");
        QCOMPARE(MessageBox::shown().size(), 1);
        QVERIFY2(MessageBox::shown().first().text.contains(QStringLiteral("lembretes"), Qt::CaseInsensitive),
                 qPrintable(MessageBox::shown().first().text));
        QVERIFY(gridRows().isEmpty());
        QCOMPARE(child<DBMemo>(*form, "DBMemoLembretes")->toPlainText(), QString());
        QVERIFY(!form->QueryBusca->isOpen());
        QTest::mouseClick(child<GradBtn>(*form, "ButtonOk"), Qt::LeftButton);
    });
    QCOMPARE(result, Form::ModalResult::Cancel);
    verifyPreset();
}

// The configured colours are set before the showing. They are read only after the window is
// active, because the memo's palette is checked as it stands after activation.
void TestBusca::memoColoursAtActivation()
{
    CorFundo = QColor(0, 128, 0);
    CorTexto = QColor(255, 255, 255);
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    DBMemo *memo = child<DBMemo>(*form, "DBMemoLembretes");
    QCOMPARE(memo->palette().color(QPalette::Base), QColor(0, 128, 0));
    QCOMPARE(memo->palette().color(QPalette::Text), QColor(255, 255, 255));
    form->close();
}

// Both columns and their headings inside the grid, from the empty first showing to a
// result long enough for the vertical scroll bar; never a horizontal one.
void TestBusca::gridShowsBothColumnsWithHeadings()
{
    const QDate dia(2026, 3, 1);
    // 30 reminders on one day, 08:00 to 08:29, are enough to bring up the vertical scroll bar.
    for (int i = 0; i < 30; ++i)
        f->alias.addReminder(dia, QTime(8, i), QStringLiteral("lembrete %1").arg(i));
    DBGrid *grid = child<DBGrid>(*form, "DBGrid");
    // Checks the visible header, the two column titles, each section lying fully inside the
    // viewport and wider than its title, and no horizontal scroll bar. when labels which moment
    // failed. A failed QVERIFY returns only from this lambda.
    auto columnsFit = [grid](const char *when) {
        QHeaderView *header = grid->horizontalHeader();
        QVERIFY2(header->isVisible(), when);
        QCOMPARE(grid->model()->columnCount(), 2);
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Data"));
        QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Hora"));
        for (int c = 0; c < 2; ++c) {
            const int left = header->sectionViewportPosition(c);
            const int width = header->sectionSize(c);
            QVERIFY2(left >= 0 && left + width <= grid->viewport()->width(), when);
            const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
            QVERIFY2(header->fontMetrics().horizontalAdvance(title) < width, when);
        }
        QVERIFY2(!grid->horizontalScrollBar()->isVisible(), when);
    };
    runModal([&] {
        // At first showing, before any search, the grid is empty.
        columnsFit("vazia");
        setDate("spinDia", "spinMes", "spinAno", dia);
        procurar("Radio1");
        QCOMPARE(grid->model()->rowCount(), 30);
        // The scroll bar's visibility can change only after layout runs, hence the retrying check.
        QTRY_VERIFY(grid->verticalScrollBar()->isVisible());
        const QModelIndex data = grid->model()->index(0, 0);
        // A date value, not just its heading, must fit inside column 0.
        QVERIFY(grid->fontMetrics().horizontalAdvance(data.data().toString()) < grid->columnWidth(0));
        columnsFit("com 30 linhas");
        form->close();
    });
}

AVISORA_TEST_MAIN(TestBusca)
#include "tst_busca.moc"
