// The reminder window: its look, the show step, OK, Excluir, the close step and the
// failures, against a temporary alias with the real window offscreen.
#include "exibe_fixture.h"
#include "alerting/passo_lembrete.h"
#include "tests/support/ruling.h"

#include "datetime_entry/datetime_rules.h"
#include "platform/db_controls.h"
#include "platform/spin_edit.h"
#include "repetition_entry/avisora_repeticao.h"
#include "settings/avisora_configdados.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QScreen>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>

#include <functional>

using namespace avisora;
using namespace avisora::test;

namespace {

// The date part of the fixture's fake clock, 10 March 2025. Rows are dated relative to it, so an
// expected stored date such as kHoje.addDays(-1) is always 9 March 2025, whatever day the tests
// run.
const QDate kHoje = agoraDoTeste().date();
// Below -1 on purpose: -1 is a real drop-down index meaning "no item" (mostraRepeticao expects it
// for codes 0 and 7), so a data row can ask for -1 without it being taken as "leave it alone".
constexpr int kManter = -2; // leave the drop-down as the window selected it

// Reads the five date-time spin boxes as they stand, through out-parameters, so a test can compare
// them as one list of day, month, year, hour and minute.
void valoresDosCampos(TformExibeLembretes *w, int &dia, int &mes, int &ano, int &hora, int &minuto)
{
    dia = w->spinDia->value();
    mes = w->spinMes->value();
    ano = w->spinAno->value();
    hora = w->spinHora->value();
    minuto = w->spinMinuto->value();
}

} // namespace

// One QTest object for the reminder window. Every test function, and every data row of a
// data-driven one, runs between init and cleanup, so each gets a fresh fixture.
class TestExibe : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void janela();
    void rotulosSemPauta();
    void geometria_data();
    void geometria();
    void ordemDeTabulacao();
    void cores();

    void mostra31DeJaneiro();
    void mostraRepeticao_data();
    void mostraRepeticao();
    void anoForaDoIntervalo_data();
    void anoForaDoIntervalo();

    void ok_data();
    void ok();
    void excluir_data();
    void excluir();
    void excluirSegueARegra_data();
    void excluirSegueARegra();
    void excluirRespondidoNao();
    void regraPropriaMostrada();
    void personalizadaGravaARegra();
    void personalizadaCanceladaVoltaAoItem();
    void excluirPelaRegraEscolhida();
    void caixaDeFechar();

    void apagadoEmOutroLugar_data();
    void apagadoEmOutroLugar();
    void dataMudadaEmOutroLugar();
    void falhaAoMarcar();
    void marcaQueNaoSeLimpouFicaPendente();
    void gravacaoRecusada_data();
    void gravacaoRecusada();
    void arquivoMovidoOuSubstituido_data();
    void arquivoMovidoOuSubstituido();
    void naoMexeNaTabelaDaJanelaDeEdicao();
    void memoOcultoNaoSegueOsPassos();

    void minimizar();
    void minimizarJaMinimizado();
    void semPaiTransitorio();
    void minimizarPelaBarraSemEventoDeEstado();

private:
    std::unique_ptr<ExibeFixture> f;
};

// A new fixture per test and per data row: a fresh alias, the fake clock back at 10 March 2025
// 10:00, a new main form, and every box answered Yes unless the test installs its own hook.
void TestExibe::init()
{
    f = std::make_unique<ExibeFixture>();
}

// The fixture's destructor deletes the main form, and with it any reminder window it still owns,
// then flushes deferred deletes. A window that a failed test left open does not survive into the
// next test.
void TestExibe::cleanup()
{
    f.reset();
}

// The labels over the notebook page, the holiday's text among them, show no line of
// its ruling.
void TestExibe::rotulosSemPauta()
{
    // 31 January 2025 is the day linhasDoTeste gives a commemoration, so labelHoje has a text. The
    // empty-text check below keeps the ruling check from passing on an empty label.
    const qlonglong c = f->alias.addReminder(QDate(2025, 1, 31), QTime(9, 0), QStringLiteral("texto"), 1);
    QPointer<TformExibeLembretes> w = f->janela(c);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(!w->findChild<QLabel *>(QStringLiteral("labelHoje"))->text().isEmpty());
    // An empty list means no label is crossed by a line of the notebook's ruling.
    QCOMPARE(test::labelsStruckThrough(*w), QStringList());
}

