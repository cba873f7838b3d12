// The edit and delete window: loading, write-back, deleting, searching, closing, and
// its behaviour when other windows change the reminder table meanwhile.
#include "editing/avisora_edita.h"

#include "editing/avisora_busca.h"
#include "datetime_entry/datetime_rules.h"
#include "platform/db_controls.h"
#include "platform/grad_btn.h"
#include "platform/message_box.h"
#include "platform/spin_edit.h"
#include "repetition_entry/avisora_repeticao.h"
#include "settings/avisora_configdados.h"
#include "store/avisora_dados.h"
#include "tests/support/program_fixture.h"
#include "tests/support/core/test_alias.h"
#include "tests/support/ruling.h"
#include "tests/support/test_main.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTextDocument>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace avisora;
using avisora::test::ProgramFixture;

namespace {

// The empty state shows this moment to the minute, 10:20. The seconds part shows that seconds are
// dropped.
const QDateTime kAgora(QDate(2024, 3, 15), QTime(10, 20, 30));

} // namespace

// Each test opens an edit window bound to a search window of its own. outra is a plain window used
// to take activation away and give it back. resposta is the answer every question box receives.
class TestEdita : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowAsDesigned();
    void labelsClearOfRuling();
    void emptyTableShowsNowAndDisablesButtons();
    void showsFirstReminderOfTheOrder();
    void longRowShowsCutAndStaysStored();
    void stepWritesOnceWhenSettled_data();
    void stepWritesOnceWhenSettled();
    void typingDoesNotReloadAndLeavingWrites();
    void pagingToSameTextLoadsDateAndTime();
    void navigatorPostsPendingText();
    void repetitionStoredAtOnce();
    void customRepetitionWritesTheRule();
    void customRepetitionCancelledWritesNothing();
    void reminderWithARuleShowsItsSentence();
    void excluir_data();
    void excluir();
    void procurarClosedLeavesCurrent();
    void procurarWithChoiceShowsIt();
    void procurarNotFoundSaysNothing();
    void closingWritesShownDateTime();
    void modalShowingEndsWithCancel();
    void minimisingClosesAndWritesBack();
    void activationShowsChangesOfAnotherWindow();
    void activationAfterAnotherWindowDeleted();
    void writeBackKeepsWhatAnotherWindowStored();
    void writeBackNeverBringsBackADeletedReminder();
    void pendingTextSurvivesRereading();
    void refusedPostIsCancelledAndReported();
    void keyHeldElsewhereDoesNotBlockLoading();
    void typingAfterReactivationKeepsTheCaret();
    void onlyShownIsNeverWritten_data();
    void onlyShownIsNeverWritten();
    void textIndexFollowsTheWindow();

private:
    // The edit window shown and active, on a search window of its own.
    void open();
    void reactivate();
    // Reads the date and time from the five spin edits; the window has no seconds field.
    QDateTime shown() const;
    // A deleted reminder gives a null QDateTime, so any comparison with a real date fails.
    QDateTime stored(qlonglong codigo) const;
    // A deleted reminder gives a marker text, so a failed comparison shows why.
    QString storedText(qlonglong codigo) const;
    // Adds a row straight into the store and returns its code.
    qlonglong add(const QDateTime &at, const QString &text = QStringLiteral("lembrete"), int rep = 1) const
    {
        return f->alias.addReminder(at.date(), at.time(), text, rep);
    }
    // Every update of the reminder table from now on, as the (Data, Hora) written.
    void recordWrites();
    QList<QDateTime> writes() const;
    template <typename T> T *child(const char *name) const
    {
        T *w = edita->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }

    // cleanup destroys the windows before the fixture they work against.
    std::unique_ptr<ProgramFixture> f;
    std::unique_ptr<TformEditLembretes> edita;
    std::unique_ptr<TformProcuraLembretes> busca;
    std::unique_ptr<QWidget> outra;
    bool resposta = false;
};

// Settings are read once the fixture is in place.
void TestEdita::init()
{
    f = std::make_unique<ProgramFixture>(kAgora);
    LeConfiguracoes();
    // No box ever waits for a user: questions get the answer a test chose.
    resposta = false;
    MessageBox::setAnswerHook([this](const MessageBox::Shown &) { return resposta; });
}

// The windows go first, the fixture after them, then the answer hook is removed.
void TestEdita::cleanup()
{
    outra.reset();
    busca.reset();
    edita.reset();
    f.reset();
    MessageBox::setAnswerHook({});
}

// Text typed before the window loses activation stays. Focus returns to the memo with the caret
// still at the end, since "YY" lands after "XX". The undo history is kept, and Fechar stores the
// whole text.
void TestEdita::typingAfterReactivationKeepsTheCaret()
{
    const qlonglong codigo = add(QDateTime(QDate(2024, 3, 10), QTime(8, 30)), QStringLiteral("abc"));
    open();
    edita->dbmemoLembrete->setFocus();
    QTest::keyClick(edita->dbmemoLembrete, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(edita->dbmemoLembrete, QStringLiteral("XX"));
    reactivate();
    QCOMPARE(QApplication::focusWidget(), edita->dbmemoLembrete);
    QTest::keyClicks(edita->dbmemoLembrete, QStringLiteral("YY"));
    QCOMPARE(edita->dbmemoLembrete->toPlainText(), QStringLiteral("abcXXYY"));
    QVERIFY(edita->dbmemoLembrete->document()->isUndoAvailable());
    QTest::mouseClick(edita->buttonFechar, Qt::LeftButton);
    QCOMPARE(storedText(codigo), QStringLiteral("abcXXYY"));
}

// Stored values the window can show but not hold exactly. The row names place the first two years
// before and after the range of the date fields; the third has seconds.
void TestEdita::onlyShownIsNeverWritten_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("hora");
    QTest::newRow("1998, antes dos campos") << QStringLiteral("1998-06-20") << QStringLiteral("08:30:00.000");
    QTest::newRow("2051, depois dos campos") << QStringLiteral("2051-01-02") << QStringLiteral("08:30:00.000");
    QTest::newRow("com segundos") << QStringLiteral("2024-03-10") << QStringLiteral("08:30:15.000");
}

