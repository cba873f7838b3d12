// MessageBox and FileDialog: the real boxes and dialogs, and the seam tests use.
#include "platform/application.h"
#include "platform/message_box.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using avisora::Application;
using avisora::FileDialog;
using avisora::MessageBox;

// The slots share the global MessageBox record and answer hook, which init and cleanup reset. A
// real box or dialog is answered from a zero-delay timer that runs inside its modal loop and finds
// it as the active modal widget.
class TestMessageBox : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void nextAnswerIsUsedOnce();
    void hookAnswersEveryBox();
    void realQuestionBox_data();
    void realQuestionBox();
    void realNotice();
    void sentencesKeepTheirWordsTogether();
    void ownerClosedWhileItsBoxWaits_data();
    void ownerClosedWhileItsBoxWaits();
    void qtTextsArePortuguese();
    void fileDialogSeam();
    void fileDialogInPortugueseColumnsFit();
    void fileDialogMatchesWithoutCase_data();
    void fileDialogMatchesWithoutCase();
};

void TestMessageBox::init()
{
    // The record is emptied and the hook removed, so boxes from one slot never count or get
    // answered in another.
    MessageBox::clearShown();
    MessageBox::setAnswerHook({});
}

void TestMessageBox::cleanup()
{
    // The hook is removed after each slot because the hook in hookAnswersEveryBox captures a local
    // list by reference.
    MessageBox::setAnswerHook({});
}

void TestMessageBox::nextAnswerIsUsedOnce()
{
    // Each preset answer settles exactly one box without showing it. The three boxes below all use
    // theirs, so the last ask really shows.
    MessageBox::setNextAnswer(true);
    QVERIFY(MessageBox::ask(nullptr, QStringLiteral("Deseja realmente apagar este lembrete?")));
    MessageBox::setNextAnswer(false);
    QVERIFY(!MessageBox::ask(nullptr, QStringLiteral("De novo?"), QStringLiteral("Outro")));
    MessageBox::setNextAnswer(true);
    MessageBox::notice(nullptr, QStringLiteral("Conversão de dados concluída"),
                       QStringLiteral("Avisora 99"));

    const auto &shown = MessageBox::shown();
    QCOMPARE(shown.size(), 3);
    // With no caption given, a box takes the application's product title.
    QCOMPARE(shown[0].caption, Application::instance()->productTitle());
    QCOMPARE(shown[0].caption, QStringLiteral("Avisora 2.0"));
    QVERIFY(shown[0].question);
    QCOMPARE(shown[1].caption, QStringLiteral("Outro"));
    QCOMPARE(shown[2].text, QStringLiteral("Conversão de dados concluída"));
    QCOMPARE(shown[2].caption, QStringLiteral("Avisora 99"));
    QVERIFY(!shown[2].question);

    // Nothing is left over: the next box would really show. Answer it by clicking.
    QTimer::singleShot(0, this, [] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        box->findChild<QAbstractButton *>(QStringLiteral("buttonSim"))->click();
    });
    QVERIFY(MessageBox::ask(nullptr, QStringLiteral("Mostrada de verdade?")));
}

void TestMessageBox::hookAnswersEveryBox()
{
    QStringList asked;
    // The hook sees every box, questions and notices alike, and its return value is the answer.
    // Here only a text beginning with "Sim" gets true.
    MessageBox::setAnswerHook([&](const MessageBox::Shown &box) {
        asked << box.text;
        return box.text.startsWith(QLatin1String("Sim"));
    });
    QVERIFY(MessageBox::ask(nullptr, QStringLiteral("Sim?")));
    QVERIFY(!MessageBox::ask(nullptr, QStringLiteral("Não?")));
    MessageBox::notice(nullptr, QStringLiteral("Aviso"));
    QCOMPARE(asked, (QStringList{QStringLiteral("Sim?"), QStringLiteral("Não?"),
                                 QStringLiteral("Aviso")}));
}

void TestMessageBox::realQuestionBox_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("expected");
    QTest::newRow("Sim") << QStringLiteral("buttonSim") << true;
    QTest::newRow("Não") << QStringLiteral("buttonNao") << false;
}

void TestMessageBox::realQuestionBox()
{
    QFETCH(QString, button);
    QFETCH(bool, expected);

    QWidget owner;
    owner.show();
    QString title, yesText, noText;
    // These values are copied out of the timer callback and compared after ask returns, because a
    // failed QVERIFY inside the lambda only leaves the lambda.
    bool noIcon = false, modal = false, owned = false;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        yesText = box->findChild<QAbstractButton *>(QStringLiteral("buttonSim"))->text();
        noText = box->findChild<QAbstractButton *>(QStringLiteral("buttonNao"))->text();
        noIcon = box->icon() == QMessageBox::NoIcon;
        modal = box->isModal();
        // The box must be a child of the widget passed to ask.
        owned = box->parentWidget() == &owner;
        box->findChild<QAbstractButton *>(button)->click();
    });
    QCOMPARE(MessageBox::ask(&owner, QStringLiteral("Fechar o avisora?")), expected);
    QCOMPARE(title, QStringLiteral("Avisora 2.0"));
    QCOMPARE(yesText, QStringLiteral("&Sim"));
    QCOMPARE(noText, QStringLiteral("&Não"));
    QVERIFY(noIcon);
    QVERIFY(modal);
    QVERIFY(owned);
}

