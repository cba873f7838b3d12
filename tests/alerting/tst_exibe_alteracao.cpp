// The reminder window when its reminder is changed elsewhere while it is open (a sync
// took another device's version): it shows the new date, time, repetition and text,
// writes nothing, and its "&OK" and close step then find the row by its new key.
#include "exibe_fixture.h"
#include "platform/spin_edit.h"
#include "tests/support/test_main.h"

#include <QComboBox>

using namespace avisora;
using namespace avisora::test;

class TestExibeAlteracao : public QObject {
    Q_OBJECT
private slots:
    void init() { f = std::make_unique<ExibeFixture>(); }
    void cleanup() { f.reset(); }
    void mostraANovaVersao();

private:
    std::unique_ptr<ExibeFixture> f;
};

void TestExibeAlteracao::mostraANovaVersao()
{
    const qlonglong c = f->alias.addReminder(QDate(2025, 3, 10), QTime(9, 30), QStringLiteral("Texto antigo"), 1);
    QPointer<TformExibeLembretes> w = f->janela(c);
    QVERIFY(QTest::qWaitForWindowActive(w));
    QVERIFY(f->exibindo(c));
    // The sync writes the other device's version under the open window.
    f->alias.exec(QStringLiteral("UPDATE lembretes SET Data = '2025-03-11', Hora = '11:45:00.000', "
                                 "Lembrete = 'Texto do telefone', Repeticao = 3 WHERE Codigo = ?"),
                  {c});
    w->mostraAlteracao(FromQDate(QDate(2025, 3, 11)), FromQTime(QTime(11, 45)), 3, QStringLiteral("Texto do telefone"));
    QCOMPARE(w->memoLembrete->storedText(), QStringLiteral("Texto do telefone"));
    QCOMPARE(w->spinDia->value(), 11);
    QCOMPARE(w->spinHora->value(), 11);
    QCOMPARE(w->spinMinuto->value(), 45);
    QCOMPARE(w->comboRepeticao->currentIndex(), 2);
    Reminder r = *f->alias.reminder(c);
    QCOMPARE(QDateTime(r.data, r.hora), QDateTime(QDate(2025, 3, 11), QTime(11, 45)));
    QCOMPARE(r.lembrete, QStringLiteral("Texto do telefone"));
    QVERIFY(f->exibindo(c));

    // "&OK" stores what is shown: the new version, found by its new key.
    QTest::mouseClick(w->GradBtn2, Qt::LeftButton);
    QTRY_VERIFY(!w || !w->isVisible());
    QVERIFY(MessageBox::shown().isEmpty());
    r = *f->alias.reminder(c);
    QCOMPARE(QDateTime(r.data, r.hora), QDateTime(QDate(2025, 3, 11), QTime(11, 45)));
    QCOMPARE(r.lembrete, QStringLiteral("Texto do telefone"));
    QCOMPARE(r.repeticao.toInt(), 3);
    QVERIFY(!r.exibindo.toBool());
}

AVISORA_TEST_MAIN(TestExibeAlteracao)
#include "tst_exibe_alteracao.moc"