// The row is written by SQL, bypassing the window. Then the window is opened, reactivated, and
// focus passes through the memo. Closing must leave the whole row as it was and cause no UPDATE at
// all.
void TestEdita::onlyShownIsNeverWritten()
{
    QFETCH(QString, data);
    QFETCH(QString, hora);
    const qlonglong codigo = add(QDateTime(QDate(2024, 3, 10), QTime(8, 30)), QStringLiteral("texto"), 2);
    f->alias.exec(QStringLiteral("UPDATE lembretes SET Data = ?, Hora = ? WHERE Codigo = ?"), {data, hora, codigo});
    // The full row (date, time, text, repetition) as stored, read again after closing.
    const auto linha = [&] {
        return f->alias.rows(QStringLiteral("SELECT Data, Hora, Lembrete, Repeticao FROM lembretes WHERE Codigo = ?"),
                             {codigo});
    };
    const auto antes = linha();
    // The write log starts before opening, so even a write made while loading would be recorded.
    recordWrites();
    open();
    reactivate();
    edita->dbmemoLembrete->setFocus();
    edita->spinHora->setFocus(); // through the memo and out again, typing nothing
    QTest::mouseClick(edita->buttonFechar, Qt::LeftButton);
    QCOMPARE(linha(), antes);
    QVERIFY(writes().isEmpty());
}

// Builds fresh windows each time and attaches the search window before showing. It waits for
// activation, so what the window does on activation has run before the test goes on.
void TestEdita::open()
{
    edita = std::make_unique<TformEditLembretes>();
    busca = std::make_unique<TformProcuraLembretes>();
    edita->setSearchWindow(busca.get());
    edita->show();
    QVERIFY(QTest::qWaitForWindowActive(edita.get()));
}

// "Repetição do lembrete:" and the other labels over the notebook page show no line
// of its ruling, the holiday's text among them.
void TestEdita::labelsClearOfRuling()
{
    // A reminder on 25 December, so labelHoje has text to show.
    add(QDateTime(QDate(2024, 12, 25), QTime(9, 0)));
    open();
    QVERIFY(!child<QLabel>("labelHoje")->text().isEmpty());
    // No label over the notebook page may be crossed by a ruling line.
    QCOMPARE(test::labelsStruckThrough(*edita), QStringList());
}

// Another window takes the activation and gives it back.
void TestEdita::reactivate()
{
    if (!outra)
        outra = std::make_unique<QWidget>();
    outra->show();
    outra->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(outra.get()));
    edita->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(edita.get()));
}

QDateTime TestEdita::shown() const
{
    return QDateTime(QDate(edita->spinAno->value(), edita->spinMes->value(), edita->spinDia->value()),
                     QTime(edita->spinHora->value(), edita->spinMinuto->value()));
}

QDateTime TestEdita::stored(qlonglong codigo) const
{
    const auto r = f->alias.reminder(codigo);
    return r ? QDateTime(r->data, r->hora) : QDateTime();
}

QString TestEdita::storedText(qlonglong codigo) const
{
    const auto r = f->alias.reminder(codigo);
    return r ? r->lembrete : QStringLiteral("<apagado>");
}

// Logs each UPDATE of lembretes as the new Data and Hora. Inserts and deletes leave no entry.
void TestEdita::recordWrites()
{
    f->alias.exec(QStringLiteral("CREATE TABLE gravacoes (data TEXT, hora TEXT)"));
    f->alias.exec(QStringLiteral("CREATE TRIGGER grava AFTER UPDATE ON lembretes BEGIN "
                               "INSERT INTO gravacoes VALUES (new.Data, new.Hora); END"));
}

// Entries come back in rowid order, which is the order of the updates. Hora is parsed with
// milliseconds, matching text such as "08:30:00.000".
QList<QDateTime> TestEdita::writes() const
{
    QList<QDateTime> out;
    for (const QVariantList &row : f->alias.rows(QStringLiteral("SELECT data, hora FROM gravacoes ORDER BY rowid")))
        out << QDateTime(QDate::fromString(row.at(0).toString(), Qt::ISODate),
                         QTime::fromString(row.at(1).toString(), Qt::ISODateWithMs));
    return out;
}

// Compares the designed title, size, geometry and captions. The navigator's tooltips confirm the
// button indices used throughout: 0 first, 1 prior, 2 next, 3 last.
void TestEdita::windowAsDesigned()
{
    open();
    QCOMPARE(edita->windowTitle(), QStringLiteral("Alterar / Excluir Lembretes"));
    QCOMPARE(edita->size(), QSize(429, 214));
    QCOMPARE(child<QWidget>("dbmemoLembrete")->geometry(), QRect(38, 56, 185, 123));
    QCOMPARE(child<QWidget>("spinMinuto")->geometry(), QRect(392, 88, 35, 22));
    QCOMPARE(child<QWidget>("DBLookupComboBox1")->geometry(), QRect(227, 129, 200, 21));
    QCOMPARE(child<QWidget>("labelRegra")->geometry(), QRect(227, 151, 200, 28));
    QCOMPARE(child<QWidget>("DBNavigator1")->geometry(), QRect(38, 184, 184, 23));
    QCOMPARE(child<GradBtn>("buttonExcluir")->text(), QStringLiteral("&Excluir"));
    QCOMPARE(child<GradBtn>("buttonProcurar")->text(), QStringLiteral("&Procurar"));
    QCOMPARE(child<GradBtn>("buttonFechar")->text(), QStringLiteral("&Fechar"));
    const QStringList hints{QStringLiteral("Primeiro lembrete"), QStringLiteral("Lembrete anterior"),
                            QStringLiteral("Próximo lembrete"), QStringLiteral("Último lembrete")};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(edita->DBNavigator1->button(i)->toolTip(), hints.at(i));
    // Tab goes from the year to the minute, then to the hour.
    const auto within = [](QWidget *w, QWidget *control) { return w == control || control->isAncestorOf(w); };
    edita->spinAno->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(within(QApplication::focusWidget(), edita->spinMinuto));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(within(QApplication::focusWidget(), edita->spinHora));
}

// With no reminders, the window shows now to the minute. Excluir and Procurar are disabled, Fechar
// stays enabled, and Carregado is set even though nothing was loaded.
void TestEdita::emptyTableShowsNowAndDisablesButtons()
{
    open();
    QCOMPARE(shown(), QDateTime(QDate(2024, 3, 15), QTime(10, 20)));
    QVERIFY(edita->dbmemoLembrete->toPlainText().isEmpty());
    QVERIFY(!edita->buttonExcluir->isEnabled());
    QVERIFY(!edita->buttonProcurar->isEnabled());
    QVERIFY(edita->buttonFechar->isEnabled());
    QVERIFY(edita->Carregado);
    // A step in the empty state writes nothing and reports nothing.
    edita->spinMinuto->stepUp();
    QCOMPARE(f->alias.count(), 0);
    QVERIFY(MessageBox::shown().isEmpty());
}

