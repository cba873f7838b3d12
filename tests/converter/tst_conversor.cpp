// The converter window: finding the 1.x data, asking for it, and the conversion run.
#include "converter/conversor_main.h"
#include "platform/db_controls.h"
#include "platform/grad_btn.h"
#include "platform/message_box.h"
#include "store/engine.h"
#include "tests/support/core/test_alias.h"
#include "tests/support/test_main.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>

#include <chrono>
#include <future>
#include <optional>
#include <thread>

using namespace avisora;

namespace {

// A 1.x day count: 30 December 1899 is day 693594.
double dia1x(const QDate &data, const QTime &hora = QTime(0, 0))
{
    // Whole days from kEpoch, plus 693594, plus the time as a fraction of the 86400000 ms in a
    // day. For example, noon of 1 January 1999 is 36161 days after 30 December 1899 and gives
    // 693594 + 36161 + 0.5 = 729755.5, the value dataEHora_data also writes by hand.
    return double(kEpoch.daysTo(data)) + 693594 + hora.msecsSinceStartOfDay() / 86400000.0;
}

// "Reminder.dat": per record 12 bytes of its own, the day count, 2 more bytes; then
// `sobra` bytes of a partial record.
QByteArray dados1x(const QList<double> &dias, int sobra = 0)
{
    // Each record is 12 + 8 + 2 = 22 bytes, so three records make 66 bytes and two records with
    // sobra 5 make 49.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The day count goes out as an 8-byte little-endian double, the layout the converter reads
    // back from Reminder.dat.
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    for (int n = 0; n < dias.size(); ++n) {
        // The filler bytes change with the record ('A', 'B', … before and 'a', 'b', … after), so
        // no two records share the same padding.
        const QByteArray antes(12, char('A' + n));
        const QByteArray depois(2, char('a' + n));
        out.writeRawData(antes.constData(), int(antes.size()));
        out << dias[n];
        out.writeRawData(depois.constData(), int(depois.size()));
    }
    // The trailing 'z' bytes are fewer than 22 in every test (5 at most), so they can only form a
    // partial record after the last whole one.
    return bytes + QByteArray(sobra, 'z');
}

// The parent folder is created first. A failing QVERIFY here only returns from this helper; the
// failure is still recorded for the test.
void grava(const QString &caminho, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(caminho).absolutePath()));
    QFile arquivo(caminho);
    QVERIFY2(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(arquivo.errorString()));
    QCOMPARE(arquivo.write(bytes), bytes.size());
}

// Returns an empty array when the file cannot be opened, so a missing file compares as empty
// content.
QByteArray le(const QString &caminho)
{
    QFile arquivo(caminho);
    return arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray();
}

// 1 January 1999 12:00 plus n days.
double diaDoRegistro(int n)
{
    // Record n is dated noon of 1 January 1999 plus n days. converte checks exactly this date and
    // the 12:00 time on each converted row.
    return dia1x(QDate(1999, 1, 1).addDays(n), QTime(12, 0));
}

// The 1.x data at `reminderDat`: `registros` records dated diaDoRegistro(n), each text
// "texto n" in n.LBT beside it (n.lbt with `minusculas`), but none for `semTexto`.
void montaDados(const QString &reminderDat, int registros, int semTexto = -1, int sobra = 0,
                bool minusculas = false)
{
    // For example, registros 3 and semTexto 1 write 0.LBT and 2.LBT, then a 66-byte Reminder.dat
    // holding all three day counts.
    QList<double> dias;
    const QString pasta = QFileInfo(reminderDat).absolutePath();
    for (int n = 0; n < registros; ++n) {
        dias << diaDoRegistro(n);
        // A record is still written to Reminder.dat when its text file is skipped, so the
        // converter meets a record whose text is missing.
        if (n != semTexto)
            grava(pasta + (minusculas ? QStringLiteral("/%1.lbt") : QStringLiteral("/%1.LBT")).arg(n),
                  QByteArray("texto ") + QByteArray::number(n));
    }
    // Reminder.dat is written after the texts, in the same folder, with any partial-record bytes
    // appended.
    grava(reminderDat, dados1x(dias, sobra));
}

