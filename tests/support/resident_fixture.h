// What a test of the resident program's checks stands on: its own alias database, the
// data module over it, a fake clock (10:29:50 of 2026-12-15 unless told), no alarm
// file, and message boxes recorded. The reminder windows a check opened are found and
// closed through the helpers below; a test closes them before the fixture goes.
#pragma once

#include "alerting/avisora_exibe.h"
#include "platform/datetime.h"
#include "platform/message_box.h"
#include "settings/avisora_configdados.h"
#include "store/avisora_dados.h"
#include "tests/support/test_alias.h"

#include <QApplication>
#include <QDateTime>
#include <QList>

namespace avisora::test {

struct ResidentFixture {
    explicit ResidentFixture(const QDateTime &start = QDateTime(QDate(2026, 12, 15), QTime(10, 29, 50)))
        : clock(start), clockGuard(clock)
    {
        SomLembrete.clear();
        MessageBox::clearShown();
    }

    TestAlias alias;
    TDataModule1 dados;
    FakeClock clock;
    ClockOverride clockGuard;
};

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