// The first reminder shown is the latest date; on the same day, the later time comes first (09:30
// before 07:00). The reminder stored with repetition 4 shows "Mensal". Both tables are open once
// the window is shown.
void TestEdita::showsFirstReminderOfTheOrder()
{
    add(QDateTime(QDate(2024, 1, 10), QTime(8, 0)), QStringLiteral("janeiro"));
    add(QDateTime(QDate(2024, 5, 1), QTime(9, 30)), QStringLiteral("maio"), 4);
    add(QDateTime(QDate(2023, 12, 31), QTime(23, 0)), QStringLiteral("dezembro"));
    add(QDateTime(QDate(2024, 5, 1), QTime(7, 0)), QStringLiteral("maio cedo"));
    open();
    QCOMPARE(shown(), QDateTime(QDate(2024, 5, 1), QTime(9, 30)));
    QCOMPARE(edita->dbmemoLembrete->toPlainText(), QStringLiteral("maio"));
    QCOMPARE(edita->DBLookupComboBox1->currentText(), QStringLiteral("Mensal"));
    QVERIFY(edita->buttonExcluir->isEnabled());
    QVERIFY(edita->buttonProcurar->isEnabled());
    QVERIFY(DataModule1->tableLembretes->isOpen());
    QVERIFY(DataModule1->tableLblRep->isOpen());
}

// A row far above the limit (written by another program) is shown cut, and paging over
// it writes nothing back.
void TestEdita::longRowShowsCutAndStaysStored()
{
    // A 200000-character text stored straight into the table.
    const QString longo = QString(200000, u'x');
    const qlonglong comprido = add(QDateTime(QDate(2024, 5, 1), QTime(9, 30)), longo);
    add(QDateTime(QDate(2024, 1, 10), QTime(8, 0)), QStringLiteral("janeiro"));
    open();
    // The memo holds the text cut to 1023 characters. Paging away and back loads the cut text
    // again. Closing does not write it back, so the stored row keeps all 200000 characters.
    QCOMPARE(edita->dbmemoLembrete->storedText(), QString(1023, u'x'));
    DataModule1->tableLembretes->next();
    QCOMPARE(edita->dbmemoLembrete->storedText(), QStringLiteral("janeiro"));
    DataModule1->tableLembretes->prior();
    QCOMPARE(edita->dbmemoLembrete->storedText(), QString(1023, u'x'));
    edita->close();
    QCOMPARE(storedText(comprido), longo);
}

// Each row gives a start, the spin edit to step, a direction and the expected result. Worked
// cases: 8:59 plus one minute is 9:00; 31 Dec 23:59 plus one minute is 1 Jan of the next year; 1
// Mar 2024 00:00 minus one minute is 29 Feb 23:59.
void TestEdita::stepWritesOnceWhenSettled_data()
{
    QTest::addColumn<QDateTime>("inicio");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<bool>("acima");
    QTest::addColumn<QDateTime>("esperado");

    const auto at = [](int y, int m, int d, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min)); };
    QTest::newRow("minuto 59 acima leva a hora adiante")
        << at(2024, 3, 10, 8, 59) << "spinMinuto" << true << at(2024, 3, 10, 9, 0);
    QTest::newRow("minuto acima às 23:59 de 31 de dezembro")
        << at(2024, 12, 31, 23, 59) << "spinMinuto" << true << at(2025, 1, 1, 0, 0);
    QTest::newRow("minuto abaixo às 0:00 de 1º de março")
        << at(2024, 3, 1, 0, 0) << "spinMinuto" << false << at(2024, 2, 29, 23, 59);
    QTest::newRow("hora acima à meia-noite de 31 de dezembro")
        << at(2024, 12, 31, 23, 0) << "spinHora" << true << at(2025, 1, 1, 0, 0);
    // The year step from 29 Feb 2024 lands on 28 Feb 2025, because 2025 has no 29 February.
    QTest::newRow("ano acima de 29 de fevereiro")
        << at(2024, 2, 29, 7, 15) << "spinAno" << true << at(2025, 2, 28, 7, 15);
    // Day and month changes are written at once too.
    QTest::newRow("dia acima") << at(2024, 3, 10, 8, 30) << "spinDia" << true << at(2024, 3, 11, 8, 30);
    QTest::newRow("dia abaixo de 1º de abril")
        << at(2024, 4, 1, 8, 30) << "spinDia" << false << at(2024, 3, 31, 8, 30);
    // 31 March plus one month is clamped to 30 April.
    QTest::newRow("mês acima de 31 de março")
        << at(2024, 3, 31, 8, 30) << "spinMes" << true << at(2024, 4, 30, 8, 30);
    QTest::newRow("mês acima em dezembro")
        << at(2024, 12, 5, 8, 30) << "spinMes" << true << at(2025, 1, 5, 8, 30);
}

// A single Up or Down key on the focused spin edit. The shown and stored values must agree, with
// one write and no message.
void TestEdita::stepWritesOnceWhenSettled()
{
    QFETCH(QDateTime, inicio);
    QFETCH(QString, campo);
    QFETCH(bool, acima);
    QFETCH(QDateTime, esperado);

    const qlonglong codigo = add(inicio);
    recordWrites();
    open();
    QCOMPARE(shown(), inicio);

    auto *spin = edita->findChild<SpinEdit *>(campo);
    QVERIFY(spin);
    spin->setFocus();
    QTest::keyClick(spin, acima ? Qt::Key_Up : Qt::Key_Down);

    QCOMPARE(shown(), esperado);
    QCOMPARE(stored(codigo), esperado);
    // Written once, with the settled values: never while a field showed a sentinel.
    QCOMPARE(writes(), QList<QDateTime>{esperado});
    QVERIFY(MessageBox::shown().isEmpty());
    // Back in browse state: no edit is left pending after the write.
    QCOMPARE(DataModule1->tableLembretes->state(), DataSetState::Browse);
}

