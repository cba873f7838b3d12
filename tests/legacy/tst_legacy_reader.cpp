// The 1.x data reader: working copy, records, texts and every failure on the way.
#include "legacy/legacy_reader.h"
#include "tests/legacy/legacy_fixture.h"
#include "platform/core/datetime.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QFileInfo>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

using namespace avisora::legacy;
using namespace avisora::legacy::test;

namespace {

// Reads every record; the records delivered before the reading ended.
QList<LegacyRecord> leTudo(LegacyReader &leitor)
{
    // next() returning false is taken as the end of the list, whatever the reason; the test then
    // asks hasError(), atEnd() and skipped() to tell a clean end from a failure.
    QList<LegacyRecord> lidos;
    // A single LegacyRecord is refilled by each call; append stores a copy, so a later next()
    // leaves the entries already in the list unchanged.
    for (LegacyRecord r; leitor.next(r);)
        lidos.append(r);
    return lidos;
}

// Serves a buffer and fails every read at or past `falhaEm`; as a sink, fails once
// `falhaEm` bytes were taken.
class DispositivoFalho : public QIODevice {
public:
    // falhaEm is a byte offset. As a source, reads succeed up to it and fail from there on. As a
    // sink, it caps the total bytes accepted, so 0 makes the very first write fail.
    DispositivoFalho(QByteArray dados, qint64 falhaEm) : m_dados(std::move(dados)), m_falhaEm(falhaEm) {}
    // Being non-sequential makes QIODevice advance pos() by each read, and readData relies on
    // pos() to know where it stands in m_dados.
    bool isSequential() const override { return false; }
    // The full buffer size is reported even though reads stop at falhaEm. The caller therefore
    // sees bytes still to come and runs into the failure rather than an end of data.
    qint64 size() const override { return m_dados.size(); }
    QByteArray dados() const { return m_dados; }

protected:
    qint64 readData(char *destino, qint64 maximo) override
    {
        // The tests open the device Unbuffered, so pos() is exactly the count of bytes already
        // returned by earlier readData calls.
        const qint64 p = pos();
        // Once the position has reached falhaEm, every call fails with the error string the tests
        // look for. With falhaEm 10, one 22-byte request returns 10 bytes and the next call
        // returns -1.
        if (p >= m_falhaEm) {
            setErrorString(QStringLiteral("falha simulada"));
            return -1;
        }
        // The count is limited by the request, by the data left and by the distance to falhaEm.
        // With 44 bytes, falhaEm 21 and a request of 22 at position 0, min(22, 44, 21) gives 21.
        const qint64 n = std::min({maximo, qint64(m_dados.size()) - p, m_falhaEm - p});
        std::memcpy(destino, m_dados.constData() + p, size_t(n));
        return n;
    }
    qint64 writeData(const char *origem, qint64 tamanho) override
    {
        // The check uses the bytes already taken, not the request. With falhaEm 10, a 22-byte
        // write takes 10 bytes and returns 10, and the next write fails.
        if (m_dados.size() >= m_falhaEm) {
            setErrorString(QStringLiteral("disco cheio simulado"));
            return -1;
        }
        // Takes only what still fits below falhaEm, so a caller that loops on partial writes
        // reaches the failing call on its next attempt.
        const qint64 n = std::min(tamanho, m_falhaEm - m_dados.size());
        m_dados.append(origem, n);
        return n;
    }

private:
    // As a source this holds the bytes to serve; as a sink it starts empty and grows with every
    // accepted write.
    QByteArray m_dados;
    qint64 m_falhaEm;
};

} // namespace

