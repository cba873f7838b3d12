// Notification-area icon: the application icon, a pop-up menu on the right button,
// opened() on a single left click (a StatusNotifierItem host's Activate), a double click
// or a middle click, removed when the program ends. It starts with the application's
// icon and inactive: setActive(true) puts it in the notification area.
//
// Tray hosts come in two kinds: an XEmbed tray on X11 (trayer, xfce4-panel) and a
// StatusNotifierWatcher on the session's D-Bus (KDE, GNOME's AppIndicator extension,
// waybar). Qt chooses between them once, when the first icon is made or the first
// question about a tray is asked, and keeps its answer for the life of the process:
// asked while no watcher runs, it never uses one that starts later (the panel started
// after the autostart entry, the extension enabled later). So on a desktop with
// neither host at start the icon is not made and Qt is asked nothing; the icon watches
// the bus for the watcher (and, on X11, looks for an XEmbed tray every few seconds)
// and is made once a host is there, with hostAppeared().
#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>

class QMenu;
class QSystemTrayIcon;
class QTimer;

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
    bool isActive() const { return m_active; }
    // The tip text shown over the icon (empty: none); kept for an icon made later.
    void setToolTip(const QString &text);
    QString toolTip() const { return m_toolTip; }
    bool isVisibleInTray() const;
    // Whether the icon waits for a tray host to appear (none was there at start).
    bool isWaitingForHost() const { return !m_icon; }

    // Whether a tray host takes the program's icon, without making Qt settle on "no
    // D-Bus tray" while it waits for one.
    static bool hostAvailable();

signals:
    void opened();
    void hostAppeared();

private slots:
    // The watcher appeared, or a host registered with it.
    void watcherRegistered();

private:
    void makeIcon();
    void watchForHost();

    QSystemTrayIcon *m_icon = nullptr;
    QMenu *m_menu = nullptr;
    QIcon m_picture;
    QString m_toolTip;
    bool m_active = false;
    QTimer *m_xembedPoll = nullptr;
};

} // namespace avisora
