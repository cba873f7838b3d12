// The floor for the resident program's figures: the smallest Qt Widgets program with a
// tray icon and its menu, measured by bench_resident.sh the same way as avisora.
#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkBlue);
    QSystemTrayIcon icon{QIcon(pixmap)};
    QMenu menu;
    menu.addAction(QStringLiteral("Sair"), &app, &QApplication::quit);
    icon.setContextMenu(&menu);
    icon.show();
    return app.exec();
}