// The registry file with "ProgramFilesDir" of the Windows key set to valor.
void gravaRegistro(const QString &caminho, const QJsonValue &valor)
{
    QJsonObject chave;
    chave.insert(QStringLiteral("ProgramFilesDir"), valor);
    QJsonObject raiz;
    // The member name is the root and key path joined with backslashes, with the value's name
    // inside it. tst_registry's kMainMember uses the same shape.
    raiz.insert(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion"), chave);
    grava(caminho, QJsonDocument(raiz).toJson());
}

// Leaves a mark as the last file-dialog request, so a test can tell that none came after.
void marcaDialogo()
{
    // With an empty answer the marking request returns nothing. lastRequest then reports "marca"
    // until some later dialog replaces it.
    FileDialog::setNextAnswer(QString());
    FileDialog::getOpenFileName(nullptr, QStringLiteral("marca"), {}, {}, {});
}

QStringList textosMostrados()
{
    // Collects the texts of the boxes shown since the last clearShown, in the order they were
    // shown.
    QStringList textos;
    for (const MessageBox::Shown &box : MessageBox::shown())
        textos << box.text;
    return textos;
}

// Sets an environment variable for the guard's life.
class Variavel {
public:
    // The old value is kept only when the variable was set, so the destructor can tell "was unset"
    // apart from "was set to empty".
    Variavel(const char *nome, const QString &valor) : m_nome(nome)
    {
        if (qEnvironmentVariableIsSet(nome))
            m_antigo = qgetenv(nome);
        qputenv(nome, valor.toLocal8Bit());
    }
    ~Variavel()
    {
        // Puts back the earlier value, or removes the variable if it had none before.
        if (m_antigo)
            qputenv(m_nome, *m_antigo);
        else
            qunsetenv(m_nome);
    }

private:
    // Holds the pointer it was given, not a copy; the only caller passes a string literal.
    const char *m_nome;
    std::optional<QByteArray> m_antigo;
};

} // namespace

// Each test function runs between init and cleanup, which build and tear down a fresh alias and
// Wine prefix.
class TestConversor : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void janela();
    void localiza_data();
    void localiza();
    void pedeArquivo();
    void converte_data();
    void converte();
    void dataEHora_data();
    void dataEHora();
    void textoWindows1252();
    void textoLongoDemaisCortadoENomeado();
    void bancoOcupadoPorOutraConexao();
    void aliasAusente();
    void sair();

private:
    // A converter window shown, as the program shows it.
    std::unique_ptr<TformConversor> abreJanela();
    // A folder of 1.x data at the registry's program-files place, found at start.
    QString dadosNoRegistro(int registros, int semTexto = -1, int sobra = 0);
    QString raiz() const { return m_alias->folder() + QStringLiteral("/raiz"); }

    // Emplaced in init and reset in cleanup, so each test function works in its own folder,
    // database and registry file.
    std::optional<test::TestAlias> m_alias;
    std::optional<Variavel> m_wine;
};

void TestConversor::init()
{
    // The alias is built before raiz() is used, because raiz() reads m_alias's folder.
    m_alias.emplace();
    QVERIFY(QDir().mkpath(raiz()));
    // Never the user's own Wine prefix: an empty one of the test's.
    m_wine.emplace("WINEPREFIX", raiz() + QStringLiteral("/wine"));
    // The hook returns true for every box, and clearShown empties the record that textosMostrados
    // reads.
    MessageBox::setAnswerHook([](const MessageBox::Shown &) { return true; });
    MessageBox::clearShown();
}

void TestConversor::cleanup()
{
    MessageBox::setAnswerHook(nullptr);
    MessageBox::clearShown();
    // Override cursors stack and each restore pops one, so the loop empties the stack left by any
    // test that failed midway.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    // m_wine goes first, restoring WINEPREFIX, and only then is the alias folder released.
    m_wine.reset();
    m_alias.reset();
}

std::unique_ptr<TformConversor> TestConversor::abreJanela()
{
    auto form = std::make_unique<TformConversor>();
    form->show();
    // A window that is never exposed only raises a warning; the test goes on with it.
    if (!QTest::qWaitForWindowExposed(form.get()))
        qWarning("the converter window was not exposed");
    return form;
}

QString TestConversor::dadosNoRegistro(int registros, int semTexto, int sobra)
{
    // The registry value points at raiz/programas, and the data are placed under
    // Zimbrel/Lembrete/Dados there, so the window finds them as soon as it opens.
    gravaRegistro(m_alias->registryPath(), raiz() + QStringLiteral("/programas"));
    const QString reminderDat = raiz() + QStringLiteral("/programas/Zimbrel/Lembrete/Dados/Reminder.dat");
    montaDados(reminderDat, registros, semTexto, sobra);
    return reminderDat;
}