// A text of two sentences shows each on a line of its own: the question's last words
// ("Avisora 2.0?") never stand alone on a line.
void TestMessageBox::sentencesKeepTheirWordsTogether()
{
    const QString text = QStringLiteral("Fechar o avisora irá paralizar a checagem de lembretes. "
                                        "Deseja realmente fechar o Avisora 2.0?");
    QStringList lines;
    bool fit = false;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        // The label is found by the object name QMessageBox gives its text label.
        auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        // Splitting at newlines gives the lines as the box set them, with a break put in between
        // the two sentences.
        lines = label->text().split(QLatin1Char('\n'));
        fit = true;
        for (const QString &line : lines)
            fit = fit && label->fontMetrics().horizontalAdvance(line) <= label->contentsRect().width();
        box->findChild<QAbstractButton *>(QStringLiteral("buttonNao"))->click();
    });
    QVERIFY(!MessageBox::ask(nullptr, text));
    QCOMPARE(lines, (QStringList{QStringLiteral("Fechar o avisora irá paralizar a checagem de lembretes."),
                                 QStringLiteral("Deseja realmente fechar o Avisora 2.0?")}));
    QVERIFY(fit); // no line wraps again
    QCOMPARE(MessageBox::shown().last().text, text); // the text itself is unchanged
}

void TestMessageBox::realNotice()
{
    QString text;
    int buttons = 0;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        text = box->text();
        // A notice has exactly one button.
        buttons = box->buttons().size();
        box->findChild<QAbstractButton *>(QStringLiteral("buttonOk"))->click();
    });
    MessageBox::notice(nullptr, QStringLiteral("Dados do Avisora 1.x não encontrados"),
                       QStringLiteral("Avisora 99"));
    QCOMPARE(text, QStringLiteral("Dados do Avisora 1.x não encontrados"));
    QCOMPARE(buttons, 1);
}

void TestMessageBox::ownerClosedWhileItsBoxWaits_data()
{
    QTest::addColumn<bool>("errorBox");
    QTest::addColumn<bool>("viaChild"); // owned through a control of the window
    QTest::newRow("notice") << false << false;
    QTest::newRow("notice owned by a control") << false << true;
    // The error box has no owner passed in, and it sits over the active window.
    QTest::newRow("the standard error box over the active window") << true << false;
}

// Going to the tray while a box waits closes its owner inside the box's loop; a window
// that frees itself on close must outlive the box, and go once the box has ended.
void TestMessageBox::ownerClosedWhileItsBoxWaits()
{
    QFETCH(bool, errorBox);
    QFETCH(bool, viaChild);
    Application *app = Application::instance();
    avisora::Form principal;
    // The main form stays alive on close, and the tray override makes minimize() go to the tray.
    principal.setFreeOnClose(false);
    app->setMainForm(&principal);
    app->setTrayAvailableOverride(true);
    // Janela frees itself on close, and the QPointer turns null once it is deleted, which is how
    // its survival is checked.
    QPointer<avisora::Form> janela = new avisora::Form;
    janela->setFreeOnClose(true);
    auto *controle = new QLabel(janela);
    janela->show();
    janela->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(janela));

    bool fechadaNaCaixa = false;
    bool vivaNaCaixa = false;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        app->minimize(); // closes the window under the box
        // Deferred deletes are delivered at once, so a window deleted too early would already be
        // gone when the QPointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(10);
        // The window must be closed, that is hidden, yet still alive while the box waits.
        fechadaNaCaixa = janela && !janela->isVisible();
        vivaNaCaixa = !janela.isNull();
        box->findChild<QAbstractButton *>(QStringLiteral("buttonOk"))->click();
    });
    if (errorBox)
        app->showException(QStringLiteral("O campo \"Hora\" de \"lembretes\" não pôde ser lido."));
    else
        MessageBox::notice(viaChild ? static_cast<QWidget *>(controle) : janela.data(), QStringLiteral("Aviso"));
    QVERIFY(fechadaNaCaixa);
    QVERIFY(vivaNaCaixa);
    // Once the box has ended, delivering the deferred deletes must free the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(janela.isNull()); // freed once its box ended
    // This resets the shared Application so that later slots see no main form and no tray
    // override.
    app->restore();
    app->setMainForm(nullptr);
    app->setTrayAvailableOverride(std::nullopt);
}

void TestMessageBox::qtTextsArePortuguese()
{
    // Qt's own button texts come out translated into Portuguese.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"),
             QStringLiteral("Cancelar"));
}