void TestEdita::typingDoesNotReloadAndLeavingWrites()
{
    const qlonglong codigo = add(QDateTime(QDate(2024, 3, 10), QTime(8, 30)), QStringLiteral("antes"));
    open();
    // A day shown that is not stored yet (as before the first write-back of a step).
    edita->Carregado = false;
    edita->spinDia->stepUp();
    edita->Carregado = true;
    QCOMPARE(stored(codigo), QDateTime(QDate(2024, 3, 10), QTime(8, 30)));

    // Typing must not reload the record, which would bring back the stored day 10. Leaving the
    // memo then stores both the text and the shown date.
    edita->dbmemoLembrete->setFocus();
    QTest::keyClick(edita->dbmemoLembrete, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(edita->dbmemoLembrete, QStringLiteral(" e depois"));
    QCOMPARE(edita->dbmemoLembrete->toPlainText(), QStringLiteral("antes e depois"));
    QCOMPARE(shown(), QDateTime(QDate(2024, 3, 11), QTime(8, 30))); // not reloaded
    QCOMPARE(storedText(codigo), QStringLiteral("antes"));

    edita->spinHora->setFocus(); // leaving the memo
    QCOMPARE(storedText(codigo), QStringLiteral("antes e depois"));
    QCOMPARE(stored(codigo), QDateTime(QDate(2024, 3, 11), QTime(8, 30)));
    QCOMPARE(DataModule1->tableLembretes->state(), DataSetState::Browse);
}

// The index of the texts (what --procura searches) follows what the window stores: a
// text typed over, a reminder deleted; and it agrees with the table afterwards.
void TestEdita::textIndexFollowsTheWindow()
{
    // Full-text matches on lembretes_busca, sorted by rowid. The results are compared with
    // reminder codes, so each index rowid is a reminder's code.
    const auto achados = [this](const char *palavra) {
        QList<qlonglong> out;
        for (const QVariantList &r : f->alias.rows(QStringLiteral("select rowid from lembretes_busca where lembretes_busca "
                                                                  "match ? order by rowid"),
                                                   {QString::fromUtf8(palavra)}))
            out << r.at(0).toLongLong();
        return out;
    };
    const qlonglong primeiro = add(QDateTime(QDate(2024, 5, 1), QTime(9, 30)), QStringLiteral("Ceia de Natal"));
    const qlonglong segundo = add(QDateTime(QDate(2024, 4, 1), QTime(7, 15)), QStringLiteral("Natal na praia"));
    QCOMPARE(achados("natal"), (QList<qlonglong>{primeiro, segundo}));
    open();
    edita->dbmemoLembrete->setFocus();
    edita->dbmemoLembrete->selectAll();
    // With everything selected, the typed text replaces the old text.
    QTest::keyClicks(edita->dbmemoLembrete, QStringLiteral("Almoco de Pascoa"));
    edita->spinHora->setFocus(); // leaving the memo stores it
    QCOMPARE(storedText(primeiro), QStringLiteral("Almoco de Pascoa"));
    QCOMPARE(achados("natal"), QList<qlonglong>{segundo});
    // An upper-case, accented query finds the unaccented "Pascoa": the index ignores case and
    // accents.
    QCOMPARE(achados("PÁSCOA"), QList<qlonglong>{primeiro});

    // In the descending order, the reminder after 1 May is the 1 April one, "Natal na praia".
    QTest::mouseClick(edita->DBNavigator1->button(2), Qt::LeftButton); // next: the second
    // Confirms the question box, so Excluir really deletes.
    resposta = true;
    QTest::mouseClick(edita->buttonExcluir, Qt::LeftButton);
    QVERIFY(!f->alias.reminder(segundo));
    QCOMPARE(achados("natal"), QList<qlonglong>{});
    QCOMPARE(achados("praia"), QList<qlonglong>{});
    // SQLite FTS5's integrity-check command. With rank 1 it also compares the index against its
    // content table and reports an error if they disagree.
    f->alias.exec(QStringLiteral("insert into lembretes_busca (lembretes_busca, rank) values ('integrity-check', 1)"));
}

// Both reminders share the text "igual". Only the date and time show whether the move to the next
// one loaded the record.
void TestEdita::pagingToSameTextLoadsDateAndTime()
{
    add(QDateTime(QDate(2024, 5, 1), QTime(9, 30)), QStringLiteral("igual"));
    add(QDateTime(QDate(2024, 4, 1), QTime(7, 15)), QStringLiteral("igual"));
    add(QDateTime(QDate(2024, 2, 1), QTime(6, 5)), QStringLiteral("outro"));
    open();
    QCOMPARE(shown(), QDateTime(QDate(2024, 5, 1), QTime(9, 30)));

    QTest::mouseClick(edita->DBNavigator1->button(2), Qt::LeftButton); // next
    QCOMPARE(edita->dbmemoLembrete->toPlainText(), QStringLiteral("igual"));
    QCOMPARE(shown(), QDateTime(QDate(2024, 4, 1), QTime(7, 15)));
    QTest::mouseClick(edita->DBNavigator1->button(3), Qt::LeftButton); // last
    QCOMPARE(shown(), QDateTime(QDate(2024, 2, 1), QTime(6, 5)));
    QTest::mouseClick(edita->DBNavigator1->button(1), Qt::LeftButton); // prior
    QCOMPARE(shown(), QDateTime(QDate(2024, 4, 1), QTime(7, 15)));
    QTest::mouseClick(edita->DBNavigator1->button(0), Qt::LeftButton); // first
    QCOMPARE(shown(), QDateTime(QDate(2024, 5, 1), QTime(9, 30)));
}

// Text typed but not yet stored goes to the reminder being left, with its date unchanged. The next
// reminder then loads with its own text and time.
void TestEdita::navigatorPostsPendingText()
{
    const qlonglong a = add(QDateTime(QDate(2024, 5, 1), QTime(9, 30)), QStringLiteral("a"));
    add(QDateTime(QDate(2024, 4, 1), QTime(7, 15)), QStringLiteral("b"));
    open();
    edita->dbmemoLembrete->setFocus();
    QTest::keyClick(edita->dbmemoLembrete, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(edita->dbmemoLembrete, QStringLiteral("bc"));
    QTest::mouseClick(edita->DBNavigator1->button(2), Qt::LeftButton);
    QCOMPARE(storedText(a), QStringLiteral("abc"));
    QCOMPARE(stored(a), QDateTime(QDate(2024, 5, 1), QTime(9, 30)));
    QCOMPARE(edita->dbmemoLembrete->toPlainText(), QStringLiteral("b"));
    QCOMPARE(shown(), QDateTime(QDate(2024, 4, 1), QTime(7, 15)));
}

// Choosing an item stores it at once: "Anual" is written as 5 and "Diária" as 2. The date and time
// stay unchanged and the table returns to browse state.
void TestEdita::repetitionStoredAtOnce()
{
    const qlonglong codigo = add(QDateTime(QDate(2024, 5, 1), QTime(9, 30)), QStringLiteral("a"), 1);
    open();
    QComboBox *combo = edita->DBLookupComboBox1;
    // Alphabetical labels: Anual, Diária, Mensal, Sem repetição, Semanal; then
    // "Personalizada…".
    QCOMPARE(combo->count(), 6);
    QCOMPARE(combo->itemText(0), QStringLiteral("Anual"));
    QCOMPARE(combo->itemText(5), QStringLiteral("Personalizada…"));
    QCOMPARE(combo->currentText(), QStringLiteral("Sem repetição"));
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home); // "Anual"
    QCOMPARE(combo->currentText(), QStringLiteral("Anual"));
    QCOMPARE(f->alias.reminder(codigo)->repeticao.toInt(), 5);
    QTest::keyClick(combo, Qt::Key_Down); // "Diária"
    QCOMPARE(f->alias.reminder(codigo)->repeticao.toInt(), 2);
    QCOMPARE(DataModule1->tableLembretes->state(), DataSetState::Browse);
    QCOMPARE(stored(codigo), QDateTime(QDate(2024, 5, 1), QTime(9, 30)));
}

namespace {

// "Personalizada…" chosen from the keyboard, with steps played in the rule window.
void chooseCustom(TformEditLembretes &edita, const std::function<void(TformRepeticao &)> &steps)
{
    // Queued before the key press. It fires once the press has opened the rule window, plays the
    // steps there, and cancels the window if the steps leave it open, so the run cannot hang.
    QTimer::singleShot(0, &edita, [&edita, steps] {
        auto *regra = edita.findChild<TformRepeticao *>();
        QVERIFY(regra && regra->isVisible());
        steps(*regra);
        if (regra->isVisible()) {
            QTest::qFail("the rule window did not end", __FILE__, __LINE__);
            regra->setModalResult(Form::ModalResult::Cancel);
        }
    });
    edita.DBLookupComboBox1->setFocus();
    // End selects the last item, "Personalizada…", which opens the rule window.
    QTest::keyClick(edita.DBLookupComboBox1, Qt::Key_End);
}

} // namespace

// "Personalizada…" on a reminder of 01/05/2024 09:30, the month's last day: stored at
// once with its code, its rule and the date of its first occurrence, 31/05/2024; the
// sentence shows under the drop-down.
void TestEdita::customRepetitionWritesTheRule()
{
    // Stored with repetition 4 and an Anchor in January. The checks below show the anchor is
    // cleared once a rule is stored.
    const qlonglong codigo = add(QDateTime(QDate(2024, 5, 1), QTime(9, 30)), QStringLiteral("a"), 4);
    f->alias.exec(QStringLiteral("UPDATE lembretes SET Anchor = '2024-01-01T09:30:00' WHERE Codigo = ?"), {codigo});
    open();
    chooseCustom(*edita, [](TformRepeticao &r) {
        // 1 May 2024 is a Wednesday, so the rule window opens with a weekly rule on that day.
        QCOMPARE(r.rule(), QStringLiteral("FREQ=WEEKLY;BYDAY=WE"));
        // Unit index 2 with the "último" choice produces the monthly last-day rule asserted below.
        r.comboUnidade->setCurrentIndex(2);
        r.radioUltimo->click();
        QTest::mouseClick(r.buttonOk, Qt::LeftButton);
    });
    QCOMPARE(edita->DBLookupComboBox1->currentText(), QStringLiteral("Personalizada…"));
    QCOMPARE(child<QLabel>("labelRegra")->text(), QStringLiteral("Todo mês, no último dia"));
    // A custom rule is stored as repetition 6, with the rule text in Rule and Anchor set to NULL.
    QCOMPARE(f->alias.reminder(codigo)->repeticao.toInt(), 6);
    QCOMPARE(f->alias.scalar(QStringLiteral("SELECT Rule FROM lembretes WHERE Codigo = ?"), {codigo}).toString(),
             QStringLiteral("FREQ=MONTHLY;BYMONTHDAY=-1"));
    QVERIFY(f->alias.scalar(QStringLiteral("SELECT Anchor FROM lembretes WHERE Codigo = ?"), {codigo}).isNull());
    // The date moves to the rule's first occurrence, 31 May 2024, and the time is kept.
    QCOMPARE(stored(codigo), QDateTime(QDate(2024, 5, 31), QTime(9, 30)));
    QCOMPARE(shown(), QDateTime(QDate(2024, 5, 31), QTime(9, 30)));
    QCOMPARE(DataModule1->tableLembretes->state(), DataSetState::Browse);

    // Closed and opened again: the rule is shown back.
    edita->close();
    edita.reset();
    open();
    QCOMPARE(edita->DBLookupComboBox1->currentText(), QStringLiteral("Personalizada…"));
    QCOMPARE(child<QLabel>("labelRegra")->text(), QStringLiteral("Todo mês, no último dia"));
}

// Cancelling the rule window puts the combo back on "Mensal". It writes nothing, not even the
// repetition, and leaves Rule empty. The log starts after opening, so only the rule window's
// effects count.
void TestEdita::customRepetitionCancelledWritesNothing()
{
    const qlonglong codigo = add(QDateTime(QDate(2024, 5, 1), QTime(9, 30)), QStringLiteral("a"), 4);
    open();
    recordWrites();
    chooseCustom(*edita, [](TformRepeticao &r) {
        r.comboUnidade->setCurrentIndex(0);
        QTest::mouseClick(r.buttonCancelar, Qt::LeftButton);
    });
    QCOMPARE(edita->DBLookupComboBox1->currentText(), QStringLiteral("Mensal"));
    QCOMPARE(child<QLabel>("labelRegra")->text(), QString());
    QCOMPARE(writes(), QList<QDateTime>());
    QCOMPARE(f->alias.reminder(codigo)->repeticao.toInt(), 4);
    QVERIFY(f->alias.scalar(QStringLiteral("SELECT Rule FROM lembretes WHERE Codigo = ?"), {codigo}).isNull());
    QCOMPARE(DataModule1->tableLembretes->state(), DataSetState::Browse);
}

// Paging from a reminder with a rule of its own to one without: the sentence follows.
void TestEdita::reminderWithARuleShowsItsSentence()
{
    // 11 June 2024 is the second Tuesday of that month. The reminder with repetition 3 shows
    // "Semanal" and has no sentence.
    const qlonglong regra = add(QDateTime(QDate(2024, 6, 11), QTime(9, 30)), QStringLiteral("a"), 6);
    f->alias.exec(QStringLiteral("UPDATE lembretes SET Rule = 'FREQ=MONTHLY;BYDAY=2TU' WHERE Codigo = ?"), {regra});
    add(QDateTime(QDate(2024, 5, 1), QTime(9, 30)), QStringLiteral("b"), 3);
    open();
    QCOMPARE(edita->DBLookupComboBox1->currentText(), QStringLiteral("Personalizada…"));
    QCOMPARE(child<QLabel>("labelRegra")->text(), QStringLiteral("Todo mês, na segunda terça"));
    QTest::mouseClick(edita->DBNavigator1->button(2), Qt::LeftButton);
    QCOMPARE(edita->DBLookupComboBox1->currentText(), QStringLiteral("Semanal"));
    QCOMPARE(child<QLabel>("labelRegra")->text(), QString());
}

void TestEdita::excluir_data()
{
    QTest::addColumn<int>("rows");     // reminders, latest first: row i at 1 + i days before May
    QTest::addColumn<int>("current");  // which is current when Excluir is pressed
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("shownAfter"); // -1: the empty state

    // Answering no keeps all rows, and the same reminder stays on screen.
    QTest::newRow("não mantém o lembrete") << 3 << 1 << false << 1;
    QTest::newRow("sim no primeiro mostra o seguinte") << 3 << 0 << true << 1;
    QTest::newRow("sim no do meio mostra o seguinte") << 3 << 1 << true << 2;
    // Deleting the last of the order moves back to the one before it.
    QTest::newRow("sim no último mostra o anterior") << 3 << 2 << true << 1;
    QTest::newRow("sim no único deixa o estado vazio") << 1 << 0 << true << -1;
}

// Moves to the chosen row, answers the question with yes, and checks the box text and caption, the
// count, the deleted code and what is shown afterwards.
void TestEdita::excluir()
{
    QFETCH(int, rows);
    QFETCH(int, current);
    QFETCH(bool, yes);
    QFETCH(int, shownAfter);

    QList<qlonglong> codigos;
    QList<QDateTime> quando;
    for (int i = 0; i < rows; ++i) {
        // Row 0 is the latest, so the window's descending order matches the row indices.
        quando << QDateTime(QDate(2024, 5, 1).addDays(-i), QTime(8, i));
        codigos << add(quando.last(), QStringLiteral("lembrete %1").arg(i));
    }
    open();
    // Clicks "next" once for each step down the list.
    for (int i = 0; i < current; ++i)
        QTest::mouseClick(edita->DBNavigator1->button(2), Qt::LeftButton);
    QCOMPARE(shown(), quando.at(current));

    resposta = yes;
    QTest::mouseClick(edita->buttonExcluir, Qt::LeftButton);
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().text, QStringLiteral("Deseja realmente apagar este lembrete?"));
    QCOMPARE(MessageBox::shown().first().caption, QStringLiteral("Avisora 2.0"));
    QVERIFY(MessageBox::shown().first().question);

    QCOMPARE(f->alias.count(), yes ? rows - 1 : rows);
    QCOMPARE(f->alias.reminder(codigos.at(current)).has_value(), !yes);
    // Once the last row is gone, the window is back in the empty state: now to the minute, an
    // empty memo, disabled buttons.
    if (shownAfter < 0) {
        QCOMPARE(shown(), QDateTime(QDate(2024, 3, 15), QTime(10, 20)));
        QVERIFY(edita->dbmemoLembrete->toPlainText().isEmpty());
        QVERIFY(!edita->buttonExcluir->isEnabled());
        QVERIFY(!edita->buttonProcurar->isEnabled());
    } else {
        QCOMPARE(shown(), quando.at(shownAfter));
        QCOMPARE(edita->dbmemoLembrete->toPlainText(), QStringLiteral("lembrete %1").arg(shownAfter));
        QVERIFY(edita->buttonExcluir->isEnabled());
    }
}