void TestConversor::janela()
{
    auto form = abreJanela();
    QCOMPARE(form->windowTitle(), QStringLiteral("Converter dados do Avisora 1.x"));
    // The size, the label geometry and the button geometry are fixed pixel values, so any layout
    // change shows up here.
    QCOMPARE(form->size(), QSize(400, 164));
    QVERIFY(!(form->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form->windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!form->background().isNull());

    auto *label = form->findChild<QLabel *>(QStringLiteral("labelInstrucoes"));
    QVERIFY(label);
    QCOMPARE(label->geometry(), QRect(44, 66, 349, 58));
    QVERIFY(label->wordWrap());
    QVERIFY(!label->autoFillBackground());
    QVERIFY(label->font().bold());
    QCOMPARE(label->font().pixelSize(), 11);

    auto *iniciar = form->findChild<GradBtn *>(QStringLiteral("GradBtn2"));
    auto *sair = form->findChild<GradBtn *>(QStringLiteral("GradBtn1"));
    QVERIFY(iniciar && sair);
    QCOMPARE(iniciar->text(), QStringLiteral("&Iniciar Conversão"));
    QCOMPARE(iniciar->geometry(), QRect(290, 134, 97, 23));
    QCOMPARE(sair->text(), QStringLiteral("Sai&r"));
    QCOMPARE(sair->geometry(), QRect(186, 134, 97, 23));

    auto *memo = form->findChild<DBMemo *>(QStringLiteral("DBMemoLembrete"));
    QVERIFY(memo);
    QVERIFY(memo->isHidden());
    QCOMPARE(memo->dataField(), QStringLiteral("Lembrete"));

    // "&Iniciar Conversão" first in tab order, "Sai&r" next.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QTRY_COMPARE(QApplication::focusWidget(), iniciar);
    QTest::keyClick(iniciar, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), sair);
}

// Where the 1.x data lie, below the test's root folder (the Wine prefix is raiz/wine);
// programFilesDir: the registry value ("%R" the root; invalid: no key at all).
void TestConversor::localiza_data()
{
    QTest::addColumn<QVariant>("programFilesDir");
    QTest::addColumn<QString>("arquivo");
    QTest::addColumn<bool>("minusculas");
    QTest::addColumn<bool>("achado");

    // pf is the default Program Files place inside the test's Wine prefix. fixo is the fixed
    // c:\Zimbrel place, with no Program Files level.
    const QString pf = QStringLiteral("wine/drive_c/Program Files/Zimbrel/Lembrete/Dados/Reminder.dat");
    const QString fixo = QStringLiteral("wine/drive_c/Zimbrel/Lembrete/Dados/Reminder.dat");
    QTest::newRow("registro aponta a pasta de programas")
        << QVariant(QStringLiteral("%R/programas")) << QStringLiteral("programas/Zimbrel/Lembrete/Dados/Reminder.dat")
        << false << true;
    // A trailing separator on the registry value must still lead to the same file.
    QTest::newRow("registro com separador no fim")
        << QVariant(QStringLiteral("%R/programas/")) << QStringLiteral("programas/Zimbrel/Lembrete/Dados/Reminder.dat")
        << false << true;
    // The stored names differ in case from the ones searched for. Here the texts are also written
    // as n.lbt.
    QTest::newRow("nomes em outra caixa")
        << QVariant(QStringLiteral("%R/programas")) << QStringLiteral("programas/ZIMBREL/lembrete/DADOS/reminder.DAT")
        << true << true;
    // A Windows path in the registry value is expected to be mapped into the Wine prefix's
    // drive_c.
    QTest::newRow("valor do registro em caminho do Windows, no Wine")
        << QVariant(QStringLiteral("C:\\Program Files")) << pf << false << true;
    QTest::newRow("sem registro: Program Files do Wine") << QVariant() << pf << false << true;
    QTest::newRow("sem registro: Program Files (x86) do Wine")
        << QVariant() << QStringLiteral("wine/drive_c/Program Files (x86)/Zimbrel/Lembrete/Dados/Reminder.dat")
        << false << true;
    // An integer registry value (42) counts as no usable value, and the Program Files fallback is
    // used.
    QTest::newRow("valor de outro tipo: Program Files do Wine") << QVariant(42) << pf << false << true;
    QTest::newRow("lugar fixo c:\\Zimbrel no Wine") << QVariant() << fixo << false << true;
    // The registry points at an empty place while the fixed place holds data in mixed case; the
    // data are expected to be found there.
    QTest::newRow("registro sem dados, lugar fixo com eles")
        << QVariant(QStringLiteral("%R/programas")) << QStringLiteral("wine/drive_c/zimbrel/LEMBRETE/dados/Reminder.dat")
        << false << true;
    QTest::newRow("nenhum dado") << QVariant() << QString() << false << false;
    QTest::newRow("registro aponta pasta vazia") << QVariant(QStringLiteral("%R/programas")) << QString() << false
                                                 << false;
    // The trailing '/' makes localiza create a folder named Reminder.dat, which must not count as
    // the data file.
    QTest::newRow("uma pasta Reminder.dat não é o arquivo")
        << QVariant(QStringLiteral("%R/programas")) << QStringLiteral("programas/Zimbrel/Lembrete/Dados/Reminder.dat/")
        << false << false;
}

