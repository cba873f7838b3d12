// SingleInstance: a second process is refused while the first holds the guard, and
// accepted once the first is gone, even when it was killed.
#include "platform/core/single_instance.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <QDir>
#include <QScopeGuard>
#include <QStandardPaths>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using avisora::SingleInstance;

namespace {

// Runs the helper to its end; its answer ("acquired" or "refused").
QString tryInOtherProcess(const QString &name, const QStringList &env = {})
{
    QProcess p;
    if (!env.isEmpty()) {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const QString &kv : env)
            e.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        p.setProcessEnvironment(e);
    }
    p.start(QStringLiteral(AVISORA_SINGLE_INSTANCE_HELPER), QDir::isAbsolutePath(name)
                                                              ? QStringList{QStringLiteral("--file"), name}
                                                              : QStringList{name});
    if (!p.waitForFinished(30000))
        return QStringLiteral("timeout");
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void secondProcessRefusedUntilFirstEnds();
    void thisProcessHolds();
    void otherNamesAreIndependent();
#ifndef _WIN32
    void noRuntimeFolderFallsBackToTemp();
#endif
    void laterStartBringsHolderForward();
    void aStartWhileTheHolderStartsIsToldOnceItListens();
    void theInstallerAsksTheHolderToEnd();
    void aFileBesideTheDatabaseWhateverTheRuntimeFolder();
#ifndef _WIN32
    void theDatabaseItselfWhateverItsName();
    void noRuntimeFolderTakesNoFolderOfAnotherUser();
#endif

private:
    QTemporaryDir m_runtime;
};

void TestSingleInstance::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The helper processes inherit it.
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
}

void TestSingleInstance::secondProcessRefusedUntilFirstEnds()
{
    const QString name = QStringLiteral("Avisora99-") + QUuid::createUuid().toString(QUuid::Id128);
    QProcess first;
    first.start(QStringLiteral(AVISORA_SINGLE_INSTANCE_HELPER), {name, QStringLiteral("hold")});
    QVERIFY(first.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(first.canReadLine() || first.state() != QProcess::Running, 30000);
    QCOMPARE(QString::fromLatin1(first.readLine()).trimmed(), QStringLiteral("acquired"));
#ifdef _WIN32
    // A named mutex of the system's, which any process can find by its name.
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, name.toStdWString().c_str());
    QVERIFY(mutex);
    CloseHandle(mutex);
#else
    QVERIFY(QFile::exists(m_runtime.filePath(name + QStringLiteral(".lock"))));
#endif

    QCOMPARE(tryInOtherProcess(name), QStringLiteral("refused"));
    QVERIFY(!SingleInstance::acquire(name));

    first.kill(); // no clean-up runs: the kernel drops the lock with the process
    QVERIFY(first.waitForFinished());
    QCOMPARE(tryInOtherProcess(name), QStringLiteral("acquired"));
}

void TestSingleInstance::thisProcessHolds()
{
    const QString name = QStringLiteral("Avisora99-") + QUuid::createUuid().toString(QUuid::Id128);
    QVERIFY(SingleInstance::acquire(name));
    QCOMPARE(tryInOtherProcess(name), QStringLiteral("refused"));
    QCOMPARE(tryInOtherProcess(name), QStringLiteral("refused")); // and still held
}

