// The window-system platform the resident program asks for, by session.
#include "platform/core/display_platform.h"

#include <QMap>
#include <QTemporaryDir>
#include <QTest>

using avisora::chooseDisplayPlatform;
using avisora::DisplayPlatform;

using Ambiente = QMap<QByteArray, QByteArray>;
// Lets the map type be used as a QTest data column and read back with QFETCH.
Q_DECLARE_METATYPE(Ambiente)

class TestDisplayPlatform : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before any test function. The temporary folder lives as long as the test object.
    void initTestCase()
    {
        // Nothing here reads them; no test touches the user's data all the same.
        QVERIFY(m_dir.isValid());
        qputenv("AVISORA_DB", QFile::encodeName(m_dir.filePath(QStringLiteral("avisora.db"))));
        qputenv("AVISORA_REGISTRY", QFile::encodeName(m_dir.filePath(QStringLiteral("registry.json"))));
    }

    void escolha_data()
    {
        QTest::addColumn<Ambiente>("ambiente");
        QTest::addColumn<QByteArray>("plataforma");
        QTest::addColumn<bool>("aviso");

        // A Wayland session with DISPLAY also set (XWayland available) is expected to get "xcb".
        QTest::newRow("Wayland com XWayland: xcb")
            << Ambiente{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}} << QByteArray("xcb") << false;
        QTest::newRow("sessão Wayland pelo tipo, com XWayland: xcb")
            << Ambiente{{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":1"}} << QByteArray("xcb") << false;
        // Without DISPLAY there is nothing to fall back on: no platform is named, and a warning is
        // given.
        QTest::newRow("Wayland sem XWayland: nativo, com aviso")
            << Ambiente{{"WAYLAND_DISPLAY", "wayland-0"}} << QByteArray() << true;
        // QT_QPA_PLATFORM set by the user means no platform is named and no warning is given, with
        // or without DISPLAY.
        QTest::newRow("a escolha do usuário vale")
            << Ambiente{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "wayland"}}
            << QByteArray() << false;
        QTest::newRow("a escolha do usuário vale, sem XWayland")
            << Ambiente{{"WAYLAND_DISPLAY", "wayland-0"}, {"QT_QPA_PLATFORM", "wayland"}} << QByteArray() << false;
        QTest::newRow("sessão X11: a escolha do Qt")
            << Ambiente{{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}} << QByteArray() << false;
        QTest::newRow("nenhuma sessão gráfica") << Ambiente{} << QByteArray() << false;
    }

    void escolha()
    {
        QFETCH(Ambiente, ambiente);
        QFETCH(QByteArray, plataforma);
        QFETCH(bool, aviso);
        const DisplayPlatform choice =
            chooseDisplayPlatform([&ambiente](const char *name) { return ambiente.value(name); });
        QCOMPARE(choice.platform, plataforma);
        QCOMPARE(!choice.warning.isEmpty(), aviso);
        if (aviso) // what is lost, in the user's words
            QVERIFY(choice.warning.contains(QStringLiteral("acima das outras")));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestDisplayPlatform)
#include "tst_display_platform.moc"