void TestConversor::localiza()
{
    QFETCH(QVariant, programFilesDir);
    QFETCH(QString, arquivo);
    QFETCH(bool, minusculas);
    QFETCH(bool, achado);

    // A string is written with %R replaced by the root. Any other valid value (42) is written as a
    // JSON integer. An invalid value writes no registry file at all.
    if (programFilesDir.typeId() == QMetaType::QString)
        gravaRegistro(m_alias->registryPath(), programFilesDir.toString().replace(QStringLiteral("%R"), raiz()));
    else if (programFilesDir.isValid())
        gravaRegistro(m_alias->registryPath(), programFilesDir.toInt());
    const QString caminho = raiz() + QLatin1Char('/') + arquivo;
    // A trailing '/' creates a folder, an empty path creates nothing, and anything else gets one
    // record with its text.
    if (arquivo.endsWith(QLatin1Char('/')))
        QVERIFY(QDir().mkpath(caminho));
    else if (!arquivo.isEmpty())
        montaDados(caminho, 1, -1, 0, minusculas);

    auto form = abreJanela();
    auto *label = form->findChild<QLabel *>(QStringLiteral("labelInstrucoes"));
    // Whether the data were found, and the label's text, are settled by the time the window has
    // opened.
    QCOMPARE(form->DadosEncontrados, achado);
    QCOMPARE(label->text(), achado ? TformConversor::textoEncontrado() : TformConversor::textoNaoEncontrado());
    if (!achado)
        return;
    // Canonical paths let the check ignore case variants, trailing separators and symbolic links
    // in how the found path is spelled.
    QCOMPARE(QFileInfo(form->ArquivoDados).canonicalFilePath(), QFileInfo(caminho).canonicalFilePath());

    // Found: the button converts at once, without asking for the file.
    marcaDialogo();
    QSignalSpy fechado(form.get(), &TformConversor::fechado);
    QTest::mouseClick(form->GradBtn2, Qt::LeftButton);
    QCOMPARE(FileDialog::lastRequest().value(0), QStringLiteral("marca"));
    // Exactly one box, the success message: the data converted with nothing left over.
    QCOMPARE(textosMostrados(), QStringList{TformConversor::textoSucesso()});
    const QList<test::Reminder> linhas = m_alias->reminders();
    QCOMPARE(linhas.size(), 1);
    QCOMPARE(linhas[0].lembrete, QStringLiteral("texto 0"));
    QCOMPARE(fechado.count(), 1);
}

