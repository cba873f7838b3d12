// A damaged registry file at start: the settings store falls back and goes on.
//
// A file that cannot be read as a JSON object (empty, cut short, not JSON, binary) is
// kept aside untouched and the first-run defaults are written to a new file; values
// and keys of the wrong types fall back value by value and are left as they are. In
// every case the store can save and read back a choice afterwards.
#include "settings/avisora_configdados.h"
#include "tests/support/core/test_alias.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace avisora;

namespace {

const QByteArray kMain = "HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Avisora 2.0";
const QByteArray kCores = "HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Avisora 2.0\\\\Cores";

QByteArray json(const QByteArray &main, const QByteArray &cores)
{
    return "{\"" + kMain + "\": " + main + ", \"" + kCores + "\": " + cores + "}";
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

enum class Som { Padrao, Vazio, Lido };

} // namespace

Q_DECLARE_METATYPE(Som)

class TestRegistroDanificado : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_alias = std::make_unique<avisora::test::TestAlias>();
        m_pasta = m_alias->folder() + QStringLiteral("/programa");
        QDir().mkpath(m_pasta);
        DefinePastaPrograma(m_pasta);
        SomLembrete.clear();
        IdxTexto = IdxFundo = 0;
    }
    void cleanup()
    {
        DefinePastaPrograma(QString());
        m_alias.reset();
    }

    void fallbacks_data();
    void fallbacks();
    void registroEhUmaPasta();

private:
    std::unique_ptr<avisora::test::TestAlias> m_alias;
    QString m_pasta;
};

void TestRegistroDanificado::fallbacks_data()
{
    QTest::addColumn<QByteArray>("conteudo");
    QTest::addColumn<bool>("posto_de_lado"); // kept aside, defaults written anew
    QTest::addColumn<Som>("som");
    QTest::addColumn<int>("texto");
    QTest::addColumn<int>("fundo");

    const QByteArray bom = json("{\"Som\": \"/opt/sino.wav\"}", "{\"IdxTexto\": 4, \"IdxFundo\": 15}");
    QTest::newRow("arquivo vazio") << QByteArray() << true << Som::Padrao << 0 << 11;
    QTest::newRow("só espaços e quebras de linha") << QByteArray(" \n\r\n\t") << true << Som::Padrao << 0 << 11;
    QTest::newRow("truncado no meio de um valor") << bom.left(bom.size() / 2) << true << Som::Padrao << 0 << 11;
    QTest::newRow("truncado antes da última chave") << bom.chopped(1) << true << Som::Padrao << 0 << 11;
    QTest::newRow("não é JSON") << QByteArray("Som=/opt/sino.wav\nIdxTexto=4\n") << true << Som::Padrao << 0 << 11;
    QTest::newRow("lixo binário") << QByteArray("\x00\xff\xfe\x01{\x00}", 7) << true << Som::Padrao << 0 << 11;
    QTest::newRow("JSON que é uma lista") << QByteArray("[{\"Som\": \"/opt/sino.wav\"}]") << true << Som::Padrao << 0 << 11;
    QTest::newRow("JSON que é um texto") << QByteArray("\"Avisora\"") << true << Som::Padrao << 0 << 11;
    QTest::newRow("arquivo bom, para comparar") << bom << false << Som::Lido << 4 << 15;
    QTest::newRow("valores de outros tipos")
        << json("{\"Som\": 12}", "{\"IdxTexto\": \"4\", \"IdxFundo\": true}") << false << Som::Padrao << 0 << 11;
    QTest::newRow("valores nulos")
        << json("{\"Som\": null}", "{\"IdxTexto\": null, \"IdxFundo\": null}") << false << Som::Padrao << 0 << 11;
    QTest::newRow("números fora de 32 bits")
        << json("{\"Som\": \"/opt/sino.wav\"}", "{\"IdxTexto\": 1e300, \"IdxFundo\": -2147483649}")
        << false << Som::Lido << 0 << 11;
    QTest::newRow("listas e objetos no lugar dos valores")
        << json("{\"Som\": [\"/opt/sino.wav\"]}", "{\"IdxTexto\": [4], \"IdxFundo\": {\"v\": 15}}")
        << false << Som::Padrao << 0 << 11;
    // A key whose member is not an object holds no values: "Som" reads as absent.
    QTest::newRow("chaves que não são objetos") << json("\"/opt/sino.wav\"", "7") << false << Som::Vazio << 0 << 11;
}

void TestRegistroDanificado::fallbacks()
{
    QFETCH(QByteArray, conteudo);
    QFETCH(bool, posto_de_lado);
    QFETCH(Som, som);
    QFETCH(int, texto);
    QFETCH(int, fundo);

    const QString arquivo = m_alias->registryPath();
    {
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }

    LeConfiguracoes();

    switch (som) {
    case Som::Padrao: QCOMPARE(SomLembrete, SomPadrao()); break;
    case Som::Vazio: QCOMPARE(SomLembrete, QString()); break;
    case Som::Lido: QCOMPARE(SomLembrete, QStringLiteral("/opt/sino.wav")); break;
    }
    QCOMPARE(IdxTexto, texto);
    QCOMPARE(IdxFundo, fundo);
    QCOMPARE(CorTexto, CorDaPaleta(texto));
    QCOMPARE(CorFundo, CorDaPaleta(fundo));

    const QStringList deLado = QDir(m_alias->folder()).entryList({QStringLiteral("registry.json.corrompido-*")}, QDir::Files);
    if (posto_de_lado) {
        // The damaged file is kept as it was; the defaults went into a new, good file.
        QCOMPARE(deLado.size(), 1);
        QCOMPARE(readAll(m_alias->folder() + QLatin1Char('/') + deLado.first()), conteudo);
        const QJsonObject novo = QJsonDocument::fromJson(readAll(arquivo)).object();
        QVERIFY2(!novo.isEmpty(), readAll(arquivo).constData());
    } else {
        QVERIFY(deLado.isEmpty());
        QCOMPARE(readAll(arquivo), conteudo); // fallbacks write nothing back
    }

    // The store goes on: a choice saved now is read back.
    SomLembrete = QStringLiteral("/opt/outro.wav");
    IdxTexto = 9;
    IdxFundo = 7;
    GravaConfiguracoes();
    SomLembrete.clear();
    IdxTexto = IdxFundo = 0;
    LeConfiguracoes();
    QCOMPARE(SomLembrete, QStringLiteral("/opt/outro.wav"));
    QCOMPARE(IdxTexto, 9);
    QCOMPARE(IdxFundo, 7);
}

void TestRegistroDanificado::registroEhUmaPasta()
{
    // Nothing can be read or written there: every load yields the defaults, nothing
    // is reported, and the folder stays as it is.
    const QString arquivo = m_alias->registryPath();
    QVERIFY(QDir().mkpath(arquivo + QStringLiteral("/dentro")));
    LeConfiguracoes();
    QCOMPARE(SomLembrete, SomPadrao());
    QCOMPARE(IdxTexto, 0);
    QCOMPARE(IdxFundo, 11);
    QVERIFY(QFileInfo(arquivo + QStringLiteral("/dentro")).isDir());
    IdxTexto = 4;
    GravaConfiguracoes(); // fails silently
    LeConfiguracoes();
    QCOMPARE(IdxTexto, 0);
}

QTEST_GUILESS_MAIN(TestRegistroDanificado)
#include "tst_registro_danificado.moc"
