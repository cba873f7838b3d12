// "Adiar" on the reminder window: each entry, from the menu and from its key, stores the
// reminder at now plus its time as "&OK" does; past 31/12/2050 23:59 it is refused.
#include "exibe_fixture.h"
#include "tests/support/test_main.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>

using namespace avisora;
using namespace avisora::test;

namespace {

enum class Via { Menu, MenuNaRepeticao, Tecla, TeclaDeMenu };

// Opens the window's context menu as a right click on the background picture does.
QMenu *abreMenu(TformExibeLembretes *w, QWidget *onde = nullptr)
{
    if (!onde)
        onde = w->Image1;
    const QPoint ponto(10, 5);
    QContextMenuEvent clique(QContextMenuEvent::Mouse, ponto, onde->mapToGlobal(ponto));
    QApplication::sendEvent(onde, &clique);
    return w->menuAdiar && w->menuAdiar->isVisible() ? w->menuAdiar : nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Via)

class TestAdiar : public QObject {
    Q_OBJECT
private slots:
    void init() { f = std::make_unique<ExibeFixture>(); }
    void cleanup() { f.reset(); }

    void entradas();
    void adiar_data();
    void adiar();
    void memoGuardaSeuMenu();
    void menuFeitoAoPedir();

private:
    std::unique_ptr<ExibeFixture> f;
};

void TestAdiar::entradas()
{
    const qlonglong c = f->alias.addReminder(QDate(2025, 3, 10), QTime(9, 0), QStringLiteral("x"), 1);
    TformExibeLembretes *w = f->janela(c);
    QMenu *menu = abreMenu(w);
    QVERIFY(menu);
    QCOMPARE(menu->title(), QStringLiteral("Adiar"));
    QStringList textos, teclas;
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            continue;
        textos << a->text();
        teclas << a->shortcut().toString(QKeySequence::PortableText);
    }
    QCOMPARE(textos, (QStringList{"Adiar", "5 minutos", "10 minutos", "15 minutos", "30 minutos", "1 hora",
                                  "Amanhã neste horário"}));
    QCOMPARE(teclas, (QStringList{"", "Alt+1", "Alt+2", "Alt+3", "Alt+4", "Alt+5", "Alt+6"}));
    menu->close();
}

void TestAdiar::adiar_data()
{
    QTest::addColumn<QDateTime>("agora");
    QTest::addColumn<int>("opcao");
    QTest::addColumn<Via>("via");
    QTest::addColumn<QDateTime>("gravada"); // invalid: refused, nothing stored

    const QDateTime agora(QDate(2026, 12, 15), QTime(10, 30, 20));
    const QDate dia = agora.date();
    QTest::newRow("5 minutos, menu") << agora << 0 << Via::Menu << QDateTime(dia, QTime(10, 35));
    QTest::newRow("10 minutos, Alt+2") << agora << 1 << Via::Tecla << QDateTime(dia, QTime(10, 40));
    QTest::newRow("15 minutos, tecla de menu") << agora << 2 << Via::TeclaDeMenu << QDateTime(dia, QTime(10, 45));
    QTest::newRow("30 minutos, Alt+4") << agora << 3 << Via::Tecla << QDateTime(dia, QTime(11, 0));
    QTest::newRow("30 minutos, clique na repetição") << agora << 3 << Via::MenuNaRepeticao << QDateTime(dia, QTime(11, 0));
    QTest::newRow("1 hora, menu") << agora << 4 << Via::Menu << QDateTime(dia, QTime(11, 30));
    QTest::newRow("amanhã neste horário, Alt+6") << agora << 5 << Via::Tecla << QDateTime(dia.addDays(1), QTime(10, 30));
    QTest::newRow("amanhã, de 28/02 de ano bissexto")
        << QDateTime(QDate(2028, 2, 28), QTime(7, 0, 59)) << 5 << Via::Menu << QDateTime(QDate(2028, 2, 29), QTime(7, 0));
    QTest::newRow("15 minutos passa à meia-noite do ano novo")
        << QDateTime(QDate(2026, 12, 31), QTime(23, 50, 59)) << 2 << Via::Tecla
        << QDateTime(QDate(2027, 1, 1), QTime(0, 5));
    QTest::newRow("15 minutos até 31/12/2050 23:55")
        << QDateTime(QDate(2050, 12, 31), QTime(23, 40)) << 2 << Via::Menu << QDateTime(QDate(2050, 12, 31), QTime(23, 55));
    QTest::newRow("31/12/2050 23:40:01, 30 minutos: recusado")
        << QDateTime(QDate(2050, 12, 31), QTime(23, 40, 1)) << 3 << Via::Menu << QDateTime();
    QTest::newRow("amanhã a partir de 31/12/2050: recusado")
        << QDateTime(QDate(2050, 12, 31), QTime(8, 0)) << 5 << Via::Tecla << QDateTime();
}