void TestExibe::janela()
{
    // Code 1 ("Sem repetição") and today's date; the checks below are on the window's shape, its
    // labels and its controls, not on what it stores.
    const qlonglong c = f->alias.addReminder(kHoje, QTime(9, 0), QStringLiteral("texto"), 1);
    QPointer<TformExibeLembretes> w = f->janela(c);
    QVERIFY(QTest::qWaitForWindowExposed(w));

    QCOMPARE(w->windowTitle(), QStringLiteral("Lembrete"));
    // The same 430 x 213 rectangle that geometria expects for Image1, so the background picture
    // covers the whole client area.
    QCOMPARE(w->size(), QSize(430, 213));
    // Equal minimum and maximum sizes stand for a fixed border: the user cannot resize the window.
    QCOMPARE(w->minimumSize(), w->maximumSize()); // fixed border
    const Qt::WindowFlags flags = w->windowFlags();
    QVERIFY(flags & Qt::WindowStaysOnTopHint);
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!w->isModal());
    // Owned by the main form, so deleting the main form in the fixture's destructor also frees any
    // reminder window still open.
    QCOMPARE(w->parentWidget(), f->principal.data());

    // Centred on the screen when first shown.
    const QPoint centro = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Up to 2 pixels of slack, since halving the odd height of 213 and the frame's size can round
    // either way.
    QVERIFY((w->frameGeometry().center() - centro).manhattanLength() <= 2);

    QCOMPARE(w->Label1->text(), QStringLiteral("Transferir para:"));
    QCOMPARE(w->Label1->font().pixelSize(), 17);
    QVERIFY(w->Label1->font().bold());
    const QStringList rotulos = {w->Label2->text(), w->Label3->text(), w->Label4->text(),
                                 w->Label5->text(), w->Label6->text(), w->Label7->text()};
    QCOMPARE(rotulos, (QStringList{"Dia", "Mês", "Ano", "Hora", "Minuto", "Repetição"}));
    // Labels paint no background of their own, so Image1, which lies under the whole window, shows
    // through them.
    for (QLabel *l : w->findChildren<QLabel *>())
        QVERIFY2(!l->autoFillBackground(), qPrintable(l->objectName()));
    QVERIFY(w->labelHoje->wordWrap());
    QVERIFY(w->labelHoje->alignment() & Qt::AlignHCenter);

    // The visible memo takes at most 1023 characters and wraps at the widget's width. The hidden
    // DBMemoLembrete does not wrap, so wrapping on screen never adds line breaks to the stored
    // text.
    QCOMPARE(w->memoLembrete->maxLength(), 1023);
    QCOMPARE(w->memoLembrete->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(w->memoLembrete->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(!w->memoLembrete->isReadOnly());

    // The data-bound memo stays hidden; it is tied to the field "Lembrete" while the user edits
    // memoLembrete.
    QVERIFY(!w->DBMemoLembrete->isVisible());
    QCOMPARE(w->DBMemoLembrete->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(w->DBMemoLembrete->dataField(), QStringLiteral("Lembrete"));

    QCOMPARE(w->comboRepeticao->isEditable(), false);
    QStringList itens;
    for (int i = 0; i < w->comboRepeticao->count(); ++i)
        itens << w->comboRepeticao->itemText(i);
    // Item n sits at index n-1 for stored codes 1 to 6: index 0 is code 1, index 5 is code 6.
    // mostraRepeticao checks the same mapping from the other side.
    QCOMPARE(itens, (QStringList{"Sem repetição", "Diária", "Semanal", "Mensal", "Anual", "Personalizada…"}));
    QCOMPARE(w->labelRegra->text(), QString()); // no rule of its own

    QCOMPARE(w->GradBtn2->text(), QStringLiteral("&OK"));
    QCOMPARE(w->GradBtn3->text(), QStringLiteral("&Excluir"));

    // Nothing typed reaches the date-time fields.
    w->spinDia->setFocus();
    // Typing "7x" into the day field leaves its value at the reminder's day, 10, so keystrokes
    // never change a date field.
    QTest::keyClicks(w->spinDia, QStringLiteral("7x"));
    QCOMPARE(w->spinDia->value(), kHoje.day());
}

void TestExibe::geometria_data()
{
    // controle is the objectName the window gives the widget; lugar is its expected rectangle
    // relative to the window.
    QTest::addColumn<QString>("controle");
    QTest::addColumn<QRect>("lugar");

    // Image1 covers the whole window at 430 x 213, the size janela checks. The controls are placed
    // over it.
    QTest::newRow("Image1") << "Image1" << QRect(0, 0, 430, 213);
    QTest::newRow("Label1") << "Label1" << QRect(226, 56, 123, 19);
    QTest::newRow("labelHoje") << "labelHoje" << QRect(190, 2, 232, 53);
    QTest::newRow("memoLembrete") << "memoLembrete" << QRect(37, 58, 184, 126);
    QTest::newRow("spinDia") << "spinDia" << QRect(226, 92, 35, 22);
    QTest::newRow("spinMes") << "spinMes" << QRect(263, 92, 35, 22);
    QTest::newRow("spinAno") << "spinAno" << QRect(299, 92, 53, 22);
    QTest::newRow("spinHora") << "spinHora" << QRect(354, 92, 35, 22);
    QTest::newRow("spinMinuto") << "spinMinuto" << QRect(391, 92, 35, 22);
    QTest::newRow("comboRepeticao") << "comboRepeticao" << QRect(226, 134, 198, 21);
    QTest::newRow("labelRegra") << "labelRegra" << QRect(226, 157, 198, 28);
    QTest::newRow("DBMemoLembrete") << "DBMemoLembrete" << QRect(4, 78, 185, 89);
    QTest::newRow("GradBtn2") << "GradBtn2" << QRect(354, 186, 69, 23);
    QTest::newRow("GradBtn3") << "GradBtn3" << QRect(283, 186, 69, 23);
    // Labels take the size of their text; only the place is fixed.
    QTest::newRow("Label2") << "Label2" << QRect(226, 78, 0, 0);
    QTest::newRow("Label3") << "Label3" << QRect(263, 78, 0, 0);
    QTest::newRow("Label4") << "Label4" << QRect(300, 78, 0, 0);
    QTest::newRow("Label5") << "Label5" << QRect(354, 78, 0, 0);
    QTest::newRow("Label6") << "Label6" << QRect(391, 78, 0, 0);
    QTest::newRow("Label7") << "Label7" << QRect(226, 120, 0, 0);
}

void TestExibe::geometria()
{
    QFETCH(QString, controle);
    QFETCH(QRect, lugar);
    // Neither the text nor the repetition code matters here, only where the controls are laid out.
    const qlonglong c = f->alias.addReminder(kHoje, QTime(9, 0));
    // Not shown: the controls' geometry comes from the window's construction, so showing it and
    // the window manager's placement play no part in these positions.
    TformExibeLembretes *w = f->janela(c, false);
    auto *widget = w->findChild<QWidget *>(controle);
    QVERIFY(widget);
    // Every control checked is a direct child of the window, so its geometry is in window
    // coordinates.
    QCOMPARE(widget->parentWidget(), w);
    if (lugar.width() > 0)
        QCOMPARE(widget->geometry(), lugar);
    else
        QCOMPARE(widget->pos(), lugar.topLeft());
    // Closing runs the window's close step. The unshown window is not left for the fixture's
    // destructor to free.
    w->close();
}

void TestExibe::ordemDeTabulacao()
{
    // Code 2 ("Diária") so the drop-down has a current item when Tab passes through it.
    const qlonglong c = f->alias.addReminder(kHoje, QTime(9, 0), QStringLiteral("texto"), 2);
    TformExibeLembretes *w = f->janela(c);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    // QTRY because the focus reaches the memo only after the activation events are processed.
    QTRY_VERIFY(w->memoLembrete->hasFocus()); // the first control has the focus

    // The expected cycle after the memo: the five date-time fields left to right, the drop-down,
    // "&Excluir" (GradBtn3) before "&OK" (GradBtn2), then back to the memo.
    const QList<QWidget *> ordem = {w->spinDia, w->spinMes, w->spinAno, w->spinHora, w->spinMinuto,
                                    w->comboRepeticao, w->GradBtn3, w->GradBtn2, w->memoLembrete};
    for (QWidget *esperado : ordem) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focado = QApplication::focusWidget();
        QVERIFY(focado);
        // A descendant is accepted as well, since a composite control such as a spin box can pass
        // the focus to an inner editor of its own.
        QVERIFY2(focado == esperado || esperado->isAncestorOf(focado),
                 qPrintable(QStringLiteral("%1 instead of %2").arg(focado->objectName(), esperado->objectName())));
    }
    // Tab moved on from the memo: it typed no tab character.
    QCOMPARE(w->memoLembrete->toPlainText(), QStringLiteral("texto"));
}

void TestExibe::cores()
{
    // CorFundo and CorTexto are globals the window reads. They are set before it is created, and
    // the memo's Base and Text roles are expected to follow them.
    CorFundo = QColor(255, 255, 0);
    CorTexto = QColor(0, 0, 128);
    const qlonglong c = f->alias.addReminder(kHoje, QTime(9, 0), QStringLiteral("texto"));
    TformExibeLembretes *w = f->janela(c);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    // QTRY because the colours are applied on activation, which arrives asynchronously after
    // activateWindow.
    QTRY_COMPARE(w->memoLembrete->palette().color(QPalette::Base), CorFundo);
    QCOMPARE(w->memoLembrete->palette().color(QPalette::Text), CorTexto);

    // New colours take effect at the next activation.
    f->principal->show();
    f->principal->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f->principal));
    CorFundo = QColor(0, 128, 0);
    CorTexto = QColor(255, 255, 255);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTRY_COMPARE(w->memoLembrete->palette().color(QPalette::Base), CorFundo);
    QCOMPARE(w->memoLembrete->palette().color(QPalette::Text), CorTexto);
}