// The search window is closed with its close box. The edit window keeps its current reminder and
// shows no message.
void TestEdita::procurarClosedLeavesCurrent()
{
    add(QDateTime(QDate(2024, 5, 1), QTime(9, 30)), QStringLiteral("maio"));
    add(QDateTime(QDate(2024, 4, 1), QTime(7, 15)), QStringLiteral("abril"));
    open();
    bool searchShown = false;
    QTimer::singleShot(0, busca.get(), [&] {
        searchShown = busca->isVisible();
        busca->close(); // the close box
    });
    QTest::mouseClick(edita->buttonProcurar, Qt::LeftButton);
    QVERIFY(searchShown);
    QCOMPARE(shown(), QDateTime(QDate(2024, 5, 1), QTime(9, 30)));
    QCOMPARE(edita->dbmemoLembrete->toPlainText(), QStringLiteral("maio"));
    QVERIFY(MessageBox::shown().isEmpty());
}

// At 15 Mar 2024 10:20, Futuros finds May and April; January is past. Moving the result to its
// second row picks April. The edit window then shows April and goes on from there in its own
// order, so "next" gives January.
void TestEdita::procurarWithChoiceShowsIt()
{
    add(QDateTime(QDate(2024, 5, 1), QTime(9, 30)), QStringLiteral("maio"));
    const qlonglong abril = add(QDateTime(QDate(2024, 4, 1), QTime(7, 15)), QStringLiteral("abril"));
    add(QDateTime(QDate(2024, 1, 10), QTime(8, 0)), QStringLiteral("passado"));
    open();
    QTimer::singleShot(0, busca.get(), [&] {
        busca->Radio3->setChecked(true); // "Futuros": May, then April
        QTest::mouseClick(busca->Button1, Qt::LeftButton);
        busca->QueryBusca->next();
        QTest::mouseClick(busca->ButtonOk, Qt::LeftButton);
    });
    QTest::mouseClick(edita->buttonProcurar, Qt::LeftButton);
    QCOMPARE(busca->CodigoEscolhido, int(abril));
    QCOMPARE(shown(), QDateTime(QDate(2024, 4, 1), QTime(7, 15)));
    QCOMPARE(edita->dbmemoLembrete->toPlainText(), QStringLiteral("abril"));
    // The window goes on from there.
    QTest::mouseClick(edita->DBNavigator1->button(2), Qt::LeftButton);
    QCOMPARE(edita->dbmemoLembrete->toPlainText(), QStringLiteral("passado"));
}