// Covers LegacyReader end to end on QTemporaryDir folders built by the fixture, and the free
// functions readRegistroLembrete, readLegacyText, decodeLegacyText and widenLegacyData on
// in-memory and failing devices.
class TestLegacyReader : public QObject {
    Q_OBJECT

private slots:
    // registros is the count of whole records in Reminder.dat, sobra the count of leftover bytes
    // after them, and tamanhoCopia the expected size of Teste.dat. Reminder.dat holds 22 bytes per
    // record (checked at the end of the test), while the copy holds 24.
    void workingCopyAndRecords_data()
    {
        QTest::addColumn<int>("registros");
        QTest::addColumn<int>("sobra");
        QTest::addColumn<int>("tamanhoCopia");
        QTest::newRow("vazio") << 0 << 0 << 0;
        QTest::newRow("um registro") << 1 << 0 << 24;
        QTest::newRow("44 bytes") << 2 << 0 << 48;
        // 45 = 2 × 22 + 1. The copy widens the two records to 2 × 24 and appends the one stray
        // byte as it is, giving 49.
        QTest::newRow("45 bytes: registro parcial") << 2 << 1 << 49;
        // 21 bytes are fewer than one record, so nothing is widened, and the copy is the 21 bytes
        // unchanged.
        QTest::newRow("só um registro parcial") << 0 << 21 << 21;
        // Twelve records need texts named 10.LBT and 11.LBT, so text names with two digits are
        // read too.
        QTest::newRow("doze registros: 10.LBT e 11.LBT") << 12 << 0 << 12 * 24;
    }
    void workingCopyAndRecords()
    {
        QFETCH(int, registros);
        QFETCH(int, sobra);
        QFETCH(int, tamanhoCopia);
        QTemporaryDir pasta;
        montaPasta(pasta.path(), registros, sobra);

        LegacyReader leitor;
        // makeWorkingCopy is given the path of Reminder.dat. The copy is written beside it as
        // Teste.dat, and the data folder is taken from that path.
        QVERIFY2(leitor.makeWorkingCopy(pasta.filePath("Reminder.dat")), qPrintable(leitor.errorString()));
        QCOMPARE(leitor.workingCopyPath(), pasta.filePath("Teste.dat"));
        QCOMPARE(leitor.dataFolder(), QDir(pasta.path()).absolutePath());
        // The copy is read straight from disk, so the comparisons check the bytes makeWorkingCopy
        // wrote, independently of how the reader later parses them.
        const QByteArray copia = le(pasta.filePath("Teste.dat"));
        QCOMPARE(copia.size(), tamanhoCopia);
        QByteArray esperada;
        for (int n = 0; n < registros; ++n)
            esperada += registroLembrete(registro1x(diaDoRegistro(n), char('A' + n)));
        esperada += QByteArray(sobra, 'z');
        QCOMPARE(copia, esperada);

        QVERIFY(leitor.open());
        const QList<LegacyRecord> lidos = leTudo(leitor);
        QCOMPARE(lidos.size(), registros);
        for (int n = 0; n < registros; ++n) {
            QCOMPARE(lidos.at(n).numero, n);
            // The reader stores each 1.x value shifted by 693594. For example, 729755.5 becomes
            // 36161.5, which dateTimeOfRecord shows is 1 Jan 1999 at 12:00.
            QCOMPARE(lidos.at(n).dataHora, diaDoRegistro(n) - 693594);
            // The text of record n comes from n.LBT, so the index in the data file selects the
            // text file.
            QCOMPARE(lidos.at(n).texto, QStringLiteral("texto %1").arg(n));
        }
        // A partial record at the end is passed over, named, and the reading ends there.
        QVERIFY2(!leitor.hasError(), qPrintable(leitor.errorString()));
        // A trailing partial record counts as reaching the end, not as an error.
        QVERIFY(leitor.atEnd());
        // Exactly one skipped message appears when leftover bytes exist; none otherwise.
        QCOMPARE(leitor.skipped().size(), sobra > 0 ? 1 : 0);
        // The message names the index the partial record would have had. Two whole records plus
        // one byte give "Lembrete 2: registro incompleto".
        if (sobra > 0)
            QVERIFY2(leitor.skipped().at(0).contains(QStringLiteral("Lembrete %1: registro incompleto").arg(registros)),
                     qPrintable(leitor.skipped().at(0)));
        LegacyRecord depois;
        // Once the end is reached, further calls to next() keep returning false.
        QVERIFY(!leitor.next(depois));

        leitor.removeWorkingCopy();
        QVERIFY(!QFile::exists(pasta.filePath("Teste.dat")));
        // Removing the copy leaves Reminder.dat at its narrow size. For 2 records and 1 leftover
        // byte that is 2 × 22 + 1 = 45 bytes.
        QCOMPARE(le(pasta.filePath("Reminder.dat")).size(), registros * 22 + sobra); // untouched
    }