void TestConversor::pedeArquivo()
{
    // Nothing at the registry's place, in the Wine prefix or at c:\Zimbrel.
    auto form = abreJanela();
    QCOMPARE(form->labelInstrucoes->text(), TformConversor::textoNaoEncontrado());
    QSignalSpy fechado(form.get(), &TformConversor::fechado);

    // Cancelled: the still-not-found message, and the window stays ready.
    FileDialog::setNextAnswer(QString());
    QTest::mouseClick(form->GradBtn2, Qt::LeftButton);
    // The dialog's request holds its title, an empty starting folder and the filter that accepts
    // only Reminder.dat.
    QCOMPARE(FileDialog::lastRequest(),
             (QStringList{QStringLiteral("Procurar dados do Avisora 1.x"), QString(),
                          QStringLiteral("Dados do Avisora|Reminder.dat")}));
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown()[0].text, TformConversor::textoAindaNaoEncontrado());
    QCOMPARE(MessageBox::shown()[0].caption, QStringLiteral("Avisora 99"));
    // The box is a notice, not a question, and after it the window stays open and still has no
    // data.
    QVERIFY(!MessageBox::shown()[0].question);
    QVERIFY(form->isVisible());
    QVERIFY(!form->DadosEncontrados);

    // A path that names no file: asked again, the same message.
    marcaDialogo();
    FileDialog::setNextAnswer(raiz() + QStringLiteral("/nada/Reminder.dat"));
    QTest::mouseClick(form->GradBtn2, Qt::LeftButton);
    QCOMPARE(FileDialog::lastRequest().value(0), QStringLiteral("Procurar dados do Avisora 1.x"));
    QCOMPARE(textosMostrados(), QStringList(2, TformConversor::textoAindaNaoEncontrado()));
    QVERIFY(form->isVisible());
    QCOMPARE(fechado.count(), 0);
    // A path to no file converts nothing and leaves the window open.
    QCOMPARE(m_alias->count(), 0);

    // A file chosen in another folder: the texts are read there, and the working copy
    // made there (replacing a stale one) is gone afterwards.
    const QString backup = raiz() + QStringLiteral("/Backup");
    // Two records in a folder outside every searched place, plus a stale Teste.dat that the run
    // must replace and then remove.
    montaDados(backup + QStringLiteral("/Reminder.dat"), 2);
    grava(backup + QStringLiteral("/Teste.dat"), QByteArray("cópia velha"));
    const QByteArray original = le(backup + QStringLiteral("/Reminder.dat"));
    MessageBox::clearShown();
    FileDialog::setNextAnswer(backup + QStringLiteral("/Reminder.dat"));
    QTest::mouseClick(form->GradBtn2, Qt::LeftButton);
    QCOMPARE(textosMostrados(), QStringList{TformConversor::textoSucesso()});
    const QList<test::Reminder> linhas = m_alias->reminders();
    QCOMPARE(linhas.size(), 2);
    QCOMPARE(linhas[0].lembrete, QStringLiteral("texto 0"));
    QCOMPARE(linhas[1].lembrete, QStringLiteral("texto 1"));
    QVERIFY(!QFileInfo::exists(backup + QStringLiteral("/Teste.dat")));
    // The bytes read before the run must match exactly, because the run works on a copy.
    QCOMPARE(le(backup + QStringLiteral("/Reminder.dat")), original); // 1.x data untouched
    QVERIFY(!form->isVisible());
    QCOMPARE(fechado.count(), 1);
}

void TestConversor::converte_data()
{
    QTest::addColumn<int>("registros");
    QTest::addColumn<int>("semTexto");
    QTest::addColumn<int>("sobra");
    QTest::addColumn<QList<int>>("convertidos");

    // Each row lists which record indices must end up converted, in the order the rows are read
    // back.
    QTest::newRow("três registros") << 3 << -1 << 0 << QList<int>{0, 1, 2};
    QTest::newRow("Reminder.dat vazio") << 0 << -1 << 0 << QList<int>{};
    QTest::newRow("1.LBT ausente") << 3 << 1 << 0 << QList<int>{0, 2};
    QTest::newRow("0.LBT ausente") << 3 << 0 << 0 << QList<int>{1, 2};
    QTest::newRow("último texto ausente") << 3 << 2 << 0 << QList<int>{0, 1};
    // Two whole records plus 5 stray bytes: both records convert, and the partial third one is
    // named as left out.
    QTest::newRow("registro incompleto no fim") << 2 << -1 << 5 << QList<int>{0, 1};
}

