// Notification-area icon over QSystemTrayIcon, made once a tray host is there.
#include "platform/tray_icon.h"

#include "platform/artwork.h"

#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#ifdef AVISORA_TRAY_WATCH
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusServiceWatcher>
#include <xcb/xcb.h>
#include <cstdlib>
#endif

namespace avisora {

namespace {

// The one TrayIcon of the program that waits for a host, if any: while it waits,
// hostAvailable() answers without asking Qt.
QPointer<TrayIcon> g_waiting;

#ifdef AVISORA_TRAY_WATCH
const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

// Qt's own tray hosts are looked for on its X11 and Wayland platforms only (not
// offscreen, where there is never a tray).
bool platformHasTrays()
{
    const QString name = QGuiApplication::platformName();
    return name == QLatin1String("xcb") || name.startsWith(QLatin1String("wayland"));
}

bool watcherRunning(const QDBusConnection &bus)
{
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(kWatcher);
}

// Whether an XEmbed tray owns its selection on the X11 display (_NET_SYSTEM_TRAY_S<n>).
bool xembedTrayRunning()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    int screen = 0;
    const QByteArray display = qgetenv("DISPLAY");
    if (const int dot = display.lastIndexOf('.'); dot > display.lastIndexOf(':'))
        screen = display.mid(dot + 1).toInt();
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, quint16(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    bool running = false;
    if (atom->atom != XCB_ATOM_NONE) {
        xcb_get_selection_owner_reply_t *owner =
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
        running = owner && owner->owner != XCB_WINDOW_NONE;
        std::free(owner);
    }
    std::free(atom);
    return running;
}
#endif

} // namespace

TrayIcon::TrayIcon(QObject *parent) : QObject(parent), m_picture(Artwork::appIcon())
{
#ifdef AVISORA_TRAY_WATCH
    if (platformHasTrays()) {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        const bool xcb = QGuiApplication::platformName() == QLatin1String("xcb");
        if (bus.isConnected() && !watcherRunning(bus) && !(xcb && xembedTrayRunning())) {
            watchForHost();
            return;
        }
    }
#endif
    makeIcon();
}

TrayIcon::~TrayIcon()
{
    if (m_icon)
        m_icon->hide();
}

void TrayIcon::makeIcon()
{
    if (m_icon)
        return;
    delete m_xembedPoll;
    m_xembedPoll = nullptr;
    m_icon = new QSystemTrayIcon(this);
    m_icon->setObjectName(QStringLiteral("trayIcon"));
    m_icon->setIcon(m_picture);
    if (m_menu)
        m_icon->setContextMenu(m_menu);
    m_icon->setToolTip(m_toolTip);
    // The tip text is the sync's status, when a server is set up; the right button opens the menu (QSystemTrayIcon does that itself).
    // A single click (Activate on a StatusNotifierItem host, which has nothing else for
    // it), a double click and a middle click are told to the owner.
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick ||
            reason == QSystemTrayIcon::MiddleClick)
            emit opened();
    });
    m_icon->setVisible(m_active);
}

void TrayIcon::setToolTip(const QString &text)
{
    m_toolTip = text;
    if (m_icon)
        m_icon->setToolTip(text);
}

void TrayIcon::watchForHost()
{
#ifdef AVISORA_TRAY_WATCH
    g_waiting = this;
    auto *watcher = new QDBusServiceWatcher(kWatcher, QDBusConnection::sessionBus(),
                                            QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &TrayIcon::watcherRegistered);
    // Registered between the question above and the watch: not missed.
    QTimer::singleShot(0, this, [this] {
        if (!m_icon && watcherRunning(QDBusConnection::sessionBus()))
            watcherRegistered();
    });
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        m_xembedPoll = new QTimer(this);
        m_xembedPoll->setInterval(3000);
        connect(m_xembedPoll, &QTimer::timeout, this, [this] {
            if (xembedTrayRunning()) {
                makeIcon();
                emit hostAppeared();
            }
        });
        m_xembedPoll->start();
    }
#endif
}

void TrayIcon::watcherRegistered()
{
#ifdef AVISORA_TRAY_WATCH
    if (m_icon)
        return;
    // Qt takes the watcher for a tray only once a host has registered with it.
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusInterface watcher(kWatcher, QStringLiteral("/StatusNotifierWatcher"), kWatcher, bus);
    if (!watcher.property("IsStatusNotifierHostRegistered").toBool()) {
        bus.connect(kWatcher, QStringLiteral("/StatusNotifierWatcher"), kWatcher,
                    QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(watcherRegistered()));
        return;
    }
    bus.disconnect(kWatcher, QStringLiteral("/StatusNotifierWatcher"), kWatcher,
                   QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(watcherRegistered()));
    makeIcon();
    emit hostAppeared();
#endif
}

void TrayIcon::setIcon(const QIcon &icon)
{
    m_picture = icon;
    if (m_icon)
        m_icon->setIcon(icon);
}

void TrayIcon::setMenu(QMenu *menu)
{
    m_menu = menu;
    if (m_icon)
        m_icon->setContextMenu(menu);
}

void TrayIcon::setActive(bool active)
{
    m_active = active;
    if (m_icon)
        m_icon->setVisible(active);
}

bool TrayIcon::isVisibleInTray() const
{
    return m_icon && m_icon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

bool TrayIcon::hostAvailable()
{
    if (g_waiting && g_waiting->isWaitingForHost())
        return false;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

} // namespace avisora

#include "moc_tray_icon.cpp"
