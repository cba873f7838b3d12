// The reminder windows that the checks opened: found and closed as the user would.
#pragma once

#include "alerting/avisora_exibe.h"

#include <QApplication>
#include <QList>

namespace avisora::test {

// The reminder windows on screen, in the order of the application's top-level list.
inline QList<TformExibeLembretes *> visibleReminderWindows()
{
    QList<TformExibeLembretes *> list;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *r = qobject_cast<TformExibeLembretes *>(w); r && r->isVisible())
            list << r;
    return list;
}

inline int visibleReminderWindowCount() { return int(visibleReminderWindows().size()); }

// Closes every reminder window on screen, as the user would, and lets them go.
inline void closeReminderWindows()
{
    for (TformExibeLembretes *r : visibleReminderWindows())
        r->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace avisora::test