// Every record that can be read is converted; one that cannot (its text missing, a
// partial record at the end) is left out and named, and the run still succeeds. A
// second run over the same data adds nothing and says so.
void TestConversor::converte()
{
    QFETCH(int, registros);
    QFETCH(int, semTexto);
    QFETCH(int, sobra);
    QFETCH(QList<int>, convertidos);

    // Returns the Reminder.dat path so the check for the removed working copy can find its folder
    // later.
    const QString reminderDat = dadosNoRegistro(registros, semTexto, sobra);
    auto form = abreJanela();
    QVERIFY(form->DadosEncontrados);
    QSignalSpy fechado(form.get(), &TformConversor::fechado);
    QTest::mouseClick(form->GradBtn2, Qt::LeftButton);

    const QList<test::Reminder> lidas = m_alias->reminders();
    QCOMPARE(lidas.size(), convertidos.size());
    for (int i = 0; i < lidas.size(); ++i) {
        const int n = convertidos[i];
        QCOMPARE(lidas[i].lembrete, QStringLiteral("texto %1").arg(n));
        QCOMPARE(lidas[i].data, QDate(1999, 1, 1).addDays(n));
        QCOMPARE(lidas[i].hora, QTime(12, 0));
        // Converted reminders are stored with repetition 1.
        QCOMPARE(lidas[i].repeticao.toInt(), 1);
        // Converted reminders fall due: Exibindo reads false.
        QVERIFY(lidas[i].exibindo.isValid());
        // The column holds 0 as a valid value, not NULL.
        QCOMPARE(lidas[i].exibindo.toInt(), 0);
    }

    const QStringList caixas = textosMostrados();
    QVERIFY(!caixas.isEmpty());
    QCOMPARE(caixas[0], TformConversor::textoSucesso());
    QCOMPARE(MessageBox::shown()[0].caption, QStringLiteral("Avisora 99"));
    // Something was left out when a text was missing or partial-record bytes were present. In that
    // case a second box follows the success box.
    const bool faltou = semTexto >= 0 || sobra > 0;
    QCOMPARE(caixas.size(), faltou ? 2 : 1);
    if (faltou) {
        // The index named is the record whose text is missing; otherwise it is registros, the
        // index of the partial record after the last whole one (2 for the row with two records and
        // 5 extra bytes).
        const int fora = semTexto >= 0 ? semTexto : registros;
        // textoPassados with an empty list, once trimmed, is the fixed opening that comes before
        // the list of records left out.
        QVERIFY2(caixas[1].startsWith(TformConversor::textoPassados({}).trimmed()), qPrintable(caixas[1]));
        QVERIFY2(caixas[1].contains(QStringLiteral("Lembrete %1: ").arg(fora)), qPrintable(caixas[1]));
        if (semTexto >= 0)
            QVERIFY2(caixas[1].contains(QStringLiteral("%1.LBT").arg(semTexto)), qPrintable(caixas[1]));
    }

    // The clean-up ran fully whatever the outcome.
    QVERIFY(!QFileInfo::exists(QFileInfo(reminderDat).absolutePath() + QStringLiteral("/Teste.dat")));
    // The window is enabled again and no override cursor remains, even though the run succeeded
    // and closed the window.
    QVERIFY(form->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!form->isVisible());
    QCOMPARE(fechado.count(), 1);

    // Once more: nothing added twice.
    MessageBox::clearShown();
    auto outra = abreJanela();
    QTest::mouseClick(outra->GradBtn2, Qt::LeftButton);
    QCOMPARE(m_alias->reminders().size(), convertidos.size());
    // With nothing converted the first time there is nothing already stored to report, so the
    // message is only checked when some rows exist.
    if (!convertidos.isEmpty())
        QVERIFY(textosMostrados().contains(TformConversor::textoJaCadastrados(int(convertidos.size()))));
}

void TestConversor::dataEHora_data()
{
    QTest::addColumn<double>("diaHora");
    QTest::addColumn<QDate>("data");
    QTest::addColumn<QTime>("hora");

    // The fraction 0.35416666 of a day is 8.5 hours, so this value stands for 08:30.
    QTest::newRow("1/1/1999 08:30 como 1.x o grava") << 729755.35416666666 << QDate(1999, 1, 1) << QTime(8, 30);
    QTest::newRow("1/1/1999 12:00") << 729755.5 << QDate(1999, 1, 1) << QTime(12, 0);
    QTest::newRow("1/1/2001 08:30") << dia1x(QDate(2001, 1, 1), QTime(8, 30)) << QDate(2001, 1, 1) << QTime(8, 30);
    // A leap day at midnight, whose fraction is exactly zero.
    QTest::newRow("29/2/2000 meia-noite") << dia1x(QDate(2000, 2, 29)) << QDate(2000, 2, 29) << QTime(0, 0);
    // A late date at 23:59, close to the end of the day.
    QTest::newRow("31/12/2050 23:59") << dia1x(QDate(2050, 12, 31), QTime(23, 59)) << QDate(2050, 12, 31)
                                      << QTime(23, 59);
}

