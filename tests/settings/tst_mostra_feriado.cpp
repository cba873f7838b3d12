// The holiday lookup: the label's text, colour and visibility for one day.
#include "settings/avisora_configdados.h"
#include "store/avisora_dados.h"
#include "tests/support/core/test_alias.h"
#include "tests/support/test_main.h"

#include <QFile>
#include <QLabel>

using namespace avisora;

namespace {

// One calendar row for init to insert, with its date stored as ISO text; the existing field
// comments give the meaning of an invalid value.
struct Dia {
    QDate data;
    QVariant feriado; // invalid: left out (the column's default)
    QVariant evento;  // invalid: blank (NULL)
};

// Rows of the test's own holiday calendar.
const QList<Dia> kCalendario = {
    {{2001, 7, 9}, true, QStringLiteral("Revolução Constitucionalista#Dia do Soldado Paulista")},
    {{2001, 7, 10}, false, QStringLiteral("Dia da Pizza")},
    {{2001, 7, 11}, QVariant(), QStringLiteral("Sem marca de feriado")},
    {{2001, 7, 12}, false, QString()},
    {{2001, 7, 13}, true, QStringLiteral("Dia do Rock#")},
    {{2001, 7, 14}, false, QVariant()},
};

// Reads the palette's WindowText role, which is the colour the tests compare against red (255, 0,
// 0) for holidays and black (0, 0, 0) otherwise.
QColor corDoTexto(const QLabel &label)
{
    return label.palette().color(QPalette::WindowText);
}

} // namespace

// init and cleanup bracket every test function, so each one starts from a freshly filled calendar
// and a new data module.
class TestMostraFeriado : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void found_data();
    void found();
    void missingDateHidesThenFoundShows();
    void invalidDateRaisesAndClosesTable();
    void leadingZerosRead();
    void missingAliasRaises();

private:
    std::unique_ptr<test::TestAlias> m_alias;
    std::unique_ptr<TDataModule1> m_dados;
};

void TestMostraFeriado::init()
{
    // The test's own holiday calendar in place of the delivered one.
    m_alias = std::make_unique<test::TestAlias>(AliasRows{data::repeticoes(), {}});
    for (const Dia &dia : kCalendario) {
        const QString isoDia = dia.data.toString(Qt::ISODate);
        // With a valid Feriado flag all three columns are inserted; otherwise the column is left
        // out so its default applies. For example, the 11/7/2001 row takes the two-column insert,
        // and found_data expects black for it.
        if (dia.feriado.isValid())
            m_alias->exec("INSERT INTO feriados (Dia, Feriado, Evento) VALUES (?, ?, ?)",
                          {isoDia, dia.feriado, dia.evento});
        else
            m_alias->exec("INSERT INTO feriados (Dia, Evento) VALUES (?, ?)", {isoDia, dia.evento});
    }
    m_dados = std::make_unique<TDataModule1>();
}

void TestMostraFeriado::cleanup()
{
    // Released in reverse order of creation: the data module before the alias.
    m_dados.reset();
    m_alias.reset();
}

void TestMostraFeriado::found_data()
{
    // The date is given as day/month/year without padding, the form MostraFeriado and
    // ConsultaFeriado take.
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QColor>("cor");
    const QColor vermelho(255, 0, 0), preto(0, 0, 0);
    // The event text is split at each '#' into one line per part under the heading, and Feriado
    // true gives red.
    QTest::newRow("feriado com dois eventos: três linhas, vermelho")
        << "9/7/2001"
        << "Neste dia comemora-se:\nRevolução Constitucionalista\nDia do Soldado Paulista" << vermelho;
    QTest::newRow("não feriado: preto") << "10/7/2001" << "Neste dia comemora-se:\nDia da Pizza" << preto;
    QTest::newRow("Feriado em branco: preto")
        << "11/7/2001" << "Neste dia comemora-se:\nSem marca de feriado" << preto;
    // An empty event string still yields the heading followed by one empty line.
    QTest::newRow("Evento vazio: título e linha vazia") << "12/7/2001" << "Neste dia comemora-se:\n" << preto;
    // A trailing '#' leaves an empty last part, so the text ends in a newline.
    QTest::newRow("Evento terminado em #: última linha vazia")
        << "13/7/2001" << "Neste dia comemora-se:\nDia do Rock\n" << vermelho;
    // A NULL event reads the same as an empty one.
    QTest::newRow("Evento em branco: título e linha vazia") << "14/7/2001" << "Neste dia comemora-se:\n" << preto;
}