// A refused start tells the holder through the socket beside the lock (on Windows its
// named event), once a start;
// without a holder listening, nobody is told and the start still ends.
void TestSingleInstance::laterStartBringsHolderForward()
{
    const QString name = QStringLiteral("Avisora99-") + QUuid::createUuid().toString(QUuid::Id128);
    QVERIFY(SingleInstance::acquire(name));
    const auto tell = [&name] {
        QProcess p;
        p.start(QStringLiteral(AVISORA_SINGLE_INSTANCE_HELPER), {name, QStringLiteral("tell")});
        // The holder's loop runs meanwhile, so it can take the connection.
        if (!QTest::qWaitFor([&p] { return p.state() == QProcess::NotRunning; }, 30000))
            return QStringList{QStringLiteral("timeout")};
        // (Windows ends the helper's lines with \r\n.)
        return QString::fromLatin1(p.readAllStandardOutput()).remove(QLatin1Char('\r')).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    QCOMPARE(tell(), (QStringList{QStringLiteral("refused"), QStringLiteral("not told")}));

    QObject context;
    int forward = 0;
    QVERIFY(SingleInstance::listen(name, &context, [&forward] { ++forward; }));
#ifndef _WIN32
    QVERIFY(SingleInstance::socketName(name).startsWith(m_runtime.path()));
#endif
    QCOMPARE(tell(), (QStringList{QStringLiteral("refused"), QStringLiteral("told")}));
    QTRY_COMPARE(forward, 1);
    QCOMPARE(tell(), (QStringList{QStringLiteral("refused"), QStringLiteral("told")}));
    QTRY_COMPARE(forward, 2);
}

// The holder takes the guard first and listens only once its windows exist: a start
// in between waits for it (up to its timeout) instead of ending untold.
void TestSingleInstance::aStartWhileTheHolderStartsIsToldOnceItListens()
{
    const QString name = QStringLiteral("Avisora99-") + QUuid::createUuid().toString(QUuid::Id128);
    QVERIFY(SingleInstance::acquire(name));
    QProcess p;
    p.start(QStringLiteral(AVISORA_SINGLE_INSTANCE_HELPER), {name, QStringLiteral("tell")});
    QVERIFY(QTest::qWaitFor([&p] { return p.canReadLine() || p.state() == QProcess::NotRunning; }, 30000));
    QCOMPARE(QString::fromLatin1(p.readLine()).trimmed(), QStringLiteral("refused"));
    QTest::qWait(300); // its first tries find nobody listening
    QObject context;
    int forward = 0;
    QVERIFY(SingleInstance::listen(name, &context, [&forward] { ++forward; }));
    QVERIFY(QTest::qWaitFor([&p] { return p.state() == QProcess::NotRunning; }, 30000));
    QCOMPARE(QString::fromLatin1(p.readAllStandardOutput()).trimmed(), QStringLiteral("told"));
    QTRY_COMPARE(forward, 1);
}

// Windows: another process (the installer) asks the holder to end through the second
// event; nobody listening, nobody is asked; a bring-forward is not an end request.
void TestSingleInstance::theInstallerAsksTheHolderToEnd()
{
#ifndef _WIN32
    QSKIP("the end request is the Windows installer's");
#endif
    const QString name = QStringLiteral("Avisora99-") + QUuid::createUuid().toString(QUuid::Id128);
    QVERIFY(SingleInstance::acquire(name));
    const auto askToEnd = [&name] {
        QProcess p;
        p.start(QStringLiteral(AVISORA_SINGLE_INSTANCE_HELPER), {QStringLiteral("--end"), name});
        if (!QTest::qWaitFor([&p] { return p.state() == QProcess::NotRunning; }, 30000))
            return QStringLiteral("timeout");
        return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
    };
    QCOMPARE(askToEnd(), QStringLiteral("not asked"));

    QObject context;
    int forward = 0;
    int ends = 0;
    QVERIFY(SingleInstance::listen(name, &context, [&forward] { ++forward; }));
    QVERIFY(SingleInstance::listenForEnd(name, &context, [&ends] { ++ends; }));
    QCOMPARE(SingleInstance::endEventName(name), SingleInstance::socketName(name) + QStringLiteral("-fim"));
    QCOMPARE(askToEnd(), QStringLiteral("asked"));
    QTRY_COMPARE(ends, 1);
    QCOMPARE(forward, 0);
}

void TestSingleInstance::otherNamesAreIndependent()
{
    const QString a = QStringLiteral("A-") + QUuid::createUuid().toString(QUuid::Id128);
    const QString b = QStringLiteral("B-") + QUuid::createUuid().toString(QUuid::Id128);
    QVERIFY(SingleInstance::acquire(a));
    QCOMPARE(tryInOtherProcess(b), QStringLiteral("acquired"));
}

#ifndef _WIN32
void TestSingleInstance::noRuntimeFolderFallsBackToTemp()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("XDG_RUNTIME_DIR", "/nonexistent/runtime");
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    const QString name = QStringLiteral("T-") + QUuid::createUuid().toString(QUuid::Id128);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("runtime directory")));
    const bool acquired = SingleInstance::acquire(name);
    const QString answer = tryInOtherProcess(name);
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    if (oldTmp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);
    QVERIFY(acquired);
    QCOMPARE(answer, QStringLiteral("refused"));
}
#endif

void TestSingleInstance::aFileBesideTheDatabaseWhateverTheRuntimeFolder()
{
    QTemporaryDir data;
    QTemporaryDir otherRuntime;
    const QString lock = data.filePath(QStringLiteral("avisora.db-avisora.lock"));
    QVERIFY(SingleInstance::acquireFile(lock));
    QCOMPARE(tryInOtherProcess(lock), QStringLiteral("refused"));
    QCOMPARE(tryInOtherProcess(lock, {QStringLiteral("XDG_RUNTIME_DIR=") + otherRuntime.path()}),
             QStringLiteral("refused"));
    // A folder that is not there: nothing to lock, the program starts.
    QCOMPARE(tryInOtherProcess(data.filePath(QStringLiteral("falta/avisora.db-avisora.lock"))),
             QStringLiteral("acquired"));
}

