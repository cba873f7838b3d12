// Notification-area icon over QSystemTrayIcon.
#include "platform/tray_icon.h"

#include "platform/artwork.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace avisora {

TrayIcon::TrayIcon(QObject *parent) : QObject(parent), m_icon(new QSystemTrayIcon(this))
{
    m_icon->setObjectName(QStringLiteral("trayIcon"));
    m_icon->setIcon(Artwork::appIcon());
    // No tip text; a single click does nothing, the right button opens the menu
    // (QSystemTrayIcon does that itself), a double click is told to the owner.
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            emit doubleClicked();
    });
}

TrayIcon::~TrayIcon()
{
    m_icon->hide();
}

void TrayIcon::setIcon(const QIcon &icon)
{
    m_icon->setIcon(icon);
}

void TrayIcon::setMenu(QMenu *menu)
{
    m_menu = menu;
    m_icon->setContextMenu(menu);
}

void TrayIcon::setActive(bool active)
{
    m_icon->setVisible(active);
}

bool TrayIcon::isActive() const
{
    return m_icon->isVisible();
}

bool TrayIcon::isVisibleInTray() const
{
    return m_icon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

} // namespace avisora

#include "moc_tray_icon.cpp"
