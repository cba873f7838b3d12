// SoundPlayer and the generated sounds: one player, silent on what it cannot play.
#include "platform/core/exit_deadline.h"
#include "platform/sound.h"
#include "tests/support/test_main.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using avisora::SoundPlayer;

namespace {

const QString kSons = QStringLiteral(AVISORA_SONS_DIR);

#ifndef _WIN32
// The players the sound module made, seen through Qt's meta-objects: this test links
// no Qt Multimedia of its own, so that it can tell when the module brings it in.
QList<QObject *> players()
{
    QList<QObject *> found;
    for (QObject *child : qApp->children())
        if (qstrcmp(child->metaObject()->className(), "QSoundEffect") == 0)
            found << child;
    return found;
}

QString sourceOf(const QObject *player)
{
    return player->property("source").toUrl().toLocalFile();
}

bool multimediaMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6Multimedia");
}
#endif

} // namespace

class TestSound : public QObject {
    Q_OBJECT
private slots:
    void multimediaWaitsForTheFirstSound();
    void generatedSoundsAreWav_data();
    void generatedSoundsAreWav();
    void missingFileIsSilent_data();
    void missingFileIsSilent();
    void newSoundCutsOffTheLast();
    void notAWavIsSilent();
    void aHugeFileIsRefused();
};

// A program that only waits in the tray maps no audio libraries: the first sound
// brings them in, a file that is not there does not.
void TestSound::multimediaWaitsForTheFirstSound()
{
#ifdef _WIN32
    QSKIP("PlaySound is the system's own");
#else
    if (!QFile::exists(QStringLiteral("/proc/self/maps")))
        QSKIP("no /proc here");
    QVERIFY(!multimediaMapped());
    SoundPlayer::play(QStringLiteral("/nonexistent/sons/Musica 1.wav"));
    QVERIFY(!multimediaMapped());
    SoundPlayer::play(QDir(kSons).filePath(QStringLiteral("Sino.wav")));
    QVERIFY(SoundPlayer::lastStarted());
    QVERIFY(multimediaMapped());
    QCOMPARE(players().size(), 1);
    SoundPlayer::stop();
#endif
}

void TestSound::generatedSoundsAreWav_data()
{
    QTest::addColumn<QString>("name");
    for (const char *n : {"Musica 1.wav", "Musica 2.wav", "Sino.wav", "Campainha.wav",
                          "Despertador.wav"})
        QTest::newRow(n) << QString::fromLatin1(n);
}

void TestSound::generatedSoundsAreWav()
{
    QFETCH(QString, name);
    QFile f(QDir(kSons).filePath(name));
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.size() > 44);
    QCOMPARE(bytes.left(4), QByteArray("RIFF"));
    QCOMPARE(bytes.mid(8, 8), QByteArray("WAVEfmt "));
    QDataStream in(bytes);
    in.setByteOrder(QDataStream::LittleEndian);
    in.skipRawData(20);
    quint16 format, channels, blockAlign, bits;
    quint32 rate, byteRate, dataSize;
    in >> format >> channels >> rate >> byteRate >> blockAlign >> bits;
    in.skipRawData(4);
    in >> dataSize;
    QCOMPARE(format, quint16(1)); // PCM
    QCOMPARE(bits, quint16(16));
    QCOMPARE(qsizetype(dataSize) + 44, bytes.size());
    const double seconds = double(dataSize) / byteRate;
    QVERIFY2(seconds >= 1.0 && seconds <= 6.0, qPrintable(QString::number(seconds)));

    // Not silence: the peak is well above zero, and nothing clips.
    qint16 peak = 0;
    for (qsizetype i = 44; i + 1 < bytes.size(); i += 2)
        peak = qMax<qint16>(peak, qAbs(qint16(quint8(bytes[i]) | (quint8(bytes[i + 1]) << 8))));
    QVERIFY(peak > 16000);
    QVERIFY(peak < 32767);
}

void TestSound::missingFileIsSilent_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("arquivo ausente") << QStringLiteral("/nonexistent/sons/Musica 1.wav");
    QTest::newRow("caminho vazio") << QString();
    QTest::newRow("pasta em vez de arquivo") << kSons;
}

void TestSound::missingFileIsSilent()
{
    QFETCH(QString, path);
    const int before = SoundPlayer::startCount();
    SoundPlayer::play(path);
    QCOMPARE(SoundPlayer::lastPath(), path);
    QCOMPARE(SoundPlayer::startCount(), before);
    QVERIFY(!SoundPlayer::lastStarted());
    QTest::qWait(50); // whatever the player does next happens without a word
}

void TestSound::newSoundCutsOffTheLast()
{
    const int before = SoundPlayer::startCount();
    SoundPlayer::play(QDir(kSons).filePath(QStringLiteral("Sino.wav")));
    SoundPlayer::play(QDir(kSons).filePath(QStringLiteral("Musica 1.wav")));
    QCOMPARE(SoundPlayer::startCount(), before + 2);
    QCOMPARE(SoundPlayer::lastPath(), QDir(kSons).filePath(QStringLiteral("Musica 1.wav")));
    QVERIFY(SoundPlayer::lastStarted());
#ifdef _WIN32
    // PlaySound is the system's one player: nothing of ours to count.
    SoundPlayer::stop();
#else
    // One player for the whole program, now on the new sound.
    const QList<QObject *> found = players();
    QCOMPARE(found.size(), 1);
    QCOMPARE(sourceOf(found.first()), QDir(kSons).filePath(QStringLiteral("Musica 1.wav")));
    SoundPlayer::stop();
    QVERIFY(!found.first()->property("playing").toBool());
#endif
}

void TestSound::notAWavIsSilent()
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("leia.txt")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a sound");
    f.close();
    const int before = SoundPlayer::startCount();
    SoundPlayer::play(f.fileName());
    QCOMPARE(SoundPlayer::startCount(), before + 1); // the file exists
    QTest::qWait(100);
    SoundPlayer::play(QString()); // and the player is still usable
}

void TestSound::aHugeFileIsRefused()
{
    // A sparse file: the size of a long recording, no room on the disk.
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("gravacao longa.wav")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("RIFF");
    QVERIFY(f.resize(qint64(1536) * 1024 * 1024));
    f.close();
    const int before = SoundPlayer::startCount();
    SoundPlayer::play(f.fileName());
    QCOMPARE(SoundPlayer::startCount(), before); // silent, never read into memory
#ifndef _WIN32
    for (const QObject *player : players())
        QVERIFY(sourceOf(player) != f.fileName());
#endif
}

// The audio back end can stall while it is torn down at exit (seen when no sound
// server answers): the test, like avisora, leaves within the exit deadline.
int main(int argc, char **argv)
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    avisora::Application app(argc, argv);
    TestSound tc;
    QTEST_SET_MAIN_SOURCE_PATH
    const int rc = QTest::qExec(&tc, argc, argv);
    avisora::armExitDeadline(rc, std::chrono::seconds(5));
    return rc;
}
#include "tst_sound.moc"