void TestMostraFeriado::found()
{
    QFETCH(QString, data);
    QFETCH(QString, texto);
    QFETCH(QColor, cor);

    // The label starts hidden with other text, so passing shows that MostraFeriado both replaces
    // the text and shows the label.
    QLabel labelHoje;
    labelHoje.setText("antes");
    labelHoje.hide();
    MostraFeriado(data, &labelHoje);
    QCOMPARE(labelHoje.text(), texto);
    QCOMPARE(corDoTexto(labelHoje), cor);
    QVERIFY(!labelHoje.isHidden());
    QVERIFY(!m_dados->tableFeriados->isOpen());

    // ConsultaFeriado gives the same result without a label; its feriado flag is true exactly when
    // the expected colour is red.
    const FeriadoDoDia dia = ConsultaFeriado(data);
    QVERIFY(dia.encontrado);
    QCOMPARE(dia.texto, texto);
    QCOMPARE(dia.feriado, cor == QColor(255, 0, 0));
}

void TestMostraFeriado::missingDateHidesThenFoundShows()
{
    QLabel labelHoje;
    MostraFeriado("9/7/2001", &labelHoje);
    const QString textoFeriado = labelHoje.text();

    // No calendar row exists for 15/7/2001, so the label is only hidden, keeping the text and
    // colour of the previous call.
    MostraFeriado("15/7/2001", &labelHoje);
    QVERIFY(labelHoje.isHidden());
    QCOMPARE(labelHoje.text(), textoFeriado);            // unchanged
    QCOMPARE(corDoTexto(labelHoje), QColor(255, 0, 0)); // unchanged
    QVERIFY(!m_dados->tableFeriados->isOpen());
    QVERIFY(!ConsultaFeriado("15/7/2001").encontrado);

    // A found date after a missing one makes the label visible again.
    MostraFeriado("10/7/2001", &labelHoje);
    QVERIFY(!labelHoje.isHidden());
    QCOMPARE(labelHoje.text(), QString("Neste dia comemora-se:\nDia da Pizza"));
    QCOMPARE(corDoTexto(labelHoje), QColor(0, 0, 0));
}

void TestMostraFeriado::invalidDateRaisesAndClosesTable()
{
    QLabel labelHoje;
    MostraFeriado("9/7/2001", &labelHoje);
    // 2001 is not a leap year, so 29/2/2001 raises ConvertError; the label keeps its state from
    // 9/7 and the table is still closed.
    QVERIFY_THROWS_EXCEPTION(ConvertError, MostraFeriado("29/2/2001", &labelHoje));
    QVERIFY(!m_dados->tableFeriados->isOpen());
    QVERIFY(!labelHoje.isHidden());
    QCOMPARE(corDoTexto(labelHoje), QColor(255, 0, 0));
    QVERIFY(labelHoje.text().startsWith("Neste dia comemora-se:\nRevolução"));

    try {
        // April has 30 days; the error message must quote the input as given.
        ConsultaFeriado("31/4/2001");
        QFAIL("an invalid date must raise");
    } catch (const ConvertError &e) {
        QVERIFY2(e.message().contains("31/4/2001"), qPrintable(e.message()));
    }
    QVERIFY(!m_dados->tableFeriados->isOpen());

    // The next valid date works as before.
    MostraFeriado("10/7/2001", &labelHoje);
    QCOMPARE(corDoTexto(labelHoje), QColor(0, 0, 0));
}

void TestMostraFeriado::leadingZerosRead()
{
    // Zero-padded day and month are accepted as well.
    QVERIFY(ConsultaFeriado("09/07/2001").encontrado);
}

void TestMostraFeriado::missingAliasRaises()
{
    QLabel labelHoje;
    MostraFeriado("9/7/2001", &labelHoje);
    // With AVISORA_DB naming a file that does not exist and Database::reset called, the next
    // lookup is expected to raise EngineError while the label keeps its earlier red, visible
    // state.
    qputenv("AVISORA_DB", QFile::encodeName(m_alias->folder() + "/nao-existe.db"));
    Database::reset();
    QVERIFY_THROWS_EXCEPTION(EngineError, MostraFeriado("10/7/2001", &labelHoje));
    QVERIFY(!m_dados->tableFeriados->isOpen());
    QVERIFY(!labelHoje.isHidden());
    QCOMPARE(corDoTexto(labelHoje), QColor(255, 0, 0));
}

AVISORA_TEST_MAIN(TestMostraFeriado)
#include "tst_mostra_feriado.moc"
