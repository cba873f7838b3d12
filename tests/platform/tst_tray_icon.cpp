// TrayIcon: the application icon, the right button's menu, inert left clicks.
#include "platform/application.h"
#include "platform/tray_icon.h"
#include "tests/support/test_main.h"

#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTest>

using avisora::TrayIcon;

class TestTrayIcon : public QObject {
    Q_OBJECT
private slots:
    void iconMenuAndActivity();
    void leftClicksDoNothing();
    void removedOnDestruction();
};

void TestTrayIcon::iconMenuAndActivity()
{
    TrayIcon tray;
    auto *icon = tray.findChild<QSystemTrayIcon *>();
    QVERIFY(icon);
    QVERIFY(!icon->icon().isNull());
    QVERIFY(icon->toolTip().isEmpty());
    QVERIFY(!tray.isActive());

    QMenu menu;
    menu.addAction(QStringLiteral("Opções"));
    tray.setMenu(&menu);
    QCOMPARE(tray.menu(), &menu);
    QCOMPARE(icon->contextMenu(), &menu);

    tray.setActive(true);
    QVERIFY(tray.isActive());
    // No tray host offscreen: the icon is active but nowhere to be seen.
    QCOMPARE(tray.isVisibleInTray(), QSystemTrayIcon::isSystemTrayAvailable());
    tray.setActive(false);
    QVERIFY(!tray.isActive());
}

void TestTrayIcon::leftClicksDoNothing()
{
    TrayIcon tray;
    QMenu menu;
    int triggered = 0;
    connect(menu.addAction(QStringLiteral("Opções")), &QAction::triggered, this,
            [&] { ++triggered; });
    tray.setMenu(&menu);
    tray.setActive(true);
    auto *icon = tray.findChild<QSystemTrayIcon *>();
    emit icon->activated(QSystemTrayIcon::Trigger);
    emit icon->activated(QSystemTrayIcon::DoubleClick);
    emit icon->activated(QSystemTrayIcon::MiddleClick);
    QTest::qWait(20);
    QVERIFY(!menu.isVisible());
    QCOMPARE(triggered, 0);
}

void TestTrayIcon::removedOnDestruction()
{
    QPointer<QSystemTrayIcon> icon;
    {
        TrayIcon tray;
        tray.setActive(true);
        icon = tray.findChild<QSystemTrayIcon *>();
        QVERIFY(icon->isVisible());
    }
    QVERIFY(icon.isNull());
}

AVISORA_TEST_MAIN(TestTrayIcon)
#include "tst_tray_icon.moc"