void TestConversor::dataEHora()
{
    QFETCH(double, diaHora);
    QFETCH(QDate, data);
    QFETCH(QTime, hora);

    gravaRegistro(m_alias->registryPath(), raiz() + QStringLiteral("/programas"));
    const QString pasta = raiz() + QStringLiteral("/programas/Zimbrel/Lembrete/Dados");
    // A single record whose day value comes from the row, with its text in 0.LBT.
    grava(pasta + QStringLiteral("/Reminder.dat"), dados1x({diaHora}));
    grava(pasta + QStringLiteral("/0.LBT"), "lembrete");

    auto form = abreJanela();
    QTest::mouseClick(form->GradBtn2, Qt::LeftButton);
    QCOMPARE(textosMostrados(), QStringList{TformConversor::textoSucesso()});
    const QList<test::Reminder> linhas = m_alias->reminders();
    QCOMPARE(linhas.size(), 1);
    QCOMPARE(linhas[0].data, data);
    QCOMPARE(linhas[0].hora, hora);
}

void TestConversor::textoWindows1252()
{
    gravaRegistro(m_alias->registryPath(), raiz() + QStringLiteral("/programas"));
    const QString pasta = raiz() + QStringLiteral("/programas/Zimbrel/Lembrete/Dados");
    grava(pasta + QStringLiteral("/Reminder.dat"), dados1x({diaDoRegistro(0)}));
    // Windows-1252: ã ç é, typographic quotes and dash, a no-break space, the euro;
    // one lone LF line end.
    grava(pasta + QStringLiteral("/0.LBT"),
          QByteArray("Reuni\xe3o: a\xe7\xe3o, caf\xe9\r\n\x93" "aspas\x94 \x96 R$\xa0" "100\n\x80 5"));

    auto form = abreJanela();
    QTest::mouseClick(form->GradBtn2, Qt::LeftButton);
    QCOMPARE(textosMostrados(), QStringList{TformConversor::textoSucesso()});
    const QList<test::Reminder> linhas = m_alias->reminders();
    QCOMPARE(linhas.size(), 1);
    // The existing CRLF is kept and the lone LF becomes CRLF in the stored text.
    QCOMPARE(linhas[0].lembrete,
             QString::fromUtf8("Reunião: ação, café\r\n“aspas” – R$\u00a0" "100\r\n€ 5"));
    // The index of the texts (what --procura searches) has it, accents and case folded.
    for (const char *busca : {"\"reuniao acao cafe\"", "ASPAS", "\"r 100\""})
        QCOMPARE(m_alias->scalar(QStringLiteral("select count(*) from lembretes_busca where lembretes_busca match ?"),
                                 {QString::fromUtf8(busca)})
                     .toInt(),
                 1);
    // The FTS5 'integrity-check' command makes SQLite report an error when the search index
    // disagrees with the stored texts.
    m_alias->exec(QStringLiteral("insert into lembretes_busca (lembretes_busca, rank) values ('integrity-check', 1)"));
}

// A 1.x text of 10 MB is stored cut to what every window takes, and the run names it.
void TestConversor::textoLongoDemaisCortadoENomeado()
{
    gravaRegistro(m_alias->registryPath(), raiz() + QStringLiteral("/programas"));
    const QString pasta = raiz() + QStringLiteral("/programas/Zimbrel/Lembrete/Dados");
    grava(pasta + QStringLiteral("/Reminder.dat"), dados1x({diaDoRegistro(0), diaDoRegistro(1)}));
    grava(pasta + QStringLiteral("/0.LBT"), "curto");
    // 10 * 1024 * 1024 = 10485760 bytes, the character count the textoCortados message is expected
    // to name.
    grava(pasta + QStringLiteral("/1.LBT"), QByteArray(10 * 1024 * 1024, 'x'));

    auto form = abreJanela();
    QTest::mouseClick(form->GradBtn2, Qt::LeftButton);
    QCOMPARE(textosMostrados(),
             (QStringList{TformConversor::textoSucesso(),
                          TformConversor::textoCortados({QStringLiteral("1.LBT (10485760 caracteres)")})}));
    const QList<test::Reminder> linhas = m_alias->reminders();
    QCOMPARE(linhas.size(), 2);
    // The order in which the two rows come back is not checked, so the texts are sorted before
    // they are compared.
    QStringList textos{linhas[0].lembrete, linhas[1].lembrete};
    textos.sort();
    // The long text is stored as exactly 1023 characters.
    QCOMPARE(textos, (QStringList{QStringLiteral("curto"), QString(1023, u'x')}));
}

