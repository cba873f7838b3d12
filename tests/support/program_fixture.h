// What a test of the program's windows stands on: its own alias database, the data
// module over it, a fake clock (10:29:50 of 2026-12-15 unless told), no alarm file,
// and message boxes recorded.
#pragma once

#include "platform/core/datetime.h"
#include "platform/message_box.h"
#include "settings/avisora_configdados.h"
#include "store/avisora_dados.h"
#include "tests/support/core/fake_clock.h"
#include "tests/support/core/test_alias.h"

#include <QDateTime>

namespace avisora::test {

struct ProgramFixture {
    explicit ProgramFixture(const QDateTime &start = QDateTime(QDate(2026, 12, 15), QTime(10, 29, 50)))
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

} // namespace avisora::test