void TestExibe::mostra31DeJaneiro()
{
    // 31 January 2025 at 14:05, code 4 ("Mensal"), with a CRLF text. The day has the commemoration
    // from linhasDoTeste, and the month end is easy to spot in the fields.
    const qlonglong c = f->alias.addReminder(QDate(2025, 1, 31), QTime(14, 5),
                                             QStringLiteral("linha 1\r\nlinha 2"), 4);
    // Before the show step the row is not marked; after it (see below) Exibindo is set while the
    // window is on screen.
    QVERIFY(!f->exibindo(c));
    TformExibeLembretes *w = f->janela(c);
    int dia, mes, ano, hora, minuto;
    valoresDosCampos(w, dia, mes, ano, hora, minuto);
    QCOMPARE(QList<int>({dia, mes, ano, hora, minuto}), QList<int>({31, 1, 2025, 14, 5}));
    // The date-time group holds the reminder's real value, not its sentinel.
    QVERIFY(!w->grupo->holdsSentinel());
    QVERIFY(w->labelHoje->isVisibleTo(w));
    QVERIFY2(w->labelHoje->text().contains(QStringLiteral("Dia do teste")), qPrintable(w->labelHoje->text()));
    // The stored "\r\n" is shown as "\n" in the memo. The ok test checks that the reverse
    // conversion happens on "&OK".
    QCOMPARE(w->memoLembrete->toPlainText(), QStringLiteral("linha 1\nlinha 2"));
    QVERIFY(f->exibindo(c)); // marked while shown
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestExibe::mostraRepeticao_data()
{
    QTest::addColumn<int>("codigo");
    QTest::addColumn<int>("item");
    // Each row pairs a stored code with the drop-down index the show step selects: codes 1 to 6 go
    // to indexes 0 to 5, and codes 0 and 7 select nothing (-1).
    QTest::newRow("1 Sem repetição") << 1 << 0;
    QTest::newRow("2 Diária") << 2 << 1;
    QTest::newRow("3 Semanal") << 3 << 2;
    QTest::newRow("4 Mensal") << 4 << 3;
    QTest::newRow("5 Anual") << 5 << 4;
    QTest::newRow("0: nenhum item") << 0 << -1;
    QTest::newRow("6 Personalizada…") << 6 << 5;
    QTest::newRow("7: nenhum item") << 7 << -1;
}

void TestExibe::mostraRepeticao()
{
    QFETCH(int, codigo);
    QFETCH(int, item);
    const qlonglong c = f->alias.addReminder(kHoje, QTime(9, 0), {}, codigo);
    TformExibeLembretes *w = f->janela(c, false);
    // The drop-down is only set by the show step: after construction and filling it still has no
    // item.
    QCOMPARE(w->comboRepeticao->currentIndex(), -1); // nothing before the show
    w->show();
    QCOMPARE(w->comboRepeticao->currentIndex(), item);
}

void TestExibe::anoForaDoIntervalo_data()
{
    QTest::addColumn<QDate>("guardada");
    QTest::addColumn<QDate>("mostrada");
    // Years outside the fields' range are pulled to the nearest end: 1998 is shown as 1999 and
    // 2051 as 2050, with the day and month kept.
    QTest::newRow("1998") << QDate(1998, 6, 15) << QDate(1999, 6, 15);
    QTest::newRow("2051") << QDate(2051, 6, 15) << QDate(2050, 6, 15);
}

void TestExibe::anoForaDoIntervalo()
{
    QFETCH(QDate, guardada);
    QFETCH(QDate, mostrada);
    const qlonglong c = f->alias.addReminder(guardada, QTime(8, 0), QStringLiteral("velho"), 1);
    TformExibeLembretes *w = f->janela(c);
    QCOMPARE(w->spinAno->value(), mostrada.year());
    QCOMPARE(w->spinMes->value(), mostrada.month());
    QCOMPARE(w->spinDia->value(), mostrada.day());
    QVERIFY(f->exibindo(c));

    // A QPointer taken before the click, so liberada can see the window freed after "&OK".
    QPointer<TformExibeLembretes> p(w);
    QTest::mouseClick(w->GradBtn2, Qt::LeftButton);
    QVERIFY(liberada(p));
    const Reminder r = *f->alias.reminder(c);
    // "&OK" stores what the fields show, so the clamped year is written back: 15/06/1998 becomes
    // 15/06/1999.
    QCOMPARE(r.data, mostrada);
    QCOMPARE(r.hora, QTime(8, 0));
    QVERIFY(!r.exibindo.toBool());
}

void TestExibe::ok_data()
{
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QString>("texto");
    // The columns from novaData to novoTexto are what the test changes before "&OK"; the last
    // three are what the row must hold afterwards.
    QTest::addColumn<QDateTime>("novaData"); // invalid: fields left alone
    QTest::addColumn<int>("item");           // kManter: as shown
    QTest::addColumn<QString>("novoTexto");  // null: memo left alone
    QTest::addColumn<QDateTime>("gravada");
    QTest::addColumn<int>("repeticao");
    QTest::addColumn<QString>("textoGravado");

    // Long enough to wrap several times in the 184-pixel memo. The stored text must still contain
    // only the CRLF breaks that were typed.
    const QString longa = QStringLiteral("uma linha longa o bastante para a memo a quebrar na tela "
                                         "várias vezes sem que o texto guardado ganhe quebras");
    const QString texto = QStringLiteral("primeira\r\n") + longa + QStringLiteral("\r\núltima");
    // Nothing touched: "&OK" writes back the same date, code and CRLF text it loaded.
    QTest::newRow("nada mudado") << 2 << texto << QDateTime() << kManter << QString()
                                 << QDateTime(kHoje.addDays(-1), QTime(9, 30)) << 2 << texto;
    // Index 3 ("Mensal") is stored as code 4, one more than the index. The memo's "\n" is stored
    // as "\r\n".
    QTest::newRow("nova data, texto e Mensal")
        << 1 << texto << QDateTime(QDate(2025, 4, 2), QTime(7, 45)) << 3
        << QStringLiteral("novo texto\nem duas linhas")
        << QDateTime(QDate(2025, 4, 2), QTime(7, 45)) << 4 << QStringLiteral("novo texto\r\nem duas linhas");
    // Code 9 shows no item (index -1), and "&OK" then stores 0, the same one-more rule applied to
    // -1.
    QTest::newRow("código fora de 1 a 5: grava 0")
        << 9 << QStringLiteral("x") << QDateTime() << kManter << QString()
        << QDateTime(kHoje.addDays(-1), QTime(9, 30)) << 0 << QStringLiteral("x");
    // An empty memo is stored as an empty text.
    QTest::newRow("texto apagado") << 1 << QStringLiteral("x") << QDateTime() << kManter << QStringLiteral("")
                                   << QDateTime(kHoje.addDays(-1), QTime(9, 30)) << 1 << QString();
}

void TestExibe::ok()
{
    QFETCH(int, codigo);
    QFETCH(QString, texto);
    QFETCH(QDateTime, novaData);
    QFETCH(int, item);
    QFETCH(QString, novoTexto);
    QFETCH(QDateTime, gravada);
    QFETCH(int, repeticao);
    QFETCH(QString, textoGravado);

    const qlonglong c = f->alias.addReminder(kHoje.addDays(-1), QTime(9, 30), texto, codigo);
    // A second row with the same date and time. It checks that "&OK" and the close step find their
    // row by Codigo as well, leaving the other row's text and date unchanged.
    const qlonglong outro = f->alias.addReminder(kHoje.addDays(-1), QTime(9, 30), QStringLiteral("outro"), 1);
    QPointer<TformExibeLembretes> w = f->janela(c);
    // The new date goes through the date-time group, which sets the five spin boxes at once.
    if (novaData.isValid())
        w->grupo->setDateTime(FromQDateTime(novaData));
    if (item != kManter)
        w->comboRepeticao->setCurrentIndex(item);
    if (!novoTexto.isNull())
        w->memoLembrete->setPlainText(novoTexto);

    QTest::mouseClick(w->GradBtn2, Qt::LeftButton);
    // "&OK" closes the window and frees it (deleteLater), and shows no box when the store
    // succeeds.
    QVERIFY(liberada(w));
    QVERIFY(MessageBox::shown().isEmpty());

    const Reminder r = *f->alias.reminder(c);
    QCOMPARE(QDateTime(r.data, r.hora), gravada);
    QCOMPARE(r.repeticao.toInt(), repeticao);
    QCOMPARE(r.lembrete, textoGravado);
    QVERIFY(!r.exibindo.toBool()); // the close step found it under the new key
    // The reminder with the same day and time is another row and untouched.
    const Reminder o = *f->alias.reminder(outro);
    QCOMPARE(o.lembrete, QStringLiteral("outro"));
    QCOMPARE(QDateTime(o.data, o.hora), QDateTime(kHoje.addDays(-1), QTime(9, 30)));
}

void TestExibe::excluir_data()
{
    // novaData is the expected stored date after one "&Excluir". It is invalid exactly when
    // apagado says the row is deleted.
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QDate>("data");
    QTest::addColumn<int>("item"); // kManter: as shown
    QTest::addColumn<bool>("apagado");
    QTest::addColumn<QDate>("novaData");

    // A daily reminder of 7 March 2025 moves one day, to 8 March, even though today is 10 March: a
    // single step, not caught up to today.
    QTest::newRow("diária, três dias atrás") << 2 << kHoje.addDays(-3) << kManter << false << kHoje.addDays(-2);
    QTest::newRow("semanal") << 3 << QDate(2025, 3, 1) << kManter << false << QDate(2025, 3, 8);
    QTest::newRow("mensal, 15 de dezembro") << 4 << QDate(2024, 12, 15) << kManter << false << QDate(2025, 1, 15);
    QTest::newRow("anual, 28 de fevereiro de 2023") << 5 << QDate(2023, 2, 28) << kManter << false << QDate(2024, 2, 28);
    // Month steps are clamped to the month's last day: 31/01/2025 goes to 28/02/2025, and in the
    // leap year 2024 to 29/02/2024. A yearly 29/02/2024 goes to 28/02/2025.
    QTest::newRow("mensal, 31 de janeiro: último de fevereiro") << 4 << QDate(2025, 1, 31) << kManter << false << QDate(2025, 2, 28);
    QTest::newRow("mensal, 31 de janeiro bissexto") << 4 << QDate(2024, 1, 31) << kManter << false << QDate(2024, 2, 29);
    QTest::newRow("mensal, 31 de outubro: 30 de novembro") << 4 << QDate(2024, 10, 31) << kManter << false << QDate(2024, 11, 30);
    QTest::newRow("anual, 29 de fevereiro de 2024") << 5 << QDate(2024, 2, 29) << kManter << false << QDate(2025, 2, 28);
    // Code 1 ("Sem repetição") deletes the row after the Yes, as does choosing item 0 on a weekly
    // reminder.
    QTest::newRow("sem repetição: apaga") << 1 << QDate(2025, 3, 1) << kManter << true << QDate();
    QTest::newRow("semanal mudado para Sem repetição: apaga") << 3 << QDate(2025, 3, 1) << 0 << true << QDate();
    QTest::newRow("diária mudada para Semanal: um dia") << 2 << QDate(2025, 3, 1) << 2 << false << QDate(2025, 3, 2);
    QTest::newRow("Sem repetição mudada para Diária: um dia") << 1 << QDate(2025, 3, 1) << 1 << false << QDate(2025, 3, 2);
    QTest::newRow("código 7 mudado para Mensal: um mês") << 7 << QDate(2025, 3, 1) << 3 << false << QDate(2025, 4, 1);
    // Code 7 shows no item, and with the drop-down left empty "&Excluir" keeps the row with its
    // date unchanged.
    QTest::newRow("código 7, nenhum item: nada") << 7 << QDate(2025, 3, 1) << kManter << false << QDate(2025, 3, 1);
}

// "&Excluir" again and again on the same reminder, in the real window: the rule's
// occurrences one after another, from the day chosen (no drift), and the row deleted
// once the rule has ended.
void TestExibe::excluirSegueARegra_data()
{
    // regra, when not empty, is written into the row's Rule column. passos lists the date shown
    // after each "&Excluir", or "(apagado)" once the row is gone.
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QString>("regra");
    QTest::addColumn<QDateTime>("inicio");
    QTest::addColumn<QStringList>("passos"); // "(apagado)": the row is gone

    // A monthly reminder of the 31st goes to 28 February, then back to the 31st in March. Each
    // step is reckoned from the rule's day, not from the clamped date before it.
    QTest::newRow("mensal do 31: volta ao 31") << 4 << QString() << QDateTime(QDate(2025, 1, 31), QTime(9, 30))
                                               << QStringList{"28/02/2025 09:30", "31/03/2025 09:30", "30/04/2025 09:30"};
    QTest::newRow("segunda terça") << 6 << QStringLiteral("FREQ=MONTHLY;BYDAY=2TU")
                                   << QDateTime(QDate(2025, 1, 14), QTime(9, 30))
                                   << QStringList{"11/02/2025 09:30", "11/03/2025 09:30"};
    // COUNT=2 starting 1 March: the one remaining occurrence is 2 March, and the next "&Excluir"
    // deletes the row.
    QTest::newRow("COUNT esgotado: apagado") << 6 << QStringLiteral("FREQ=DAILY;COUNT=2")
                                             << QDateTime(QDate(2025, 3, 1), QTime(9, 30))
                                             << QStringList{"02/03/2025 09:30", "(apagado)"};
    // Every 90 minutes from 23:00 on 1 March crosses midnight: 00:30 and then 02:00 on 2 March,
    // with the stored time changing along with the date.
    QTest::newRow("a cada 90 minutos: a hora anda") << 6 << QStringLiteral("FREQ=MINUTELY;INTERVAL=90")
                                                    << QDateTime(QDate(2025, 3, 1), QTime(23, 0))
                                                    << QStringList{"02/03/2025 00:30", "02/03/2025 02:00"};
}

void TestExibe::excluirSegueARegra()
{
    QFETCH(int, codigo);
    QFETCH(QString, regra);
    QFETCH(QDateTime, inicio);
    QFETCH(QStringList, passos);
    const qlonglong c = f->alias.addReminder(inicio.date(), inicio.time(), QStringLiteral("regra"), codigo);
    if (!regra.isEmpty())
        f->alias.exec(QStringLiteral("UPDATE lembretes SET Rule = ? WHERE Codigo = ?"), {regra, c});
    // Every confirmation is answered Yes, so each click goes through with its step.
    MessageBox::setAnswerHook([](const MessageBox::Shown &) { return true; });
    QStringList got;
    // A new window for each step, filled from the stored row as the due check would do it, since
    // each "&Excluir" frees the window it came from.
    for (int i = 0; i < passos.size(); ++i) {
        QPointer<TformExibeLembretes> w = f->janela(c);
        QTest::mouseClick(w->GradBtn3, Qt::LeftButton);
        QVERIFY(liberada(w));
        const std::optional<Reminder> r = f->alias.reminder(c);
        got << (r ? QDateTime(r->data, r->hora).toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QStringLiteral("(apagado)"));
        if (!r)
            break;
        // The stored repetition code stays as it was after every step; only the date and time
        // move.
        QCOMPARE(r->repeticao.toInt(), codigo);
    }
    QCOMPARE(got, passos);
}

namespace {

// "Personalizada…" chosen from the keyboard, with steps played in the rule window.
void escolhePersonalizada(TformExibeLembretes *w, const std::function<void(TformRepeticao &)> &passos)
{
    // Queued with a zero delay: it runs once the rule window's own modal loop, opened by the key
    // press below, is already processing events.
    QTimer::singleShot(0, w, [w, passos] {
        auto *regra = w->findChild<TformRepeticao *>();
        QVERIFY(regra && regra->isVisible());
        QVERIFY(regra->windowFlags() & Qt::WindowStaysOnTopHint);
        passos(*regra);
        // If the steps left the rule window open, the test fails and the window is cancelled, so
        // that its modal loop ends and keyClick returns instead of hanging.
        if (regra->isVisible()) {
            QTest::qFail("the rule window did not end", __FILE__, __LINE__);
            regra->setModalResult(Form::ModalResult::Cancel);
        }
    });
    // End selects the last item, "Personalizada…", which opens the rule window.
    QTest::keyClick(w->comboRepeticao, Qt::Key_End);
}

// Reads one raw column, such as Rule or Anchor, that the Reminder struct does not carry. The
// column name is put into the SQL text, and the code is bound as a parameter.
QVariant colunaDe(const test::TestAlias &alias, const char *coluna, qlonglong codigo)
{
    return alias.scalar(QStringLiteral("SELECT %1 FROM lembretes WHERE Codigo = ?").arg(QLatin1String(coluna)), {codigo});
}

} // namespace

// A reminder with a rule of its own opens on "Personalizada…" with the rule's sentence;
// "&OK" with nothing changed keeps the rule, its exclusions and its anchor.
void TestExibe::regraPropriaMostrada()
{
    // The Rule column holds the rule line followed by an EXDATE line. Both, and the Anchor, must
    // survive an "&OK" that changes nothing.
    const QString coluna = QStringLiteral("FREQ=MONTHLY;BYDAY=2TU\nEXDATE:20250311T093000");
    const qlonglong c = f->alias.addReminder(QDate(2025, 2, 11), QTime(9, 30), QStringLiteral("regra"), 6);
    f->alias.exec(QStringLiteral("UPDATE lembretes SET Rule = ?, Anchor = ? WHERE Codigo = ?"),
                  {coluna, QStringLiteral("2025-01-14T09:30:00"), c});
    // The column is read back after it was written, so the comparison after "&OK" is against
    // exactly what the database holds.
    const QString armazenada = colunaDe(f->alias, "Rule", c).toString();
    QPointer<TformExibeLembretes> w = f->janela(c);
    QCOMPARE(w->comboRepeticao->currentText(), QStringLiteral("Personalizada…"));
    QCOMPARE(w->labelRegra->text(), QStringLiteral("Todo mês, na segunda terça"));
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The rule's sentence under the drop-down is also drawn clear of the page's ruling.
    QCOMPARE(test::labelsStruckThrough(*w), QStringList());
    QTest::mouseClick(w->GradBtn2, Qt::LeftButton);
    QVERIFY(liberada(w));
    QCOMPARE(f->alias.reminder(c)->repeticao.toInt(), 6);
    QCOMPARE(colunaDe(f->alias, "Rule", c).toString(), armazenada);
    QCOMPARE(colunaDe(f->alias, "Anchor", c).toString(), QStringLiteral("2025-01-14T09:30:00"));
}

// A monthly reminder of 10/03/2025 (a Monday) made "the second Tuesday": the fields go
// to 11/03/2025, the sentence shows under the drop-down, and "&OK" stores code 6 with
// the rule, the anchor cleared (the new date starts it).
void TestExibe::personalizadaGravaARegra()
{
    const qlonglong c = f->alias.addReminder(QDate(2025, 3, 10), QTime(9, 0), QStringLiteral("regra"), 4);
    // An Anchor is set beforehand, so the test can see that choosing a new rule clears it.
    f->alias.exec(QStringLiteral("UPDATE lembretes SET Anchor = '2025-01-10T09:00:00' WHERE Codigo = ?"), {c});
    QPointer<TformExibeLembretes> w = f->janela(c);
    escolhePersonalizada(w, [](TformRepeticao &r) {
        // Unit index 2 with "by week" and position 1 on Tuesday builds the monthly second-Tuesday
        // rule, as the QCOMPARE on r.rule() confirms.
        r.comboUnidade->setCurrentIndex(2);
        r.radioSemana->click();
        r.comboPosicao->setCurrentIndex(1);
        r.comboDiaSemana->setCurrentIndex(r.comboDiaSemana->findData(int(Qt::Tuesday)));
        QCOMPARE(r.rule(), QStringLiteral("FREQ=MONTHLY;BYDAY=2TU"));
        QTest::mouseClick(r.buttonOk, Qt::LeftButton);
    });
    QCOMPARE(w->comboRepeticao->currentText(), QStringLiteral("Personalizada…"));
    QCOMPARE(w->labelRegra->text(), QStringLiteral("Todo mês, na segunda terça"));
    // The fields move to the rule's first occurrence on or after 10/03/2025 (a Monday): the second
    // Tuesday of March is 11/03. The hour stays 9.
    QCOMPARE(w->spinDia->value(), 11);
    QCOMPARE(w->spinHora->value(), 9);
    QTest::mouseClick(w->GradBtn2, Qt::LeftButton);
    QVERIFY(liberada(w));
    const std::optional<Reminder> r = f->alias.reminder(c);
    QCOMPARE(r->data, QDate(2025, 3, 11));
    QCOMPARE(r->repeticao.toInt(), 6);
    QCOMPARE(colunaDe(f->alias, "Rule", c).toString(), QStringLiteral("FREQ=MONTHLY;BYDAY=2TU"));
    // A null Anchor: the new rule starts from the stored date, 11/03/2025.
    QVERIFY(colunaDe(f->alias, "Anchor", c).isNull());
}

// Cancelled: the item shown before, no sentence, the date unchanged; "&OK" stores it.
void TestExibe::personalizadaCanceladaVoltaAoItem()
{
    const qlonglong c = f->alias.addReminder(QDate(2025, 3, 10), QTime(9, 0), QStringLiteral("regra"), 3);
    QPointer<TformExibeLembretes> w = f->janela(c);
    escolhePersonalizada(w, [](TformRepeticao &r) {
        // A unit is changed before cancelling, so the check below shows that nothing chosen in the
        // rule window leaks into the reminder window.
        r.comboUnidade->setCurrentIndex(0);
        QTest::mouseClick(r.buttonCancelar, Qt::LeftButton);
    });
    // Back on the item shown before, "Semanal" (code 3), with no sentence; "&OK" then stores code
    // 3 and no Rule.
    QCOMPARE(w->comboRepeticao->currentText(), QStringLiteral("Semanal"));
    QCOMPARE(w->labelRegra->text(), QString());
    QCOMPARE(w->spinDia->value(), 10);
    QTest::mouseClick(w->GradBtn2, Qt::LeftButton);
    QVERIFY(liberada(w));
    QCOMPARE(f->alias.reminder(c)->repeticao.toInt(), 3);
    QVERIFY(colunaDe(f->alias, "Rule", c).isNull());
}

// A reminder with no repetition, "Personalizada…" every 3 days, "&Excluir": the stored
// date moves by the rule chosen (as by an item 2..5), the stored code stays.
void TestExibe::excluirPelaRegraEscolhida()
{
    const qlonglong c = f->alias.addReminder(QDate(2025, 3, 10), QTime(9, 0), QStringLiteral("regra"), 1);
    QPointer<TformExibeLembretes> w = f->janela(c);
    escolhePersonalizada(w, [](TformRepeticao &r) {
        r.comboUnidade->setCurrentIndex(0);
        // Unit 0 with an interval of 3 gives "every 3 days".
        r.spinIntervalo->setValue(3);
        QTest::mouseClick(r.buttonOk, Qt::LeftButton);
    });
    QCOMPARE(w->labelRegra->text(), QStringLiteral("A cada 3 dias"));
    QTest::mouseClick(w->GradBtn3, Qt::LeftButton);
    QVERIFY(liberada(w));
    const std::optional<Reminder> r = f->alias.reminder(c);
    QVERIFY(r);
    // One step of the chosen rule: 10/03/2025 plus 3 days is 13/03/2025. The stored code 1 stays
    // as it was.
    QCOMPARE(r->data, QDate(2025, 3, 13));
    QCOMPARE(r->repeticao.toInt(), 1);
}

void TestExibe::excluir()
{
    QFETCH(int, codigo);
    QFETCH(QDate, data);
    QFETCH(int, item);
    QFETCH(bool, apagado);
    QFETCH(QDate, novaData);

    const QString texto = QStringLiteral("lembrar\r\nde algo");
    const qlonglong c = f->alias.addReminder(data, QTime(9, 30), texto, codigo);
    QPointer<TformExibeLembretes> w = f->janela(c);
    if (item != kManter)
        w->comboRepeticao->setCurrentIndex(item);
    // Neither the fields nor the memo take part in Excluir.
    w->spinMinuto->stepUp();
    w->spinAno->stepUp();
    w->memoLembrete->setPlainText(QStringLiteral("mudado"));

    bool habilitadaNaPergunta = false;
    // Records whether the window was enabled while the question was on screen; it returns true to
    // answer Yes.
    MessageBox::setAnswerHook([&](const MessageBox::Shown &) {
        habilitadaNaPergunta = w->isEnabled();
        return true;
    });
    QTest::mouseClick(w->GradBtn3, Qt::LeftButton);
    QVERIFY(liberada(w));

    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().text, QStringLiteral("Deseja realmente excluir este lembrete?"));
    QCOMPARE(MessageBox::shown().first().caption, QStringLiteral("Avisora 2.0"));
    QVERIFY(MessageBox::shown().first().question);
    // The window is still enabled when the question is asked; apagadoEmOutroLugar checks that it
    // is disabled after the Yes.
    QVERIFY(habilitadaNaPergunta);

    const std::optional<Reminder> r = f->alias.reminder(c);
    // The row is missing exactly in the rows marked apagado.
    QCOMPARE(!r.has_value(), apagado);
    if (!r)
        return;
    QCOMPARE(r->data, novaData);
    QCOMPARE(r->hora, QTime(9, 30));
    // The stored code stays codigo even when the drop-down was changed before "&Excluir".
    QCOMPARE(r->repeticao.toInt(), codigo);
    QCOMPARE(r->lembrete, texto);
    QVERIFY(!r->exibindo.toBool()); // cleared under the stepped key
}

