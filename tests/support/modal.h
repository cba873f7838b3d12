// A window shown modally with a test's steps played inside its loop.
#pragma once

#include "platform/application.h"

#include <QTest>
#include <QTimer>
#include <functional>

namespace avisora::test {

// Shows `form` modally and runs `steps` once its loop runs; steps that leave the window
// open fail the test, and the window is then cancelled so the test goes on.
inline Form::ModalResult runModal(Form &form, const std::function<void()> &steps)
{
    QTimer::singleShot(0, &form, [&form, steps] {
        steps();
        if (form.isVisible()) {
            QTest::qFail("the window did not end", __FILE__, __LINE__);
            form.setModalResult(Form::ModalResult::Cancel);
        }
    });
    return form.showModal();
}

} // namespace avisora::test
