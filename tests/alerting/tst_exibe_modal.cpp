// A reminder window that opens while a modal window of the program waits (the due
// check runs in modal loops) can be used at once. Input goes through the window
// system path, where Qt drops what a modal window blocks.
#include "exibe_fixture.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <functional>

using namespace avisora;
using namespace avisora::test;

namespace {

// Runs steps inside the modal loop of a new form owned by owner, and ends that loop
// afterwards whatever the steps did.
void dentroDeUmaModal(QWidget *owner, const std::function<void()> &steps)
{
    Form modal(owner);
    modal.setWindowTitle(QStringLiteral("modal"));
    modal.setClientSize(200, 100);
    bool esperando = false;
    QTimer::singleShot(0, &modal, [&] {
        esperando = QApplication::activeModalWidget() == &modal;
        steps(); // a failed check returns from steps only
        modal.setModalResult(Form::ModalResult::Cancel);
    });
    modal.showModal();
    QVERIFY(esperando);
}

void clica(QWidget *button)
{
    QWidget *top = button->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, button->mapTo(top, button->rect().center()));
}

void digita(TformExibeLembretes *w, const QByteArray &chars)
{
    for (char ch : chars)
        QTest::keyClick(w->windowHandle(), ch);
}

// Answers the next real message box by clicking its button named buttonName; antes
// runs while the box is up, just before the click.
void respondeCaixa(const QString &buttonName, const std::function<void()> &antes = {})
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, buttonName, antes] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        QPointer<QMessageBox> guarda(box);
        if (antes)
            antes();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!guarda)
            return;
        if (auto *button = box->findChild<QAbstractButton *>(buttonName))
            clica(button);
    });
    timer->start();
}

} // namespace

class TestExibeModal : public QObject {
    Q_OBJECT
private slots:
    void init() { f = std::make_unique<ExibeFixture>(); }
    void cleanup() { f.reset(); }

    void digitarEOkComModalAberta();
    void excluirComModalAberta();
    void continuaUsavelQuandoAModalFecha();
    void bandejaEnquantoAPerguntaEspera();

private:
    std::unique_ptr<ExibeFixture> f;
};

void TestExibeModal::digitarEOkComModalAberta()
{
    const qlonglong c = f->alias.addReminder(QDate(2025, 3, 1), QTime(9, 30), QStringLiteral("abc"), 2);
    QPointer<TformExibeLembretes> w;
    dentroDeUmaModal(f->principal, [&] {
        w = f->janela(c); // the due check, inside the modal loop
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->memoLembrete->setFocus();
        w->memoLembrete->moveCursor(QTextCursor::End);
        digita(w, "de");
        QCOMPARE(w->memoLembrete->toPlainText(), QStringLiteral("abcde"));
        clica(w->GradBtn2);
        QVERIFY(liberada(w));
    });
    QVERIFY(w.isNull());
    const Reminder r = *f->alias.reminder(c);
    QCOMPARE(r.lembrete, QStringLiteral("abcde"));
    QVERIFY(!r.exibindo.toBool());
}

void TestExibeModal::excluirComModalAberta()
{
    const qlonglong c = f->alias.addReminder(QDate(2025, 3, 1), QTime(9, 30), QStringLiteral("abc"), 1);
    QPointer<TformExibeLembretes> w;
    dentroDeUmaModal(f->principal, [&] {
        w = f->janela(c);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        MessageBox::setAnswerHook({});
        respondeCaixa(QStringLiteral("buttonSim")); // the real confirmation box
        clica(w->GradBtn3);
        QVERIFY(liberada(w));
    });
    QVERIFY(w.isNull());
    QCOMPARE(ExibeFixture::textos(), QStringList{QStringLiteral("Deseja realmente excluir este lembrete?")});
    QVERIFY(!f->alias.reminder(c).has_value());
}

void TestExibeModal::continuaUsavelQuandoAModalFecha()
{
    // Two modal windows wait, one over the other; the reminder appears over both.
    // When the upper one ends, the reminder window must not fall under the block of
    // the one still waiting.
    const qlonglong c = f->alias.addReminder(QDate(2025, 3, 1), QTime(9, 30), QStringLiteral("x"), 2);
    QPointer<TformExibeLembretes> w;
    dentroDeUmaModal(f->principal, [&] {
        dentroDeUmaModal(f->principal, [&] {
            w = f->janela(c);
            QVERIFY(QTest::qWaitForWindowExposed(w));
        });
        QVERIFY(w);
        QTest::qWait(0);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->memoLembrete->setFocus();
        w->memoLembrete->moveCursor(QTextCursor::End);
        digita(w, "yz");
        QCOMPARE(w->memoLembrete->toPlainText(), QStringLiteral("xyz"));
        clica(w->GradBtn2);
        QVERIFY(liberada(w));
    });
    QCOMPARE(f->alias.reminder(c)->lembrete, QStringLiteral("xyz"));
}

void TestExibeModal::bandejaEnquantoAPerguntaEspera()
{
    // The question of "&Excluir" waits; another reminder window's minimise sends the
    // program to the tray, which closes this window. The answer that comes afterwards
    // acts no more, and the window goes only once its question has ended.
    const qlonglong c = f->alias.addReminder(QDate(2025, 3, 1), QTime(9, 30), QStringLiteral("abc"), 1);
    QPointer<TformExibeLembretes> w = f->janela(c);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    MessageBox::setAnswerHook({});
    bool existiaNaPergunta = false;
    respondeCaixa(QStringLiteral("buttonSim"), [&] {
        Application::instance()->minimize();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        existiaNaPergunta = !w.isNull() && !w->isVisible();
    });
    clica(w->GradBtn3);
    QVERIFY(existiaNaPergunta);
    QVERIFY(liberada(w));
    const std::optional<Reminder> r = f->alias.reminder(c);
    QVERIFY(r.has_value()); // not deleted by the late Yes
    QVERIFY(!r->exibindo.toBool());
}

#include "tests/support/test_main.h"
AVISORA_TEST_MAIN(TestExibeModal)
#include "tst_exibe_modal.moc"
