// Notification-area icon: the application icon, a pop-up menu on the right button,
// doubleClicked() on a double click of the left one (a single click does nothing),
// removed when the program ends. It starts with the
// application's icon and inactive: setActive(true) puts it in the notification area.
#pragma once

#include <QObject>

class QIcon;
class QMenu;
class QSystemTrayIcon;

namespace avisora {

class TrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QObject *parent = nullptr);
    ~TrayIcon() override; // removes the icon
    void setIcon(const QIcon &icon);
    void setMenu(QMenu *menu);
    QMenu *menu() const { return m_menu; }
    void setActive(bool active);
    bool isActive() const;
    bool isVisibleInTray() const;

signals:
    void doubleClicked();

private:
    QSystemTrayIcon *m_icon;
    QMenu *m_menu = nullptr;
};

} // namespace avisora