// avisora writing the alias file while the converter runs: the converter's posts wait
// for the other write to end instead of failing with "database is locked".
void TestConversor::bancoOcupadoPorOutraConexao()
{
    // Three records for the converter, plus one row the other connection inserts, make 4 rows in
    // the end.
    dadosNoRegistro(3);
    const QString banco = m_alias->databasePath();
    // pronto carries an empty string once the other connection holds the write lock, or its error
    // message if opening or locking failed. podeSoltar lets that thread start its countdown to
    // COMMIT.
    std::promise<QString> pronto;
    std::promise<void> podeSoltar;
    std::thread outro([&] {
        bool avisado = false;
        try {
            Connection db(banco, Connection::OpenMode::ReadWrite, QStringLiteral("outro"));
            // BEGIN IMMEDIATE takes SQLite's write lock at once, not at the first write, so the
            // converter meets a database that is already busy.
            db.exec(QStringLiteral("BEGIN IMMEDIATE"));
            db.exec(QStringLiteral("INSERT INTO lembretes (Data, Hora, Lembrete, Repeticao) "
                                   "VALUES ('2030-01-01', '10:00:00.000', 'do avisora', 1)"));
            // Reported only after the INSERT, while the lock is held. avisado keeps the catch from
            // setting the promise a second time, which would throw.
            pronto.set_value(QString());
            avisado = true;
            // Hold the write a while after the converter began waiting for it.
            podeSoltar.get_future().wait();
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            db.exec(QStringLiteral("COMMIT"));
        } catch (const Error &e) {
            if (!avisado)
                pronto.set_value(e.message());
        }
    });
    // Blocks until the other thread has either locked the database or failed.
    const QString erro = pronto.get_future().get();
    if (!erro.isEmpty()) {
        // The thread is joined before QFAIL returns, because destroying a joinable std::thread
        // ends the program.
        outro.join();
        QFAIL(qPrintable(erro));
    }

    auto form = abreJanela();
    // Released just before the click, so the 700 ms hold overlaps the converter's writes on this
    // thread.
    podeSoltar.set_value();
    QTest::mouseClick(form->GradBtn2, Qt::LeftButton);
    outro.join();

    QCOMPARE(textosMostrados(), QStringList{TformConversor::textoSucesso()});
    // 3 converted rows plus the other connection's committed row.
    QCOMPARE(m_alias->count(), 4);
}

void TestConversor::aliasAusente()
{
    const QString reminderDat = dadosNoRegistro(2);
    // AVISORA_DB now names a file that does not exist, and Database::reset is called after the
    // change.
    qputenv("AVISORA_DB", (m_alias->folder() + QStringLiteral("/nao-existe.db")).toLocal8Bit());
    Database::reset();

    auto form = abreJanela();
    QTest::mouseClick(form->GradBtn2, Qt::LeftButton);
    const QList<MessageBox::Shown> &caixas = MessageBox::shown();
    // Two boxes: first textoErro, then one whose text contains the database file's name.
    QCOMPARE(caixas.size(), 2);
    QCOMPARE(caixas[0].text, TformConversor::textoErro());
    QVERIFY2(caixas[1].text.contains(QStringLiteral("nao-existe.db")), qPrintable(caixas[1].text));
    // The working copy is removed, the window is re-enabled, the cursor is restored and the window
    // is closed, even when the run fails.
    QVERIFY(!QFileInfo::exists(QFileInfo(reminderDat).absolutePath() + QStringLiteral("/Teste.dat")));
    QVERIFY(form->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!form->isVisible());
}

void TestConversor::sair()
{
    dadosNoRegistro(2);
    {
        auto form = abreJanela();
        QSignalSpy fechado(form.get(), &TformConversor::fechado);
        // GradBtn1 is the "Sai&r" button: it closes the window without converting anything.
        QTest::mouseClick(form->GradBtn1, Qt::LeftButton);
        QVERIFY(!form->isVisible());
        QCOMPARE(fechado.count(), 1);
    }
    {
        auto form = abreJanela(); // the close box does the same
        QSignalSpy fechado(form.get(), &TformConversor::fechado);
        QVERIFY(form->close());
        QCOMPARE(fechado.count(), 1);
    }
    // Neither way of closing converted a record or showed a box.
    QCOMPARE(m_alias->count(), 0);
    QVERIFY(MessageBox::shown().isEmpty());
}

AVISORA_TEST_MAIN(TestConversor)

#include "tst_conversor.moc"
