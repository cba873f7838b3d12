// TrayIcon: the application icon, the right button's menu, the clicks that open.
#include "platform/application.h"
#include "platform/tray_icon.h"
#include "tests/support/test_main.h"

#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

using avisora::TrayIcon;

class TestTrayIcon : public QObject {
    Q_OBJECT
private slots:
    void iconMenuAndActivity();
    void clicksAreTold();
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

// A single click (Activate), a double click and a middle click are told as opened();
// none of them opens the menu, which is the right button's.
void TestTrayIcon::clicksAreTold()
{
    TrayIcon tray;
    QMenu menu;
    int triggered = 0;
    connect(menu.addAction(QStringLiteral("Opções")), &QAction::triggered, this,
            [&] { ++triggered; });
    tray.setMenu(&menu);
    tray.setActive(true);
    QSignalSpy opened(&tray, &TrayIcon::opened);
    auto *icon = tray.findChild<QSystemTrayIcon *>();
    emit icon->activated(QSystemTrayIcon::Trigger);
    emit icon->activated(QSystemTrayIcon::DoubleClick);
    emit icon->activated(QSystemTrayIcon::MiddleClick);
    emit icon->activated(QSystemTrayIcon::Context);
    QTest::qWait(20);
    QCOMPARE(opened.size(), 3);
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