void TestExibe::excluirRespondidoNao()
{
    const qlonglong c = f->alias.addReminder(QDate(2025, 3, 1), QTime(9, 30), QStringLiteral("t"), 2);
    const Reminder antes = *f->alias.reminder(c);
    QPointer<TformExibeLembretes> w = f->janela(c);
    // Answers No: the window has to stay open with nothing changed.
    MessageBox::setAnswerHook([](const MessageBox::Shown &) { return false; });
    QTest::mouseClick(w->GradBtn3, Qt::LeftButton);
    // Deferred deletes are flushed, so a deleteLater already posted would have turned w into null
    // before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QVERIFY(w->isEnabled());
    const Reminder depois = *f->alias.reminder(c);
    QCOMPARE(depois.data, antes.data);
    QCOMPARE(depois.repeticao, antes.repeticao);
    // Still marked, because the window is still showing it.
    QVERIFY(depois.exibindo.toBool()); // still on screen
}

void TestExibe::caixaDeFechar()
{
    const qlonglong c = f->alias.addReminder(QDate(2025, 3, 1), QTime(9, 30), QStringLiteral("a\r\nb"), 3);
    const Reminder antes = *f->alias.reminder(c);
    QPointer<TformExibeLembretes> w = f->janela(c);
    // Changes to the day, the item and the text, none of which the close box may store.
    w->spinDia->stepUp();
    w->comboRepeticao->setCurrentIndex(4);
    w->memoLembrete->setPlainText(QStringLiteral("mudado"));
    QVERIFY(f->exibindo(c));
    w->close();
    QVERIFY(liberada(w));

    const Reminder depois = *f->alias.reminder(c);
    QCOMPARE(depois.data, antes.data);
    QCOMPARE(depois.hora, antes.hora);
    QCOMPARE(depois.lembrete, antes.lembrete);
    QCOMPARE(depois.repeticao, antes.repeticao);
    // Closing through the title bar only clears the mark, to 0, and leaves the date, time, text
    // and code as loaded.
    QCOMPARE(depois.exibindo.toInt(), 0);
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestExibe::apagadoEmOutroLugar_data()
{
    QTest::addColumn<QString>("botao");
    QTest::addColumn<int>("codigo");
    // GradBtn2 is "&OK", GradBtn3 is "&Excluir". Code 2 makes "&Excluir" a step and code 1 makes
    // it a deletion, so both paths meet the missing row.
    QTest::newRow("OK") << "GradBtn2" << 2;
    QTest::newRow("Excluir, passo") << "GradBtn3" << 2;
    QTest::newRow("Excluir, apagar") << "GradBtn3" << 1;
}

void TestExibe::apagadoEmOutroLugar()
{
    QFETCH(QString, botao);
    QFETCH(int, codigo);
    const qlonglong c = f->alias.addReminder(QDate(2025, 3, 1), QTime(9, 30), QStringLiteral("t"), codigo);
    QPointer<TformExibeLembretes> w = f->janela(c);
    // The row is deleted behind the window's back after the show step marked it.
    f->alias.exec(QStringLiteral("DELETE FROM lembretes WHERE Codigo = ?"), {c});

    QList<bool> habilitada;
    MessageBox::setAnswerHook([&](const MessageBox::Shown &) {
        // Collects the window's enabled state at each box: the question, if any, then the error.
        habilitada << w->isEnabled();
        return true;
    });
    QTest::mouseClick(w->findChild<GradBtn *>(botao), Qt::LeftButton);
    QVERIFY(liberada(w));

    // "&OK" gives only the index error. "&Excluir" asks first and shows the same error after the
    // Yes.
    const QStringList esperado = botao == QLatin1String("GradBtn2")
        ? QStringList{QStringLiteral("Erro de índice. Não é possível alterar registro")}
        : QStringList{QStringLiteral("Deseja realmente excluir este lembrete?"),
                      QStringLiteral("Erro de índice. Não é possível alterar registro")};
    QCOMPARE(ExibeFixture::textos(), esperado);
    const MessageBox::Shown aviso = MessageBox::shown().last();
    QVERIFY(!aviso.question);
    QCOMPARE(aviso.caption, QStringLiteral("Avisora 2.0"));
    // The last state recorded is the one at the error box: the window is already disabled from the
    // button, or from the Yes, until it closes.
    QVERIFY(!habilitada.last()); // disabled from OK / the Yes until the window closed
    // Nothing is written back for the missing row: the table stays empty.
    QCOMPARE(f->alias.count(), 0);
}

void TestExibe::dataMudadaEmOutroLugar()
{
    // The edit window moved the reminder while its window was open: the close step
    // finds no row by its three values and clears the mark by Codigo.
    const qlonglong c = f->alias.addReminder(QDate(2025, 3, 1), QTime(9, 30), QStringLiteral("t"), 1);
    // A second row with the same date and time, added already marked (the check further down
    // expects its mark still set).
    const qlonglong outro = f->alias.addReminder(QDate(2025, 3, 1), QTime(9, 30), QStringLiteral("o"), 1, true);
    QPointer<TformExibeLembretes> w = f->janela(c);
    // The date and time change by direct SQL, so the close step's lookup by Data, Hora and Codigo
    // finds no row, and the mark is cleared by Codigo alone.
    f->alias.exec(QStringLiteral("UPDATE lembretes SET Data = ?, Hora = ? WHERE Codigo = ?"),
                  {QStringLiteral("2025-03-20"), QStringLiteral("11:00:00.000"), c});
    QVERIFY(f->exibindo(c));
    w->close();
    QVERIFY(liberada(w));
    const Reminder r = *f->alias.reminder(c);
    QVERIFY(!r.exibindo.toBool());
    QCOMPARE(r.data, QDate(2025, 3, 20)); // nothing else written
    QCOMPARE(r.hora, QTime(11, 0));
    QVERIFY(f->exibindo(outro));          // another reminder's mark is not touched
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestExibe::falhaAoMarcar()
{
    const qlonglong c = f->alias.addReminder(QDate(2025, 3, 1), QTime(9, 30), QStringLiteral("t"), 1);
    // The trigger aborts any update that sets Exibindo, so the show step's mark fails while
    // everything else works.
    f->alias.exec(QStringLiteral("CREATE TRIGGER recusa_marca BEFORE UPDATE OF Exibindo ON lembretes "
                                 "WHEN NEW.Exibindo BEGIN SELECT RAISE(ABORT, 'marca recusada pelo teste'); END"));
    QPointer<TformExibeLembretes> w = f->janela(c);
    QVERIFY(w->isVisible()); // shown anyway
    // QTRY because the error box can come after the window is shown.
    QTRY_COMPARE(MessageBox::shown().size(), 1);
    QVERIFY2(MessageBox::shown().first().text.contains(QStringLiteral("marca recusada pelo teste")),
             qPrintable(MessageBox::shown().first().text));
    QVERIFY(!MessageBox::shown().first().question);
    // The refused mark is not set, yet the window is on screen with its fields filled: day 1 and
    // index 0 for code 1.
    QVERIFY(!f->exibindo(c));
    // The fields were loaded all the same, and the window still works.
    QCOMPARE(w->spinDia->value(), 1);
    QCOMPARE(w->comboRepeticao->currentIndex(), 0);
    w->close();
    QVERIFY(liberada(w));
    // Still one box: clearing a mark that was never set adds no second error at close.
    QCOMPARE(MessageBox::shown().size(), 1);
}

void TestExibe::marcaQueNaoSeLimpouFicaPendente()
{
    const qlonglong c = f->alias.addReminder(QDate(2025, 3, 1), QTime(9, 30), QStringLiteral("t"), 1);
    QPointer<TformExibeLembretes> w = f->janela(c);
    // Created after the show, so the mark is set and only clearing it is refused.
    f->alias.exec(QStringLiteral("CREATE TRIGGER recusa_limpar BEFORE UPDATE OF Exibindo ON lembretes "
                                 "WHEN NOT NEW.Exibindo BEGIN SELECT RAISE(ABORT, 'banco ocupado no teste'); END"));
    w->close();
    QVERIFY(liberada(w));
    QTRY_COMPARE(MessageBox::shown().size(), 1);
    QVERIFY(f->exibindo(c));
    // The window is freed anyway. The uncleared mark is kept as pending, to be cleared later by
    // LimpaMarcasPendentes.
    QVERIFY(HaMarcasPendentes());

    // While the database still refuses, LimpaMarcasPendentes throws EngineError and keeps the
    // pending mark; once the trigger is dropped it clears it.
    QVERIFY_THROWS_EXCEPTION(EngineError, LimpaMarcasPendentes({})); // still refused: kept
    QVERIFY(HaMarcasPendentes());
    f->alias.exec(QStringLiteral("DROP TRIGGER recusa_limpar"));
    LimpaMarcasPendentes({});
    QVERIFY(!f->exibindo(c));
    QVERIFY(!HaMarcasPendentes());
}

void TestExibe::gravacaoRecusada_data()
{
    QTest::addColumn<QString>("botao");
    QTest::newRow("OK com nova data") << "GradBtn2";
    QTest::newRow("Excluir, passo diário") << "GradBtn3";
}

void TestExibe::gravacaoRecusada()
{
    QFETCH(QString, botao);
    const QString texto = QStringLiteral("guardado");
    const qlonglong c = f->alias.addReminder(QDate(2025, 3, 1), QTime(9, 30), texto, 2);
    // Refuses any change of Data. Both buttons change it here: "&OK" to 05/05/2025 and "&Excluir"
    // by the daily step to 02/03/2025.
    f->alias.exec(QStringLiteral("CREATE TRIGGER recusa_data BEFORE UPDATE OF Data ON lembretes "
                                 "WHEN NEW.Data <> OLD.Data BEGIN SELECT RAISE(ABORT, 'gravação recusada pelo teste'); END"));
    QPointer<TformExibeLembretes> w = f->janela(c);
    w->grupo->setDateTime(FromQDateTime(QDateTime(QDate(2025, 5, 5), QTime(6, 0))));
    w->memoLembrete->setPlainText(QStringLiteral("novo"));
    // Item 4 ("Anual") is chosen too; the expected result of "&Excluir" below is still the one-day
    // step from 01/03 to 02/03.
    w->comboRepeticao->setCurrentIndex(4);

    QTest::mouseClick(w->findChild<GradBtn *>(botao), Qt::LeftButton);
    // QTRY because the error box is shown from the store's failure, which may come after the click
    // returns.
    QTRY_VERIFY(!ExibeFixture::textos().filter(QStringLiteral("gravação recusada pelo teste")).isEmpty());
    const MessageBox::Shown erro = MessageBox::shown().last();
    QVERIFY(!erro.question);
    QVERIFY(erro.text.contains(TformExibeLembretes::textoNaoGravado()));

    // Nothing was stored, so the window stays open, enabled, with what was typed.
    QVERIFY(!liberada(w));
    QVERIFY(w->isVisible());
    QVERIFY(w->isEnabled());
    // What was typed survives the failure in the memo, so the next click can store it.
    QCOMPARE(w->memoLembrete->storedText(), QStringLiteral("novo"));
    Reminder r = *f->alias.reminder(c);
    QCOMPARE(r.data, QDate(2025, 3, 1));
    QCOMPARE(r.hora, QTime(9, 30));
    QCOMPARE(r.lembrete, texto);
    QCOMPARE(r.repeticao.toInt(), 2);
    QVERIFY(r.exibindo.toBool());

    // Once the database takes it, the same button stores it and the window goes.
    f->alias.exec(QStringLiteral("DROP TRIGGER recusa_data"));
    // The same button on the same window, now that the trigger is gone: "&OK" stores 05/05/2025
    // and "&Excluir" steps to 02/03/2025, and the window is freed.
    QTest::mouseClick(w->findChild<GradBtn *>(botao), Qt::LeftButton);
    QVERIFY(liberada(w));
    r = *f->alias.reminder(c);
    QCOMPARE(r.data, botao == QLatin1String("GradBtn2") ? QDate(2025, 5, 5) : QDate(2025, 3, 2));
    QVERIFY(!r.exibindo.toBool());
}

void TestExibe::arquivoMovidoOuSubstituido_data()
{
    QTest::addColumn<bool>("substituido");
    QTest::newRow("movido") << false;
    QTest::newRow("substituído por uma cópia") << true;
}

// The database file moved away (or a copy restored over it) while the window is open:
// "&OK" writes nothing into the file that went, says so, and the window stays open
// with what the user typed. Against a copy in its place the next "&OK" stores there.
void TestExibe::arquivoMovidoOuSubstituido()
{
#ifdef _WIN32
    // On Windows a file held open by the program cannot be renamed, so this scenario cannot be
    // built.
    QSKIP("Windows moves no file that a program holds open: the database cannot be replaced under it");
#endif
    QFETCH(bool, substituido);
    const qlonglong c = f->alias.addReminder(QDate(2025, 3, 1), QTime(9, 30), QStringLiteral("guardado"), 1);
    const QString copia = f->alias.folder() + QStringLiteral("/copia.db");
    const QString movido = f->alias.folder() + QStringLiteral("/movido.db");
    // A copy of the database, taken before the window opens, with the row still "guardado" on
    // 01/03/2025.
    f->alias.exec(QStringLiteral("VACUUM INTO ?"), {copia});
    // The test's own connection is closed, so it holds nothing on the file when it is renamed.
    f->alias.closeConnection();
    QPointer<TformExibeLembretes> w = f->janela(c);
    QVERIFY(f->exibindo(c));
    // f->exibindo read through the test's connection again, so it is closed once more before the
    // rename.
    f->alias.closeConnection();
    w->grupo->setDateTime(FromQDateTime(QDateTime(QDate(2025, 5, 5), QTime(6, 0))));
    w->memoLembrete->setPlainText(QStringLiteral("novo"));

    // The database moves away under the window. In the second row the copy then takes its path.
    QVERIFY(QFile::rename(f->alias.databasePath(), movido));
    if (substituido)
        QVERIFY(QFile::rename(copia, f->alias.databasePath()));
    // Earlier boxes are cleared, so the check below sees only the box from this "&OK".
    MessageBox::clearShown();
    QTest::mouseClick(w->GradBtn2, Qt::LeftButton);
    QTRY_VERIFY(!MessageBox::shown().isEmpty());
    QVERIFY(MessageBox::shown().last().text.contains(TformExibeLembretes::textoNaoGravado()));
    QVERIFY(!liberada(w));
    QVERIFY(w->isVisible());
    QVERIFY(w->isEnabled());
    QCOMPARE(w->memoLembrete->storedText(), QStringLiteral("novo"));
    {
        // Opens the moved file directly: it still holds the old text and date, so "&OK" wrote
        // nothing into the file that went.
        Connection antigo(movido, Connection::OpenMode::ReadWrite, QStringLiteral("Conferência"));
        QCOMPARE(antigo.scalar(QStringLiteral("SELECT Lembrete FROM lembretes WHERE Codigo = ?"), {c}).toString(),
                 QStringLiteral("guardado"));
        QCOMPARE(antigo.scalar(QStringLiteral("SELECT Data FROM lembretes WHERE Codigo = ?"), {c}).toString(),
                 QStringLiteral("2025-03-01"));
    }
    // With the file only moved there is nothing more to store into.
    if (!substituido)
        return;
    // With the copy in place, the next "&OK" on the same window stores the typed date and text
    // into it.
    QTest::mouseClick(w->GradBtn2, Qt::LeftButton);
    QVERIFY(liberada(w));
    const Reminder r = *f->alias.reminder(c);
    QCOMPARE(r.data, QDate(2025, 5, 5));
    QCOMPARE(r.lembrete, QStringLiteral("novo"));
}

void TestExibe::naoMexeNaTabelaDaJanelaDeEdicao()
{
    const qlonglong a = f->alias.addReminder(QDate(2025, 3, 1), QTime(9, 30), QStringLiteral("a"), 2);
    const qlonglong b = f->alias.addReminder(QDate(2025, 2, 1), QTime(8, 0), QStringLiteral("b"), 1);
    // The data module's table, as the edit window uses it, is opened and placed on row b before
    // the reminder window works on row a.
    Table *editada = DataModule1->tableLembretes;
    editada->open();
    // findKey takes date, time and Codigo, the same three values the close step uses to find its
    // row.
    QVERIFY(editada->findKey({FromQDate(QDate(2025, 2, 1)), FromQTime(QTime(8, 0)), b}));

    QPointer<TformExibeLembretes> w = f->janela(a);
    w->grupo->setDateTime(FromQDateTime(QDateTime(QDate(2025, 4, 1), QTime(9, 30))));
    QTest::mouseClick(w->GradBtn2, Qt::LeftButton);
    QVERIFY(liberada(w));

    // After "&OK" on a, the shared table is still open and still on b: the reminder window works
    // through a cursor of its own.
    QVERIFY(editada->isOpen());
    QCOMPARE(editada->asInteger(QStringLiteral("Codigo")), b);
    QCOMPARE(f->alias.reminder(a)->data, QDate(2025, 4, 1));
    editada->close();
}

// The hidden memo is bound to the window's cursor, which is open only inside a step
// (the mark at show, "&OK", the close step): it never reads the row's text into itself
// and out again at each move of the cursor inside a step.
void TestExibe::memoOcultoNaoSegueOsPassos()
{
    const qlonglong c = f->alias.addReminder(kHoje, QTime(9, 0), QStringLiteral("um texto\r\nem duas linhas"), 2);
    QPointer<TformExibeLembretes> w = f->janela(c, false);
    // The spy starts before the show, so every read of the row into the hidden memo, at show,
    // "&OK" or close, would count.
    QSignalSpy mudancas(w->DBMemoLembrete, &DBMemo::changed);
    w->show();
    QVERIFY(f->exibindo(c));
    QTest::mouseClick(w->GradBtn2, Qt::LeftButton);
    QVERIFY(liberada(w));
    QVERIFY(MessageBox::shown().isEmpty());
    // No change signal at all: the text stored afterwards is exactly the loaded CRLF text.
    QCOMPARE(mudancas.count(), 0);
    const Reminder r = *f->alias.reminder(c);
    QCOMPARE(r.lembrete, QStringLiteral("um texto\r\nem duas linhas"));
    QVERIFY(!r.exibindo.toBool());
}

void TestExibe::minimizar()
{
    const qlonglong a = f->alias.addReminder(QDate(2025, 3, 1), QTime(9, 30), QStringLiteral("a"), 2);
    const qlonglong b = f->alias.addReminder(QDate(2025, 3, 2), QTime(9, 30), QStringLiteral("b"), 2);
    QPointer<TformExibeLembretes> wa = f->janela(a);
    QPointer<TformExibeLembretes> wb = f->janela(b);
    QVERIFY(f->exibindo(a) && f->exibindo(b));
    QVERIFY(!Application::instance()->isMinimized());

    // A minimize request on one reminder window minimizes the whole program.
    wa->systemMinimize();
    QVERIFY(Application::instance()->isMinimized());
    QVERIFY(liberada(wa));
    // Minimizing closes the other reminder windows as well and clears every mark, without changing
    // the rows' dates.
    QVERIFY(liberada(wb)); // every reminder window closed, every mark cleared
    QVERIFY(!f->exibindo(a));
    QVERIFY(!f->exibindo(b));
    QCOMPARE(f->alias.reminder(a)->data, QDate(2025, 3, 1));
}

void TestExibe::minimizarJaMinimizado()
{
    // The program is minimized before the window opens, as when the due check shows a reminder
    // while the program is in the tray.
    Application::instance()->minimize();
    QVERIFY(Application::instance()->isMinimized());
    const qlonglong a = f->alias.addReminder(QDate(2025, 3, 1), QTime(9, 30), QStringLiteral("a"), 2);
    QPointer<TformExibeLembretes> w = f->janela(a); // the due check opens it in the tray
    // Already minimized, the request neither closes nor minimizes the window: it stays on screen,
    // not minimized, and still marked.
    w->systemMinimize();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QVERIFY(!(w->windowState() & Qt::WindowMinimized));
    QVERIFY(f->exibindo(a));
}

#include "tests/support/test_main.h"
// A top-level window of its own: a compositor hides the transient children of a
// minimised window, and the main window is minimised when there is no tray host.
void TestExibe::semPaiTransitorio()
{
    // The main form is minimized first; the reminder window must still be exposed on its own.
    f->principal->showMinimized();
    QTRY_VERIFY(f->principal->windowHandle());
    const qlonglong c = f->alias.addReminder(kHoje, QTime(9, 0), QStringLiteral("texto"), 1);
    QPointer<TformExibeLembretes> w = f->janela(c);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(w->windowHandle());
    // No transient parent on the window handle, although the widget's parent is still the main
    // form.
    QCOMPARE(w->windowHandle()->transientParent(), static_cast<QWindow *>(nullptr));
    QCOMPARE(w->parentWidget(), f->principal.data()); // still owned by the main window
}

// Qt's own title bar under Wayland minimises through the window alone, and the
// compositor's answer comes back as the normal state: the window's state changes to
// minimised and back without a state-change event reaching the widget. That minimise
// still takes the program to the tray.
void TestExibe::minimizarPelaBarraSemEventoDeEstado()
{
    Application *app = Application::instance();
    // Claims a tray host, so that a minimize is expected to take the program to the tray.
    app->setTrayAvailableOverride(true);
    const qlonglong c = f->alias.addReminder(kHoje, QTime(9, 0), QStringLiteral("texto"), 1);
    QPointer<TformExibeLembretes> w = f->janela(c);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(!app->isMinimized());
    // The two state changes are emitted straight on the QWindow: minimized, then back to normal,
    // with no state-change event reaching the widget.
    emit w->windowHandle()->windowStateChanged(Qt::WindowMinimized);
    emit w->windowHandle()->windowStateChanged(Qt::WindowNoState);
    // QTRY because the program reaches the tray after the signals are handled.
    QTRY_VERIFY(app->isMinimized());
    QVERIFY(liberada(w)); // closed by the way to the tray, its mark cleared
    QVERIFY(!f->exibindo(c));
    // The override is cleared, so later tests get the platform's own answer about the tray.
    app->setTrayAvailableOverride(std::nullopt);
}

AVISORA_TEST_MAIN(TestExibe)
#include "tst_exibe.moc"