// The result fields hold April's date and time with May's code. No row has that key, so the window
// stays on May and says nothing.
void TestEdita::procurarNotFoundSaysNothing()
{
    const qlonglong maio = add(QDateTime(QDate(2024, 5, 1), QTime(9, 30)), QStringLiteral("maio"));
    add(QDateTime(QDate(2024, 4, 1), QTime(7, 15)), QStringLiteral("abril"));
    open();
    QTimer::singleShot(0, busca.get(), [&] {
        // The day and time of one reminder with the number of another.
        busca->DataEscolhida = EncodeDate(2024, 4, 1);
        busca->HoraEscolhida = EncodeTime(7, 15);
        busca->CodigoEscolhido = int(maio);
        busca->setModalResult(Form::ModalResult::Ok);
    });
    QTest::mouseClick(edita->buttonProcurar, Qt::LeftButton);
    QCOMPARE(shown(), QDateTime(QDate(2024, 5, 1), QTime(9, 30)));
    QCOMPARE(edita->dbmemoLembrete->toPlainText(), QStringLiteral("maio"));
    QVERIFY(MessageBox::shown().isEmpty());
}

// With Carregado cleared, the two steps are shown but not stored. Fechar stores the shown 11 Mar
// 08:29, hides the window and closes both tables.
void TestEdita::closingWritesShownDateTime()
{
    const qlonglong codigo = add(QDateTime(QDate(2024, 3, 10), QTime(8, 30)), QStringLiteral("a"));
    open();
    // A date shown that is not stored yet.
    edita->Carregado = false;
    edita->spinDia->stepUp();
    edita->spinMinuto->stepDown();
    edita->Carregado = true;
    QCOMPARE(stored(codigo), QDateTime(QDate(2024, 3, 10), QTime(8, 30)));

    QTest::mouseClick(edita->buttonFechar, Qt::LeftButton);
    QCOMPARE(stored(codigo), QDateTime(QDate(2024, 3, 11), QTime(8, 29)));
    QVERIFY(!edita->isVisible());
    QVERIFY(!DataModule1->tableLembretes->isOpen());
    QVERIFY(!DataModule1->tableLblRep->isOpen());

    // Shown again, it starts from the first reminder once more.
    edita->show();
    QVERIFY(QTest::qWaitForWindowActive(edita.get()));
    QCOMPARE(shown(), QDateTime(QDate(2024, 3, 11), QTime(8, 29)));
}