    // valor1x is the raw 1.x double, and dia and hora are what it must decode to. An invalid QDate
    // marks a row the reader must refuse as Invalid.
    void dateTimeOfRecord_data()
    {
        QTest::addColumn<double>("valor1x");
        QTest::addColumn<QDate>("dia");
        QTest::addColumn<QTime>("hora");
        QTest::newRow("1/1/1999 12:00") << 729755.5 << QDate(1999, 1, 1) << QTime(12, 0);
        // 8.5 / 24 of a day is 08:30, added to the day number of 1 Jan 1999.
        QTest::newRow("1/1/1999 08:30") << 729755.0 + 8.5 / 24 << QDate(1999, 1, 1) << QTime(8, 30);
        QTest::newRow("1/1/2001 08:30") << 730486.0 + 8.5 / 24 << QDate(2001, 1, 1) << QTime(8, 30);
        QTest::newRow("29/2/2024 23:59") << 738945.0 + (23 * 60 + 59) / 1440.0 << QDate(2024, 2, 29) << QTime(23, 59);
        // 1.0 is the lowest value accepted (1 Jan of year 1), and 0.0 just below it is refused.
        QTest::newRow("1/1/0001, dia 1") << 1.0 << QDate(1, 1, 1) << QTime(0, 0);
        // 3652059 is the highest value accepted (31 Dec 9999); 3652060 one day later is refused.
        QTest::newRow("31/12/9999") << 3652059.0 << QDate(9999, 12, 31) << QTime(0, 0);
        QTest::newRow("zero: antes do ano 1") << 0.0 << QDate() << QTime();
        QTest::newRow("negativo") << -5.0 << QDate() << QTime();
        QTest::newRow("ano 10000") << 3652060.0 << QDate() << QTime();
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << QDate() << QTime();
        QTest::newRow("infinito") << std::numeric_limits<double>::infinity() << QDate() << QTime();
        QTest::newRow("1e300") << 1e300 << QDate() << QTime();
    }
    void dateTimeOfRecord()
    {
        QFETCH(double, valor1x);
        QFETCH(QDate, dia);
        QFETCH(QTime, hora);
        // The record is built in memory and widened, so this test needs no folder or text file.
        QByteArray bytes = registroLembrete(registro1x(valor1x, 'a'));
        QBuffer copia(&bytes);
        QVERIFY(copia.open(QIODevice::ReadOnly));
        double dataHora = -1;
        QString erro;
        // readRegistroLembrete reports one of Record, End, Invalid or Failed (all four appear in
        // these tests), filling dataHora and the error text through its arguments.
        const RecordRead lido = readRegistroLembrete(copia, dataHora, &erro);
        if (!dia.isValid()) {
            QCOMPARE(lido, RecordRead::Invalid);
            // A refused date is reported as Invalid with a message containing "inválida". The test
            // does not check dataHora in this case.
            QVERIFY2(erro.contains("inválida"), qPrintable(erro));
            return;
        }
        QCOMPARE(lido, RecordRead::Record);
        // For the first row, 729755.5 - 693594 = 36161.5, and ToQDate and ToQTime turn that into 1
        // Jan 1999 and 12:00.
        QCOMPARE(dataHora, valor1x - 693594);
        QCOMPARE(avisora::ToQDate(dataHora), dia);
        QCOMPARE(avisora::ToQTime(dataHora), hora);
        // The buffer held one record only, so the following read is End, not Invalid or Failed.
        QCOMPARE(readRegistroLembrete(copia, dataHora, &erro), RecordRead::End);
    }