void TestMessageBox::fileDialogSeam()
{
    // The preset answer is returned without a dialog. LastRequest records the title, folder and
    // filter, not the default extension.
    FileDialog::setNextAnswer(QStringLiteral("/tmp/sons/Alarme.wav"));
    QCOMPARE(FileDialog::getOpenFileName(nullptr, QStringLiteral("Procura som"),
                                         QStringLiteral("/tmp/sons"),
                                         QStringLiteral("Som Wave|*.WAV"), QStringLiteral("WAV")),
             QStringLiteral("/tmp/sons/Alarme.wav"));
    QCOMPARE(FileDialog::lastRequest(),
             (QStringList{QStringLiteral("Procura som"), QStringLiteral("/tmp/sons"),
                          QStringLiteral("Som Wave|*.WAV")}));
    // An empty preset stands for a cancelled dialog, and the call returns an empty string.
    FileDialog::setNextAnswer(QString()); // cancelled
    QVERIFY(FileDialog::getOpenFileName(nullptr, QStringLiteral("t"), QString(),
                                        QStringLiteral("Dados do Avisora|Reminder.dat"),
                                        QStringLiteral("DAT"))
                .isEmpty());
}

// The file dialog lists its folder in details, in Portuguese, with every column wide
// enough for what it shows.
void TestMessageBox::fileDialogInPortugueseColumnsFit()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char *name : {"Musica 1.wav", "Campainha.wav", "Despertador.wav"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Each file is 143000 bytes, so the size column shows a real value that must fit.
        f.write(QByteArray(143000, 'x'));
    }
    QString heading;
    QStringList cut;
    int rows = 0;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(view);
        const QModelIndex root = view->rootIndex();
        // A timeout only warns, so the dialog is still rejected and its loop ends. The row count
        // is checked after the call returns.
        if (!QTest::qWaitFor([&] { return view->isVisible() && view->model()->rowCount(root) >= 3; }, 5000))
            qWarning("the dialog listed too few files");
        QTest::qWait(50); // the columns take their widths once the rows are there
        heading = view->model()->headerData(0, Qt::Horizontal).toString();
        rows = view->model()->rowCount(root);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < view->model()->columnCount(root); ++c) {
                if (view->isColumnHidden(c))
                    continue;
                const QString text = view->model()->index(r, c, root).data().toString();
                // Each cell needs its text width plus 24 pixels in the first column and 6 in the
                // others. A 100-pixel name therefore needs 124.
                const int needed = view->fontMetrics().horizontalAdvance(text) + (c == 0 ? 24 : 6);
                if (needed > view->columnWidth(c))
                    cut << QStringLiteral("%1 (%2 > %3)").arg(text).arg(needed).arg(view->columnWidth(c));
            }
        // Rejecting ends the dialog's loop, so getOpenFileName returns.
        dialog->reject();
    });
    FileDialog::getOpenFileName(nullptr, QStringLiteral("Procura som"), dir.path(),
                                QStringLiteral("Som Wave|*.WAV"), QStringLiteral("WAV"));
    QCOMPARE(rows, 3);
    QCOMPARE(heading, QStringLiteral("Nome"));
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

void TestMessageBox::fileDialogMatchesWithoutCase_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    // The upper-case pattern must match .wav, .WAV and .Wav alike, while leia.txt and the .dat
    // files stay out.
    QTest::newRow("som wave") << QStringLiteral("Som Wave|*.WAV")
                              << QStringList{QStringLiteral("Musica 1.wav"),
                                             QStringLiteral("SINO.WAV"),
                                             QStringLiteral("campainha.Wav")};
    // The pattern names one file, and it must match REMINDER.DAT whatever its case, but not
    // Teste.dat.
    QTest::newRow("dados do 1.x") << QStringLiteral("Dados do Avisora|Reminder.dat")
                                  << QStringList{QStringLiteral("REMINDER.DAT")};
}

void TestMessageBox::fileDialogMatchesWithoutCase()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char *name : {"Musica 1.wav", "SINO.WAV", "campainha.Wav", "leia.txt",
                             "REMINDER.DAT", "Teste.dat"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    QStringList listed;
    QString title;
    bool nonNative = false;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        title = dialog->windowTitle();
        // The dialog must be non-native for its QListView to exist and be found.
        nonNative = dialog->testOption(QFileDialog::DontUseNativeDialog);
        auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
        QVERIFY(view);
        // The names are read from the view's current root and sorted, so the comparison does not
        // depend on the listing order.
        const auto names = [&] {
            QStringList out;
            const QModelIndex root = view->rootIndex();
            for (int r = 0; r < view->model()->rowCount(root); ++r)
                out << view->model()->index(r, 0, root).data().toString();
            out.sort();
            return out;
        };
        if (!QTest::qWaitFor([&] { return names().size() >= expected.size(); }, 5000))
            qWarning("the dialog listed too few files");
        listed = names();
        dialog->reject();
    });
    const QString chosen =
        FileDialog::getOpenFileName(nullptr, QStringLiteral("Procura som"), dir.path(), filter,
                                    QStringLiteral("WAV"));
    // The dialog was rejected, so no file is chosen.
    QVERIFY(chosen.isEmpty());
    QCOMPARE(title, QStringLiteral("Procura som"));
    QVERIFY(nonNative);
    // The expected list is sorted the same way as the listed names.
    QStringList sorted = expected;
    sorted.sort();
    QCOMPARE(listed, sorted);
}

AVISORA_TEST_MAIN(TestMessageBox)
#include "tst_message_box.moc"