// Shown modally without an earlier show. The queued steps run inside the modal loop. The first
// reminder loads, the hour step is stored at once, and Fechar ends the showing with Cancel.
void TestEdita::modalShowingEndsWithCancel()
{
    const qlonglong codigo = add(QDateTime(QDate(2024, 3, 10), QTime(8, 30)), QStringLiteral("a"));
    edita = std::make_unique<TformEditLembretes>();
    busca = std::make_unique<TformProcuraLembretes>();
    edita->setSearchWindow(busca.get());
    QDateTime seen;
    QTimer::singleShot(0, edita.get(), [&] {
        seen = shown();
        edita->spinHora->stepUp();
        QTest::mouseClick(edita->buttonFechar, Qt::LeftButton);
    });
    QCOMPARE(edita->showModal(), Form::ModalResult::Cancel);
    QCOMPARE(seen, QDateTime(QDate(2024, 3, 10), QTime(8, 30)));
    QCOMPARE(stored(codigo), QDateTime(QDate(2024, 3, 10), QTime(9, 30)));
    QVERIFY(!edita->isVisible());
    QVERIFY(!DataModule1->tableLembretes->isOpen());
}

// Minimising the window minimises the application, hides the window instead of leaving it
// minimised, and stores the month that was shown but not yet written. The scope guard restores the
// application for the tests that follow.
void TestEdita::minimisingClosesAndWritesBack()
{
    const qlonglong codigo = add(QDateTime(QDate(2024, 3, 10), QTime(8, 30)), QStringLiteral("a"));
    open();
    edita->Carregado = false;
    edita->spinMes->stepUp();
    edita->Carregado = true;
    edita->systemMinimize();
    const auto restore = qScopeGuard([] { Application::instance()->restore(); });
    QVERIFY(Application::instance()->isMinimized());
    QVERIFY(!edita->isVisible());
    QVERIFY(!(edita->windowState() & Qt::WindowMinimized));
    QCOMPARE(stored(codigo), QDateTime(QDate(2024, 4, 10), QTime(8, 30)));
    QVERIFY(!DataModule1->tableLembretes->isOpen());
}

// Another cursor changes the text, the repetition and Exibindo and is closed. On the next
// activation the window shows the new text and "Anual", with the same date.
void TestEdita::activationShowsChangesOfAnotherWindow()
{
    const qlonglong codigo = add(QDateTime(QDate(2024, 5, 1), QTime(9, 30)), QStringLiteral("antes"));
    open();
    {
        // As a reminder window does: a cursor of its own, one change, closed again.
        auto cursor = TDataModule1::newLembretesCursor();
        cursor->open();
        // The key is date, time, then code, as the window's own lookups use.
        QVERIFY(cursor->findKey({EncodeDate(2024, 5, 1), EncodeTime(9, 30), codigo}));
        cursor->edit();
        cursor->setAsString(QStringLiteral("Lembrete"), QStringLiteral("mudado lá"));
        cursor->setAsInteger(QStringLiteral("Repeticao"), 5);
        cursor->setAsBoolean(QStringLiteral("Exibindo"), true);
        cursor->post();
        cursor->close();
    }
    reactivate();
    QCOMPARE(edita->dbmemoLembrete->toPlainText(), QStringLiteral("mudado lá"));
    QCOMPARE(edita->DBLookupComboBox1->currentText(), QStringLiteral("Anual"));
    QCOMPARE(shown(), QDateTime(QDate(2024, 5, 1), QTime(9, 30)));
}

// After an outside delete, activation moves to the remaining reminder and never recreates the
// deleted one. Once every row is gone, it falls back to the empty state.
void TestEdita::activationAfterAnotherWindowDeleted()
{
    const qlonglong maio = add(QDateTime(QDate(2024, 5, 1), QTime(9, 30)), QStringLiteral("maio"));
    add(QDateTime(QDate(2024, 4, 1), QTime(7, 15)), QStringLiteral("abril"));
    open();
    f->alias.exec(QStringLiteral("DELETE FROM lembretes WHERE Codigo = ?"), {maio});
    reactivate();
    QCOMPARE(edita->dbmemoLembrete->toPlainText(), QStringLiteral("abril"));
    QCOMPARE(shown(), QDateTime(QDate(2024, 4, 1), QTime(7, 15)));
    QCOMPARE(f->alias.count(), 1);

    f->alias.exec(QStringLiteral("DELETE FROM lembretes"));
    reactivate();
    QVERIFY(edita->dbmemoLembrete->toPlainText().isEmpty());
    QVERIFY(!edita->buttonExcluir->isEnabled());
    QCOMPARE(shown(), QDateTime(QDate(2024, 3, 15), QTime(10, 20)));
}