    // Every line break becomes CR LF: a lone LF or a lone CR is one break, and LF CR or CR CR LF
    // is two. The text stops at the first zero byte, and bytes are decoded as Windows-1252.
    void texts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("texto");
        QTest::newRow("CR LF") << QByteArray("um\r\ndois") << QString("um\r\ndois");
        QTest::newRow("LF sozinho") << QByteArray("um\ndois\n") << QString("um\r\ndois\r\n");
        QTest::newRow("CR sozinho") << QByteArray("um\rdois") << QString("um\r\ndois");
        QTest::newRow("LF CR: duas linhas") << QByteArray("a\n\rb") << QString("a\r\n\r\nb");
        QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QString("a\r\n\r\nb");
        QTest::newRow("CR no fim") << QByteArray("a\r") << QString("a\r\n");
        QTest::newRow("vazio") << QByteArray() << QString();
        QTest::newRow("zero no meio") << QByteArray("antes\0depois", 12) << QString("antes");
        QTest::newRow("zero no início") << QByteArray("\0resto", 6) << QString();
        // The CR right before the zero still becomes a full CR LF, and the LF after the zero is
        // dropped with the rest, giving "a\r\n".
        QTest::newRow("CR antes do zero") << QByteArray("a\r\0\nb", 5) << QString("a\r\n");
        QTest::newRow("acentos do Windows-1252")
            << QByteArray("A\xe7\xe3o na manh\xe3, caf\xe9 \x93" "aspas\x94 \x80 100\x85")
            << QString::fromUtf8("Ação na manhã, café “aspas” € 100…");
        QTest::newRow("maiúsculas acentuadas") << QByteArray("\xc7\xc3O \xc9 \xd3TIMO") << QString::fromUtf8("ÇÃO É ÓTIMO");
        // These five bytes have no letter in Windows-1252; the expected text maps each one to the
        // code point with the same number.
        QTest::newRow("códigos sem letra") << QByteArray("\x81\x8d\x8f\x90\x9d")
                                           << QString(QChar(0x81)) + QChar(0x8d) + QChar(0x8f) + QChar(0x90) + QChar(0x9d);
    }
    void texts()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, texto);
        // Checks the plain decoding of bytes and then the same bytes read through a device, so
        // both paths must agree.
        QCOMPARE(decodeLegacyText(bytes), texto);
        QBuffer arquivo(&bytes);
        QVERIFY(arquivo.open(QIODevice::ReadOnly));
        // The variable is preset so an empty result, as in the rows "vazio" and "zero no início",
        // proves readLegacyText overwrote it.
        QString lido = "antigo";
        QVERIFY(readLegacyText(arquivo, lido));
        QCOMPARE(lido, texto);
    }

    // The table agrees with the system's own Windows-1252 decoder, where Qt has one.
    void windows1252AgreesWithQt()
    {
        // Qt offers this decoder only when its build includes the codec; otherwise the test is
        // skipped.
        QStringDecoder qt("Windows-1252");
        if (!qt.isValid())
            QSKIP("este Qt não traz o Windows-1252");
        // Byte 0 is left out because it ends a text. The five bytes with no letter are left out
        // here because texts() already checks them against their own code points.
        for (int b = 1; b < 256; ++b) {
            if (b == 0x81 || b == 0x8d || b == 0x8f || b == 0x90 || b == 0x9d)
                continue;
            const QByteArray byte(1, char(b));
            // One byte at a time, so any disagreement points at a single table entry.
            QCOMPARE(fromWindows1252(byte), QString(qt(byte)));
        }
    }

    void textFilesThroughReader()
    {
        QTemporaryDir pasta;
        // Four texts: LF line breaks, an empty file, Windows-1252 quotes, and a zero byte followed
        // by junk that must be cut off.
        const QList<QByteArray> textos{"linha 1\nlinha 2\n", "", "Reuni\xe3o \x93" "diretoria\x94", QByteArray("fim\0lixo", 8)};
        QByteArray dados;
        for (int n = 0; n < textos.size(); ++n) {
            // Record n is paired with n.LBT, so the order of the records decides which text each
            // one receives.
            dados += registro1x(diaDoRegistro(n), 'r');
            grava(pasta.filePath(QStringLiteral("%1.LBT").arg(n)), textos.at(n));
        }
        grava(pasta.filePath("Reminder.dat"), dados);

        LegacyReader leitor;
        QVERIFY(leitor.makeWorkingCopy(pasta.filePath("Reminder.dat")));
        QVERIFY(leitor.open());
        const QList<LegacyRecord> lidos = leTudo(leitor);
        QVERIFY2(!leitor.hasError(), qPrintable(leitor.errorString()));
        QCOMPARE(lidos.size(), 4);
        QCOMPARE(lidos.at(0).texto, QString("linha 1\r\nlinha 2\r\n"));
        QCOMPARE(lidos.at(1).texto, QString());
        QCOMPARE(lidos.at(2).texto, QString::fromUtf8("Reunião “diretoria”"));
        QCOMPARE(lidos.at(3).texto, QString("fim"));
    }

    // Three spellings of an old working copy, to show that a stale copy is found whatever its
    // case.
    void staleCopyReplaced_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::newRow("Teste.dat") << "Teste.dat";
        QTest::newRow("TESTE.DAT") << "TESTE.DAT";
        QTest::newRow("teste.dat") << "teste.dat";
    }
    void staleCopyReplaced()
    {
        QFETCH(QString, nome);
        QTemporaryDir pasta;
        montaPasta(pasta.path(), 1);
        // 100 bytes of 'x' stand in the place of the copy before makeWorkingCopy runs.
        grava(pasta.filePath(nome), QByteArray(100, 'x'));

        LegacyReader leitor;
        QVERIFY2(leitor.makeWorkingCopy(pasta.filePath("Reminder.dat")), qPrintable(leitor.errorString()));
        // The copy holds exactly the one widened record, so the old content was replaced, not
        // appended to or kept.
        QCOMPARE(le(leitor.workingCopyPath()), registroLembrete(registro1x(diaDoRegistro(0), 'A')));
        // The two case-sensitive listings together must name just "Teste.dat". A stale copy
        // spelled differently is therefore gone, not left beside the new one.
        const QStringList copias =
            QDir(pasta.path()).entryList({"teste.dat"}, QDir::Files | QDir::CaseSensitive) +
            QDir(pasta.path()).entryList({"Teste.dat", "TESTE.DAT"}, QDir::Files | QDir::CaseSensitive);
        QCOMPARE(copias, QStringList{"Teste.dat"});
        QVERIFY(leitor.open());
        QCOMPARE(leTudo(leitor).size(), 1);
        QVERIFY(!leitor.hasError());
    }

    // A record whose text is missing or unreadable, or whose date is no date, is passed
    // over with its reason; the records after it are still read.
    void badRecordsPassedOver_data()
    {
        // ruim is the index of the bad record. como picks the defect: the text deleted, the text
        // replaced by a folder, or a NaN date. motivo is a piece the skipped message must contain.
        QTest::addColumn<int>("ruim");
        QTest::addColumn<QString>("como"); // "sem texto", "pasta", "data"
        QTest::addColumn<QString>("motivo");
        QTest::newRow("1.LBT ausente") << 1 << "sem texto" << "(1.LBT) não existe";
        QTest::newRow("0.LBT ausente") << 0 << "sem texto" << "(0.LBT) não existe";
        QTest::newRow("último texto ausente") << 2 << "sem texto" << "(2.LBT) não existe";
        // For a folder in place of the text, the test only requires the name to appear in the
        // message.
        QTest::newRow("1.LBT uma pasta") << 1 << "pasta" << "1.LBT";
        // The message shows the bad value itself, here "nan".
        QTest::newRow("data NaN") << 1 << "data" << "data e hora inválidas (nan)";
    }
    void badRecordsPassedOver()
    {
        QFETCH(int, ruim);
        QFETCH(QString, como);
        QFETCH(QString, motivo);
        QTemporaryDir pasta;
        montaPasta(pasta.path(), 3);
        const QString texto = pasta.filePath(QStringLiteral("%1.LBT").arg(ruim));
        // The text is deleted in every case except the date case, where the text stays and only
        // the record changes.
        if (como != "data")
            QVERIFY(QFile::remove(texto));
        if (como == "pasta")
            QVERIFY(QDir(pasta.path()).mkdir(QStringLiteral("%1.LBT").arg(ruim)));
        if (como == "data") {
            QByteArray dados = le(pasta.filePath("Reminder.dat"));
            // The record at index ruim is swapped in place for one with a NaN date, keeping the
            // file's length and the positions of the records after it.
            dados.replace(ruim * kTamanhoRegistro1x, kTamanhoRegistro1x,
                          registro1x(std::numeric_limits<double>::quiet_NaN(), 'q'));
            grava(pasta.filePath("Reminder.dat"), dados);
        }

        LegacyReader leitor;
        QVERIFY(leitor.makeWorkingCopy(pasta.filePath("Reminder.dat")));
        QVERIFY(leitor.open());
        QList<qint64> numeros;
        for (const LegacyRecord &r : leTudo(leitor)) {
            numeros << r.numero;
            // Each record read still carries its own text, so skipping one record does not shift
            // the texts of the others.
            QCOMPARE(r.texto, QStringLiteral("texto %1").arg(r.numero));
        }
        QList<qint64> esperados{0, 1, 2};
        // For ruim 1 the expected numbers are {0, 2}: the gap keeps the original indices.
        esperados.removeOne(ruim);
        QCOMPARE(numeros, esperados);
        // A skipped record is not an error; the reading still ends normally, with atEnd() true.
        QVERIFY2(!leitor.hasError(), qPrintable(leitor.errorString()));
        QVERIFY(leitor.atEnd());
        QCOMPARE(leitor.skipped().size(), 1);
        // The message starts with the record's index, as in "Lembrete 1: ".
        QVERIFY2(leitor.skipped().at(0).startsWith(QStringLiteral("Lembrete %1: ").arg(ruim)), qPrintable(leitor.skipped().at(0)));
        QVERIFY2(leitor.skipped().at(0).contains(motivo), qPrintable(leitor.skipped().at(0)));
    }

    // The same records, in the same order and with the same end, read ahead on a
    // thread as read one by one: to the end (more records than are read ahead), up to
    // a missing text, and a reading given up after the first few.
    void readAhead_data()
    {
        // registros is the count of records, semTexto the index of a deleted text (-1 for none),
        // and tomados how many records to take before giving up (-1 for all).
        QTest::addColumn<int>("registros");
        QTest::addColumn<int>("semTexto"); // -1: every text there
        QTest::addColumn<int>("tomados");  // -1: all of them
        // 3 × kRecordsAhead + 5 records make the thread fill its read-ahead several times and end
        // on a partial batch.
        const int muitos = int(LegacyReadAhead::kRecordsAhead) * 3 + 5;
        QTest::newRow("até o fim") << muitos << -1 << -1;
        // The missing text lies past the first read-ahead batch, so the skip happens while the
        // thread is ahead of the consumer.
        QTest::newRow("além do texto que falta") << muitos << int(LegacyReadAhead::kRecordsAhead) + 3 << -1;
        QTest::newRow("abandonada") << muitos << -1 << 3;
        QTest::newRow("vazio") << 0 << -1 << -1;
    }
    void readAhead()
    {
        QFETCH(int, registros);
        QFETCH(int, semTexto);
        QFETCH(int, tomados);
        QTemporaryDir pasta;
        montaPasta(pasta.path(), registros);
        if (semTexto >= 0)
            QVERIFY(QFile::remove(pasta.filePath(QStringLiteral("%1.LBT").arg(semTexto))));

        // A plain reader yields the reference sequence that the read-ahead must reproduce exactly.
        LegacyReader umAUm;
        QVERIFY(umAUm.makeWorkingCopy(pasta.filePath("Reminder.dat")) && umAUm.open());
        const QList<LegacyRecord> esperados = leTudo(umAUm);
        // The reference copy is removed before the second reader makes its own, since both use the
        // same Teste.dat beside Reminder.dat.
        umAUm.removeWorkingCopy();

        LegacyReader leitor;
        QVERIFY(leitor.makeWorkingCopy(pasta.filePath("Reminder.dat")) && leitor.open());
        QList<LegacyRecord> lidos;
        {
            LegacyReadAhead adiante(leitor);
            // Stops after tomados records, or when next() returns false.
            for (LegacyRecord r; (tomados < 0 || lidos.size() < tomados) && adiante.next(r);)
                lidos.append(r);
            if (tomados < 0) {
                LegacyRecord depois;
                QVERIFY(!adiante.next(depois)); // the end stays the end
            }
        }
        const qsizetype n = tomados < 0 ? esperados.size() : tomados;
        QCOMPARE(lidos.size(), n);
        for (qsizetype i = 0; i < n; ++i) {
            QCOMPARE(lidos.at(i).numero, esperados.at(i).numero);
            QCOMPARE(lidos.at(i).dataHora, esperados.at(i).dataHora);
            QCOMPARE(lidos.at(i).texto, esperados.at(i).texto);
        }
        // Only a reading taken to the end is compared on error, skipped list and end, since an
        // abandoned reading stops partway.
        if (tomados < 0) {
            QCOMPARE(leitor.hasError(), umAUm.hasError());
            QCOMPARE(leitor.errorString(), umAUm.errorString());
            QCOMPARE(leitor.skipped(), umAUm.skipped());
            QCOMPARE(leitor.skipped().size(), semTexto < 0 ? 0 : 1);
            QVERIFY(leitor.atEnd());
        }
        // The path is kept before removal so the check can confirm the file is gone, even after a
        // read-ahead.
        const QString copia = leitor.workingCopyPath();
        leitor.removeWorkingCopy();
        QVERIFY(!QFileInfo::exists(copia));
    }

    // Reading the 1.x data leaves their access times as they were (the files are only
    // read; on Linux each access time written is an inode the conversion's synced
    // commits would carry to the disk).
    void accessTimesLeftAlone()
    {
#ifndef Q_OS_LINUX
        // Other systems skip this test, as the skip message states.
        QSKIP("o tempo de acesso só é preservado no Linux (O_NOATIME)");
#else
        QTemporaryDir pasta;
        montaPasta(pasta.path(), 2);
        // Data of long ago: the file system writes an access time older than a day.
        const QDateTime antigo(QDate(2004, 3, 1), QTime(10, 0), Qt::UTC);
        const QStringList nomes{"Reminder.dat", "0.LBT", "1.LBT"};
        for (const QString &nome : nomes) {
            QFile f(pasta.filePath(nome));
            // QFileDevice::setFileTime works on an open file, and opening for read and write
            // leaves the content untouched.
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(antigo, QFileDevice::FileModificationTime));
            // The access time is set after the modification time, so it is the last time the test
            // writes.
            QVERIFY(f.setFileTime(antigo, QFileDevice::FileAccessTime));
        }
        LegacyReader leitor;
        QVERIFY(leitor.makeWorkingCopy(pasta.filePath("Reminder.dat")) && leitor.open());
        QCOMPARE(leTudo(leitor).size(), 2);
        QVERIFY(!leitor.hasError());
        leitor.removeWorkingCopy();
        // The check runs after removeWorkingCopy, so copying Reminder.dat and reading every text
        // must all have left the access times as set.
        for (const QString &nome : nomes)
            QCOMPARE(QFileInfo(pasta.filePath(nome)).fileTime(QFileDevice::FileAccessTime).toUTC(), antigo);