#ifndef _WIN32
// One database reached through a symbolic link and a hard link (two residents started
// with AVISORA_DB naming either): the lock on the file itself refuses the second.
void TestSingleInstance::theDatabaseItselfWhateverItsName()
{
    QTemporaryDir data;
    const QString db = data.filePath(QStringLiteral("avisora.db"));
    QFile f(db);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("SQLite format 3");
    f.close();
    const QString symlink = data.filePath(QStringLiteral("atalho.db"));
    const QString hardlink = data.filePath(QStringLiteral("outro-nome.db"));
    QVERIFY(QFile::link(db, symlink));
    QCOMPARE(::link(QFile::encodeName(db).constData(), QFile::encodeName(hardlink).constData()), 0);

    QProcess first;
    first.start(QStringLiteral(AVISORA_SINGLE_INSTANCE_HELPER), {QStringLiteral("--itself"), symlink, QStringLiteral("hold")});
    QVERIFY(first.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(first.canReadLine() || first.state() != QProcess::Running, 30000);
    QCOMPARE(QString::fromLatin1(first.readLine()).trimmed(), QStringLiteral("acquired"));
    QVERIFY(!SingleInstance::acquireFileItself(hardlink));
    QVERIFY(!SingleInstance::acquireFileItself(db));
    // SQLite's own locks on the file are not in the way.
    QVERIFY(f.open(QIODevice::ReadWrite));
    struct flock sqliteLike {};
    sqliteLike.l_type = F_WRLCK;
    sqliteLike.l_whence = SEEK_SET;
    sqliteLike.l_start = 0x40000000;
    sqliteLike.l_len = 512;
    QCOMPARE(::fcntl(f.handle(), F_SETLK, &sqliteLike), 0);
    f.close();
    first.kill();
    QVERIFY(first.waitForFinished());
    QVERIFY(SingleInstance::acquireFileItself(hardlink));
}

// XDG_RUNTIME_DIR unset, and the folder Qt falls back to taken by another user (here a
// file of that name, which any user can make): the guard goes to the user's own
// avisora-<uid> of the temporary folder. A lock another user made in the shared folder
// first (held there) does not stop the program, nor does a folder of that name others
// may enter.
void TestSingleInstance::noRuntimeFolderTakesNoFolderOfAnotherUser()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    qunsetenv("XDG_RUNTIME_DIR");
    const QString qtFallback = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QVERIFY2(qtFallback.startsWith(temp.path()), qPrintable(qtFallback));
    QVERIFY(QDir(qtFallback).removeRecursively());
    QFile squat(qtFallback);
    QVERIFY(squat.open(QIODevice::WriteOnly));
    squat.close();
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
        if (oldTmp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTmp);
    });
    const QString name = QStringLiteral("T-") + QUuid::createUuid().toString(QUuid::Id128);
    // The squatter's lock, where a start without XDG_RUNTIME_DIR looked for it.
    QProcess squatter;
    squatter.start(QStringLiteral(AVISORA_SINGLE_INSTANCE_HELPER),
                   {QStringLiteral("--file"), temp.filePath(QStringLiteral("avisora-%1-%2.lock").arg(getuid()).arg(name)),
                    QStringLiteral("hold")});
    QVERIFY(squatter.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(squatter.canReadLine() || squatter.state() != QProcess::Running, 30000);
    QCOMPARE(QString::fromLatin1(squatter.readLine()).trimmed(), QStringLiteral("acquired"));

    QVERIFY(SingleInstance::acquire(name));
    const QString own = temp.filePath(QStringLiteral("avisora-%1").arg(getuid()));
    struct stat st {};
    QCOMPARE(::lstat(QFile::encodeName(own).constData(), &st), 0);
    QVERIFY(S_ISDIR(st.st_mode));
    QCOMPARE(int(st.st_mode & 0777), 0700);
    QVERIFY(SingleInstance::socketName(name).startsWith(own + QLatin1Char('/')));
    squatter.kill();
    QVERIFY(squatter.waitForFinished());

    // A folder of that name that others may enter (or that another user made) is not used.
    const QString name2 = QStringLiteral("T-") + QUuid::createUuid().toString(QUuid::Id128);
    QCOMPARE(::chmod(QFile::encodeName(own).constData(), 0777), 0);
    QVERIFY(SingleInstance::acquire(name2));
    QVERIFY(SingleInstance::socketName(name2).isEmpty());
    QVERIFY(!QFileInfo::exists(QDir(own).filePath(name2 + QStringLiteral(".lock"))));
}
#endif

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