// The minute step writes only the date and time. The text, Exibindo and repetition stored
// meanwhile by another writer survive, and the memo then shows that text.
void TestEdita::writeBackKeepsWhatAnotherWindowStored()
{
    const qlonglong codigo = add(QDateTime(QDate(2024, 5, 1), QTime(9, 30)), QStringLiteral("antes"));
    open();
    // Marked as shown and its text changed while this window stays active.
    f->alias.exec(QStringLiteral("UPDATE lembretes SET Lembrete = 'de lá', Exibindo = 1, Repeticao = 3 "
                               "WHERE Codigo = ?"),
                {codigo});
    edita->spinMinuto->stepUp();
    const auto r = f->alias.reminder(codigo);
    QVERIFY(r);
    QCOMPARE(QDateTime(r->data, r->hora), QDateTime(QDate(2024, 5, 1), QTime(9, 31)));
    QCOMPARE(r->lembrete, QStringLiteral("de lá"));
    QCOMPARE(r->exibindo.toInt(), 1);
    QCOMPARE(r->repeticao.toInt(), 3);
    QCOMPARE(edita->dbmemoLembrete->toPlainText(), QStringLiteral("de lá"));
}

// The current reminder vanished before the step. The step neither re-inserts it nor applies itself
// to the reminder that becomes current, and it shows no message.
void TestEdita::writeBackNeverBringsBackADeletedReminder()
{
    const qlonglong maio = add(QDateTime(QDate(2024, 5, 1), QTime(9, 30)), QStringLiteral("maio"));
    const qlonglong abril = add(QDateTime(QDate(2024, 4, 1), QTime(7, 15)), QStringLiteral("abril"));
    open();
    f->alias.exec(QStringLiteral("DELETE FROM lembretes WHERE Codigo = ?"), {maio});
    edita->spinMinuto->stepUp();
    QCOMPARE(f->alias.count(), 1);
    QVERIFY(!f->alias.reminder(maio));
    // The reminder now current shows, untouched.
    QCOMPARE(stored(abril), QDateTime(QDate(2024, 4, 1), QTime(7, 15)));
    QCOMPARE(shown(), QDateTime(QDate(2024, 4, 1), QTime(7, 15)));
    QCOMPARE(edita->dbmemoLembrete->toPlainText(), QStringLiteral("abril"));
    QVERIFY(MessageBox::shown().isEmpty());

    // Moved to another day by another window: not written back over the move.
    f->alias.exec(QStringLiteral("UPDATE lembretes SET Data = '2024-06-01' WHERE Codigo = ?"), {abril});
    // The step must not overwrite the day another window stored: 1 June stays.
    edita->spinHora->stepUp();
    QCOMPARE(stored(abril), QDateTime(QDate(2024, 6, 1), QTime(7, 15)));
    QCOMPARE(f->alias.count(), 1);
}

// Typed text not yet stored survives the reread on activation, while the repetition changed
// elsewhere (4, "Mensal") is picked up. Leaving the memo then stores the text and keeps the other
// window's Exibindo and repetition.
void TestEdita::pendingTextSurvivesRereading()
{
    const qlonglong codigo = add(QDateTime(QDate(2024, 5, 1), QTime(9, 30)), QStringLiteral("texto"));
    open();
    edita->dbmemoLembrete->setFocus();
    QTest::keyClick(edita->dbmemoLembrete, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(edita->dbmemoLembrete, QStringLiteral(" novo"));
    // Meanwhile a reminder window marks it as shown and changes its repetition.
    f->alias.exec(QStringLiteral("UPDATE lembretes SET Exibindo = 1, Repeticao = 4 WHERE Codigo = ?"), {codigo});
    reactivate();
    QCOMPARE(edita->dbmemoLembrete->toPlainText(), QStringLiteral("texto novo"));
    QCOMPARE(edita->DBLookupComboBox1->currentText(), QStringLiteral("Mensal"));

    edita->dbmemoLembrete->setFocus();
    edita->spinHora->setFocus(); // leaving the memo writes
    const auto r = f->alias.reminder(codigo);
    QCOMPARE(r->lembrete, QStringLiteral("texto novo"));
    QCOMPARE(r->repeticao.toInt(), 4);
    QCOMPARE(r->exibindo.toInt(), 1);
    QCOMPARE(DataModule1->tableLembretes->state(), DataSetState::Browse);
}

void TestEdita::refusedPostIsCancelledAndReported()
{
    const qlonglong codigo = add(QDateTime(QDate(2024, 5, 1), QTime(9, 30)), QStringLiteral("a"));
    // Makes every UPDATE of lembretes fail with a known message.
    f->alias.exec(QStringLiteral("CREATE TRIGGER recusa BEFORE UPDATE ON lembretes BEGIN "
                               "SELECT RAISE(ABORT, 'gravação recusada no teste'); END"));
    open();
    edita->spinMinuto->stepUp();

    // Exactly one box, not a question, carrying the engine's message. The stored row keeps 09:30.
    QCOMPARE(MessageBox::shown().size(), 1);
    QVERIFY2(MessageBox::shown().first().text.contains(QStringLiteral("gravação recusada no teste")),
             qPrintable(MessageBox::shown().first().text));
    QVERIFY(!MessageBox::shown().first().question);
    QCOMPARE(stored(codigo), QDateTime(QDate(2024, 5, 1), QTime(9, 30)));
    // Nothing stays half-edited: the window shows the reminder as stored.
    QCOMPARE(DataModule1->tableLembretes->state(), DataSetState::Browse);
    QCOMPARE(shown(), QDateTime(QDate(2024, 5, 1), QTime(9, 30)));

    // Still usable: once the engine takes changes again, the next step is written.
    f->alias.exec(QStringLiteral("DROP TRIGGER recusa"));
    // Starts from the reverted 09:30, so one step stores 09:31, with no new message.
    edita->spinMinuto->stepUp();
    QCOMPARE(stored(codigo), QDateTime(QDate(2024, 5, 1), QTime(9, 31)));
    QCOMPARE(MessageBox::shown().size(), 1);
}

// A Shift press that is never released here sets Digitando. Reactivation clears it, so navigation
// loads the next record instead of waiting for typing to end.
void TestEdita::keyHeldElsewhereDoesNotBlockLoading()
{
    add(QDateTime(QDate(2024, 5, 1), QTime(9, 30)), QStringLiteral("maio"));
    add(QDateTime(QDate(2024, 4, 1), QTime(7, 15)), QStringLiteral("abril"));
    open();
    edita->dbmemoLembrete->setFocus();
    QTest::keyPress(edita->dbmemoLembrete, Qt::Key_Shift); // held; released in another window
    QVERIFY(edita->Digitando);
    reactivate();
    QVERIFY(!edita->Digitando);
    QTest::mouseClick(edita->DBNavigator1->button(2), Qt::LeftButton);
    QCOMPARE(shown(), QDateTime(QDate(2024, 4, 1), QTime(7, 15)));
}

AVISORA_TEST_MAIN(TestEdita)
#include "tst_edita.moc"