void TestAdiar::adiar()
{
    QFETCH(QDateTime, agora);
    QFETCH(int, opcao);
    QFETCH(Via, via);
    QFETCH(QDateTime, gravada);

    f->clock.set(agora);
    const QDateTime antes(agora.date().addDays(-1), QTime(9, 0));
    const qlonglong c = f->alias.addReminder(antes.date(), antes.time(), QStringLiteral("Reunião"), 3);
    QPointer<TformExibeLembretes> w = f->janela(c);
    QVERIFY(QTest::qWaitForWindowActive(w));
    // What the window shows is what is stored with the new time, as "&OK" stores it.
    w->comboRepeticao->setCurrentIndex(3);
    w->memoLembrete->setPlainText(QStringLiteral("Reunião\nadiada"));

    switch (via) {
    case Via::Menu:
    case Via::MenuNaRepeticao: {
        QMenu *menu = abreMenu(w, via == Via::Menu ? nullptr : w->comboRepeticao);
        QVERIFY(menu);
        QAction *acao = w->acoesAdiar.at(opcao);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(acao).center());
        break;
    }
    case Via::Tecla:
        QVERIFY(!w->menuAdiar); // the keys need no menu
        QTest::keyClick(w, Qt::Key(Qt::Key_1 + opcao), Qt::AltModifier);
        break;
    case Via::TeclaDeMenu: {
        // The platform turns the context-menu key into this event for the focused
        // control (the offscreen platform has no such key).
        w->GradBtn2->setFocus();
        QContextMenuEvent tecla(QContextMenuEvent::Keyboard, QPoint(5, 5), w->GradBtn2->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(w->GradBtn2, &tecla);
        QVERIFY(w->menuAdiar->isVisible());
        QTest::keyClick(w->menuAdiar, Qt::Key_Down); // the title is disabled: the first entry
        for (int i = 0; i < opcao; ++i)
            QTest::keyClick(w->menuAdiar, Qt::Key_Down);
        QTest::keyClick(w->menuAdiar, Qt::Key_Return);
        break;
    }
    }

    const Reminder r = *f->alias.reminder(c);
    if (gravada.isValid()) {
        QVERIFY(liberada(w));
        QVERIFY2(MessageBox::shown().isEmpty(), qPrintable(ExibeFixture::textos().join(u'|')));
        QCOMPARE(QDateTime(r.data, r.hora), gravada);
        QCOMPARE(r.repeticao.toInt(), 4);
        QCOMPARE(r.lembrete, QStringLiteral("Reunião\r\nadiada"));
        QVERIFY(!r.exibindo.toBool());
    } else {
        QCOMPARE(ExibeFixture::textos(), QStringList{TformExibeLembretes::textoAdiarAlem()});
        QVERIFY(!liberada(w));
        QVERIFY(w->isVisible() && w->isEnabled());
        QCOMPARE(QDateTime(r.data, r.hora), antes);
        QCOMPARE(r.repeticao.toInt(), 3);
        QCOMPARE(r.lembrete, QStringLiteral("Reunião"));
        QVERIFY(r.exibindo.toBool());
    }
}

// A right click in the memo opens the memo's own menu, not "Adiar".
void TestAdiar::memoGuardaSeuMenu()
{
    const qlonglong c = f->alias.addReminder(QDate(2025, 3, 10), QTime(9, 0), QStringLiteral("x"), 1);
    TformExibeLembretes *w = f->janela(c);
    QWidget *aberto = nullptr;
    QTimer::singleShot(100, [&aberto] {
        if ((aberto = QApplication::activePopupWidget()))
            aberto->close();
    });
    QWidget *area = w->memoLembrete->viewport();
    QContextMenuEvent clique(QContextMenuEvent::Mouse, QPoint(10, 10), area->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(area, &clique);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QVERIFY(!w->menuAdiar);
    QVERIFY(aberto);
    QCOMPARE(f->alias.reminder(c)->data, QDate(2025, 3, 10));
}

// The menu is made at the first request, once: a window never asked for it holds no
// menu (no top-level widget more), and Alt+1 .. Alt+6 work before and after it is made.
void TestAdiar::menuFeitoAoPedir()
{
    const qlonglong c = f->alias.addReminder(QDate(2025, 3, 10), QTime(9, 0), QStringLiteral("x"), 1);
    QPointer<TformExibeLembretes> w = f->janela(c);
    QVERIFY(QTest::qWaitForWindowActive(w));
    QVERIFY(!w->menuAdiar);
    QVERIFY(w->findChildren<QMenu *>().isEmpty());

    QMenu *primeiro = abreMenu(w);
    QVERIFY(primeiro);
    primeiro->close();
    QMenu *segundo = abreMenu(w, w->comboRepeticao);
    QCOMPARE(segundo, primeiro);
    QCOMPARE(w->findChildren<QMenu *>().size(), 1);
    QCOMPARE(primeiro->actions().mid(2), w->acoesAdiar); // after the title and the separator
    segundo->close();

    // Each key is one shortcut, the menu's entry and the window's key alike.
    f->clock.set(QDateTime(QDate(2025, 3, 10), QTime(9, 2, 30)));
    QTest::keyClick(w, Qt::Key_1, Qt::AltModifier);
    QVERIFY(liberada(w));
    QVERIFY2(MessageBox::shown().isEmpty(), qPrintable(ExibeFixture::textos().join(u'|')));
    const Reminder r = *f->alias.reminder(c);
    QCOMPARE(QDateTime(r.data, r.hora), QDateTime(QDate(2025, 3, 10), QTime(9, 7)));
}

AVISORA_TEST_MAIN(TestAdiar)
#include "tst_adiar.moc"
