// The conversion of 1.x data into reminders: bad records passed over, records already
// stored not added twice, long texts cut, a failure of the data told.
#include "legacy/legacy_conversion.h"
#include "tests/legacy/legacy_fixture.h"
#include "tests/support/core/test_alias.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <optional>

using namespace avisora;
using namespace avisora::legacy;
using namespace avisora::legacy::test;

class TestLegacyConversion : public QObject {
    Q_OBJECT

private slots:
    void init() { m_alias.emplace(); }
    void cleanup() { m_alias.reset(); }

    // A missing text, a date that is no date and a partial record at the end each
    // leave out their record alone; a second run over the same data adds nothing.
    void badRecordsLeftOutAndSecondRunAddsNothing()
    {
        QTemporaryDir pasta;
        montaPasta(pasta.path(), 5, 7);
        QVERIFY(QFile::remove(pasta.filePath("1.LBT")));
        QByteArray dados = le(pasta.filePath("Reminder.dat"));
        dados.replace(3 * kTamanhoRegistro1x, kTamanhoRegistro1x, registro1x(std::numeric_limits<double>::quiet_NaN(), 'q'));
        grava(pasta.filePath("Reminder.dat"), dados);
        // A reminder the user has already, equal to record 4.
        m_alias->addReminder(QDate(1999, 1, 5), QTime(12, 0), QStringLiteral("texto 4"));

        const ConversionReport primeira = convertLegacyData(pasta.filePath("Reminder.dat"), 1023);
        QVERIFY2(primeira.error.isEmpty(), qPrintable(primeira.error));
        QCOMPARE(primeira.added, 2); // records 0 and 2
        QCOMPARE(primeira.alreadyStored, 1);
        QCOMPARE(primeira.skipped.size(), 3);
        QVERIFY(primeira.skipped.at(0).startsWith(QStringLiteral("Lembrete 1: ")));
        QVERIFY(primeira.skipped.at(1).startsWith(QStringLiteral("Lembrete 3: ")));
        QVERIFY(primeira.skipped.at(2).startsWith(QStringLiteral("Lembrete 5: registro incompleto")));
        QStringList textos;
        for (const avisora::test::Reminder &r : m_alias->reminders()) {
            textos << r.lembrete;
            QCOMPARE(r.hora, QTime(12, 0));
            QCOMPARE(r.repeticao.toInt(), 1);
        }
        QCOMPARE(textos, (QStringList{"texto 4", "texto 0", "texto 2"}));
        QVERIFY(!QFileInfo::exists(pasta.filePath("Teste.dat")));

        const ConversionReport segunda = convertLegacyData(pasta.filePath("Reminder.dat"), 1023);
        QVERIFY2(segunda.error.isEmpty(), qPrintable(segunda.error));
        QCOMPARE(segunda.added, 0);
        QCOMPARE(segunda.alreadyStored, 3);
        QCOMPARE(m_alias->count(), 3);
    }

    // The text stored is at most the limit, in characters as the windows count them,
    // and the cut never ends between the CR and the LF of a line break.
    void longTextsCut_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("guardado");
        QTest::addColumn<bool>("cortado");
        QTest::newRow("exato") << QByteArray(10, 'a') << QString(10, u'a') << false;
        QTest::newRow("um a mais") << QByteArray(11, 'a') << QString(10, u'a') << true;
        QTest::newRow("quebra no limite") << QByteArray(9, 'a') + "\r\nb" << QString(9, u'a') << true;
        QTest::newRow("quebra cabe") << QByteArray(8, 'a') + "\r\nb" << QString(8, u'a') + "\r\n" << true;
    }
    void longTextsCut()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, guardado);
        QFETCH(bool, cortado);
        QTemporaryDir pasta;
        montaPasta(pasta.path(), 1);
        grava(pasta.filePath("0.LBT"), bytes);
        const ConversionReport feito = convertLegacyData(pasta.filePath("Reminder.dat"), 10);
        QVERIFY2(feito.error.isEmpty(), qPrintable(feito.error));
        QCOMPARE(m_alias->reminders().value(0).lembrete, guardado);
        QCOMPARE(feito.cut.size(), cortado ? 1 : 0);
        if (cortado)
            QCOMPARE(feito.cut.at(0), QStringLiteral("0.LBT (%1 caracteres)").arg(bytes.size()));
    }

    void missingDataIsAnError()
    {
        QTemporaryDir pasta;
        const ConversionReport feito = convertLegacyData(pasta.filePath("Reminder.dat"), 1023);
        QVERIFY(feito.error.contains(pasta.filePath("Reminder.dat")));
        QCOMPARE(feito.added, 0);
        QCOMPARE(m_alias->count(), 0);
    }

private:
    std::optional<avisora::test::TestAlias> m_alias;
};

QTEST_GUILESS_MAIN(TestLegacyConversion)
#include "tst_legacy_conversion.moc"