#endif
    }

    void namesWithoutRegardToCase()
    {
        QTemporaryDir pasta;
        montaPasta(pasta.path(), 3);
        // Only three names are changed; 2.LBT keeps its usual spelling. The data file and two
        // texts are found under other cases.
        QVERIFY(QFile::rename(pasta.filePath("Reminder.dat"), pasta.filePath("REMINDER.DAT")));
        QVERIFY(QFile::rename(pasta.filePath("0.LBT"), pasta.filePath("0.lbt")));
        QVERIFY(QFile::rename(pasta.filePath("1.LBT"), pasta.filePath("1.Lbt")));

        // locate returns the name as it actually is on disk, not the spelling it was asked for.
        QCOMPARE(LegacyReader::locate(pasta.filePath("Reminder.dat")), pasta.filePath("REMINDER.DAT"));
        LegacyReader leitor;
        QVERIFY2(leitor.makeWorkingCopy(pasta.filePath("Reminder.dat")), qPrintable(leitor.errorString()));
        QVERIFY(leitor.open());
        const QList<LegacyRecord> lidos = leTudo(leitor);
        QVERIFY2(!leitor.hasError(), qPrintable(leitor.errorString()));
        QCOMPARE(lidos.size(), 3);
        // Record 1 finds its text under the name "1.Lbt".
        QCOMPARE(lidos.at(1).texto, QString("texto 1"));
    }

    void missingReminderDat()
    {
        QTemporaryDir pasta;
        // locate returns an empty string when no spelling of the name exists.
        QCOMPARE(LegacyReader::locate(pasta.filePath("Reminder.dat")), QString());
        LegacyReader leitor;
        QVERIFY(!leitor.makeWorkingCopy(pasta.filePath("Reminder.dat")));
        QVERIFY(leitor.hasError());
        // The error names the full path that was asked for.
        QVERIFY2(leitor.errorString().contains(pasta.filePath("Reminder.dat")), qPrintable(leitor.errorString()));
        // Without a working copy, open() and next() both fail.
        QVERIFY(!leitor.open());
        LegacyRecord r;
        QVERIFY(!leitor.next(r));
        // A failed makeWorkingCopy leaves nothing behind in the folder.
        QVERIFY(QDir(pasta.path()).isEmpty());
    }

    // 1.x data on read-only media: "Reminder.dat" and its texts read-only, and a data
    // folder that takes no "Teste.dat" (a folder of that name stands in its way, or
    // the folder itself is read-only).
    void readOnlyData_data()
    {
        // pastaSemEscrita makes the folder itself read-only; testeDatPasta puts a folder named
        // Teste.dat in the copy's way.
        QTest::addColumn<bool>("pastaSemEscrita");
        QTest::addColumn<bool>("testeDatPasta");
        QTest::newRow("arquivos só de leitura") << false << false;
        QTest::newRow("Teste.dat não pode ser criado") << false << true;
        QTest::newRow("pasta só de leitura") << true << false;
    }
    void readOnlyData()
    {
        QFETCH(bool, pastaSemEscrita);
        QFETCH(bool, testeDatPasta);
        QTemporaryDir pasta;
        montaPasta(pasta.path(), 2);
        // The data files and texts become readable only, so nothing can write to them.
        for (const char *nome : {"Reminder.dat", "0.LBT", "1.LBT"})
            QVERIFY(QFile::setPermissions(pasta.filePath(nome), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        if (testeDatPasta)
            QVERIFY(QDir(pasta.path()).mkdir("Teste.dat"));
        // The old permissions are kept so the folder can be made writable again, letting
        // QTemporaryDir remove it.
        const auto permissoes = QFile::permissions(pasta.path());
        if (pastaSemEscrita) {
            QVERIFY(QFile::setPermissions(pasta.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            // The administrator writes in any folder, and on Windows these bits bar
            // nothing from a folder: there is no read-only folder to be had.
            QFile sonda(pasta.filePath("sonda"));
            // If the probe can still be created, the folder is not really read-only. The probe is
            // removed and the permissions restored before skipping.
            if (sonda.open(QIODevice::WriteOnly)) {
                sonda.close();
                sonda.remove();
                QFile::setPermissions(pasta.path(), permissoes);
                QSKIP("esta pasta aceita gravação mesmo sem a permissão");
            }
        }

        {
            LegacyReader leitor;
            QVERIFY2(leitor.makeWorkingCopy(pasta.filePath("Reminder.dat")), qPrintable(leitor.errorString()));
            // The copy sits beside the data only when the folder is writable and no folder named
            // Teste.dat blocks it; otherwise makeWorkingCopy must still succeed with a copy
            // elsewhere.
            const bool beside = leitor.workingCopyPath() == pasta.filePath("Teste.dat");
            QCOMPARE(beside, !pastaSemEscrita && !testeDatPasta);
            QVERIFY(leitor.open());
            const QList<LegacyRecord> lidos = leTudo(leitor);
            QVERIFY2(!leitor.hasError(), qPrintable(leitor.errorString()));
            QCOMPARE(lidos.size(), 2);
            QCOMPARE(lidos.at(1).texto, QString("texto 1"));
            const QString copia = leitor.workingCopyPath();
            leitor.removeWorkingCopy();
            // isFile rather than exists, because a folder named Teste.dat may still stand there.
            QVERIFY(!QFileInfo(copia).isFile());
        }
        // Restored before the final check and before QTemporaryDir cleans up.
        QFile::setPermissions(pasta.path(), permissoes);
        // A folder named Teste.dat that was in the way is left as it was.
        QCOMPARE(QFileInfo(pasta.filePath("Teste.dat")).isDir(), testeDatPasta);
    }

    void workingCopyRemovedInEveryCase()
    {
        QTemporaryDir pasta;
        montaPasta(pasta.path(), 1);
        {
            LegacyReader leitor; // made, never opened: removed explicitly, twice
            QVERIFY(leitor.makeWorkingCopy(pasta.filePath("Reminder.dat")));
            QVERIFY(QFile::exists(pasta.filePath("Teste.dat")));
            leitor.removeWorkingCopy();
            // A second removal, with nothing left to remove, is harmless.
            leitor.removeWorkingCopy();
            QVERIFY(!QFile::exists(pasta.filePath("Teste.dat")));
        }
        {
            LegacyReader leitor; // removed by the destructor, open or not
            QVERIFY(leitor.makeWorkingCopy(pasta.filePath("Reminder.dat")));
            QVERIFY(leitor.open());
        }
        QVERIFY(!QFile::exists(pasta.filePath("Teste.dat")));
        {
            LegacyReader leitor; // the copy deleted behind the reader's back: no error
            QVERIFY(leitor.makeWorkingCopy(pasta.filePath("Reminder.dat")));
            QVERIFY(QFile::remove(pasta.filePath("Teste.dat")));
            // With its copy deleted, open() fails; the following removeWorkingCopy must then cope
            // with a file that is no longer there.
            QVERIFY(!leitor.open());
            leitor.removeWorkingCopy();
        }
    }

    void failingDevices_data()
    {
        // falhaEm is the byte where the device fails: before anything, inside the first narrow
        // record, at its last byte (21), or inside the second record.
        QTest::addColumn<int>("falhaEm");
        QTest::newRow("no primeiro byte") << 0;
        QTest::newRow("no meio do primeiro registro") << 10;
        QTest::newRow("no último byte do primeiro registro") << 21;
        QTest::newRow("no segundo registro") << 30;
    }
    void failingDevices()
    {
        QFETCH(int, falhaEm);
        // Two narrow records, as stored in Reminder.dat before widening.
        const QByteArray dados = registro1x(diaDoRegistro(0), 'a') + registro1x(diaDoRegistro(1), 'b');
        QString erro;

        DispositivoFalho origem(dados, falhaEm);
        // Unbuffered makes every read reach readData, so the failure comes exactly at falhaEm and
        // not when a buffer is filled.
        QVERIFY(origem.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        QBuffer destino;
        QVERIFY(destino.open(QIODevice::WriteOnly));
        // The read failure is reported with "leitura" and the device's own error string.
        QVERIFY(!widenLegacyData(origem, destino, &erro));
        QVERIFY2(erro.contains("leitura") && erro.contains("falha simulada"), qPrintable(erro));

        // An empty sink that accepts falhaEm bytes in total. With 0, the very first write fails.
        DispositivoFalho cheio({}, falhaEm);
        QVERIFY(cheio.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        QBuffer fonte;
        fonte.setData(dados);
        QVERIFY(fonte.open(QIODevice::ReadOnly));
        erro.clear();
        QVERIFY(!widenLegacyData(fonte, cheio, &erro));
        // A failing sink is reported with "gravação", distinct from a read failure.
        QVERIFY2(erro.contains("gravação"), qPrintable(erro));

        const QByteArray largos = registroLembrete(registro1x(diaDoRegistro(0), 'a'))
                                + registroLembrete(registro1x(diaDoRegistro(1), 'b'));
        DispositivoFalho copia(largos, falhaEm);
        QVERIFY(copia.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        double dataHora = 0;
        erro.clear();
        // Counts the whole wide records before the failure point. With 24-byte records, falhaEm 30
        // gives one Record before Failed, and 0, 10 and 21 give none.
        const int inteiros = falhaEm / kTamanhoRegistroLembrete;
        for (int n = 0; n < inteiros; ++n)
            QCOMPARE(readRegistroLembrete(copia, dataHora, &erro), RecordRead::Record);
        QCOMPARE(readRegistroLembrete(copia, dataHora, &erro), RecordRead::Failed);
        QVERIFY2(erro.contains("falha simulada"), qPrintable(erro));

        // All falhaEm values are below 40, so each row fails partway through the text.
        DispositivoFalho texto(QByteArray(40, 't'), falhaEm);
        QVERIFY(texto.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        QString lido = "antes";
        QVERIFY(!readLegacyText(texto, lido, &erro));
        // On failure the output keeps its old value instead of a partial text.
        QCOMPARE(lido, QString("antes"));
    }

    void oversizedTextRefused()
    {
        // One byte over kTamanhoMaximoTexto must already be refused.
        QByteArray grande(kTamanhoMaximoTexto + 1, 'x');
        QBuffer arquivo(&grande);
        QVERIFY(arquivo.open(QIODevice::ReadOnly));
        QString lido;
        QString erro;
        QVERIFY(!readLegacyText(arquivo, lido, &erro));
        QVERIFY2(erro.contains("grande demais"), qPrintable(erro));
    }
};

// The reader tests create no windows, so no GUI application object is needed.
QTEST_GUILESS_MAIN(TestLegacyReader)
#include "tst_legacy_reader.moc"
