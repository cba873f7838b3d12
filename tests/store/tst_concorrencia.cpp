// Two writers on one alias file: the engine waits for the other's transaction instead
// of failing with "database is locked", and sees what the other wrote.
#include "store/engine.h"
#include "tests/support/core/test_alias.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <cstdio>

using namespace avisora;
using avisora::test::TestAlias;

namespace {

constexpr int kRowsEach = 60;

void addThroughEngine(Table &t, const QString &text, int minute)
{
    t.insert();
    t.setAsDateTime(QStringLiteral("Data"), EncodeDate(2024, 8, 1));
    t.setAsDateTime(QStringLiteral("Hora"), EncodeTime(minute / 60, minute % 60));
    t.setAsString(QStringLiteral("Lembrete"), text);
    t.setAsInteger(QStringLiteral("Repeticao"), 1);
    t.post();
}

// The second program: started by the test with AVISORA_TEST_WRITER set, it adds its
// rows through the engine on the same file while the test adds its own.
int runWriterProcess()
{
    try {
        Table t(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"));
        t.open();
        for (int i = 0; i < kRowsEach; ++i)
            addThroughEngine(t, QStringLiteral("processo %1").arg(i), i);
        t.close();
    } catch (const Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

// Another connection that takes the write lock, holds it a while, then commits.
class LockHolder : public QThread {
public:
    LockHolder(QString path, QSemaphore &locked) : m_path(std::move(path)), m_locked(locked) {}
    QString error;

protected:
    void run() override
    {
        try {
            Connection db(m_path, Connection::OpenMode::ReadWrite, QStringLiteral("holder"));
            db.exec(QStringLiteral("BEGIN IMMEDIATE"));
            db.exec(QStringLiteral("INSERT INTO lembretes (Data, Hora, Lembrete) "
                                   "VALUES ('2024-08-02', '09:00:00.000', 'do outro programa')"));
            m_locked.release();
            QThread::msleep(400);
            db.exec(QStringLiteral("COMMIT"));
        } catch (const Error &e) {
            error = e.message();
            m_locked.release();
        }
    }

private:
    QString m_path;
    QSemaphore &m_locked;
};

} // namespace

class TestConcorrencia : public QObject {
    Q_OBJECT

private slots:
    void postWaitsForAnotherWriter();
    void twoProgramsWriteAtOnce();
};

void TestConcorrencia::postWaitsForAnotherWriter()
{
    TestAlias alias;
    Table t(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"));
    t.open();
    QSemaphore locked;
    LockHolder holder(alias.databasePath(), locked);
    holder.start();
    locked.acquire();
    QVERIFY2(holder.error.isEmpty(), qPrintable(holder.error));
    try {
        addThroughEngine(t, QStringLiteral("deste programa"), 8 * 60);
    } catch (const EngineError &e) {
        holder.wait();
        QFAIL(e.what());
    }
    holder.wait();
    QVERIFY2(holder.error.isEmpty(), qPrintable(holder.error));
    QCOMPARE(alias.count(), 2);
    t.first(); // the other program's row, the later day, comes first
    QCOMPARE(t.asString(QStringLiteral("Lembrete")), QStringLiteral("do outro programa"));
}

void TestConcorrencia::twoProgramsWriteAtOnce()
{
    TestAlias alias;
    Table t(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"));
    t.open();
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("AVISORA_TEST_WRITER"), QStringLiteral("1"));
    other.setProcessEnvironment(env);
    other.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(other.waitForStarted());
    try {
        for (int i = 0; i < kRowsEach; ++i)
            addThroughEngine(t, QStringLiteral("teste %1").arg(i), 600 + i);
    } catch (const EngineError &e) {
        other.waitForFinished();
        QFAIL(e.what());
    }
    QVERIFY(other.waitForFinished(120000));
    QCOMPARE(QString::fromUtf8(other.readAllStandardError()), QString());
    QCOMPARE(other.exitCode(), 0);
    QCOMPARE(alias.count(), 2 * kRowsEach);
    // The cursor sees the other program's rows: no old snapshot stays open.
    int seen = 0;
    for (t.first(); !t.eof(); t.next())
        ++seen;
    QCOMPARE(seen, 2 * kRowsEach);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("AVISORA_TEST_WRITER"))
        return runWriterProcess();
    TestConcorrencia tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_concorrencia.moc"
