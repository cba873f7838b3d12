// What the reminder-window tests share: a fresh alias, the data module, a main form,
// a fake clock, and opening a window the way the due check does.
#pragma once

#include "alerting/avisora_exibe.h"
#include "platform/application.h"
#include "platform/grad_btn.h"
#include "platform/memo.h"
#include "platform/message_box.h"
#include "store/avisora_dados.h"
#include "tests/support/core/fake_clock.h"
#include "tests/support/core/test_alias.h"

#include <QPointer>
#include <QTest>
#include <memory>

namespace avisora::test {

// The test's "today": 10 March 2025, 10:00.
inline QDateTime agoraDoTeste()
{
    return QDateTime(QDate(2025, 3, 10), QTime(10, 0));
}

// A commemoration on 31 January 2025, so the holiday label of that day has a text.
inline AliasRows linhasDoTeste()
{
    AliasRows rows = smallRows();
    rows.feriados.append({QDate(2025, 1, 31), false, QStringLiteral("Dia do teste")});
    return rows;
}

class ExibeFixture {
public:
    ExibeFixture()
        : clock(agoraDoTeste()), guard(clock), alias(linhasDoTeste()),
          dados(std::make_unique<TDataModule1>()), principal(new Form)
    {
        principal->setWindowTitle(QStringLiteral("Avisora 99"));
        principal->setFreeOnClose(false);
        Application::instance()->setMainForm(principal);
        // Every box is answered at once, Yes to a question, unless a test says otherwise;
        // the texts are kept in MessageBox::shown().
        MessageBox::setAnswerHook([](const MessageBox::Shown &) { return true; });
        MessageBox::clearShown();
    }

    ~ExibeFixture()
    {
        MessageBox::setAnswerHook({});
        MessageBox::clearShown();
        Application *app = Application::instance();
        if (app->isMinimized())
            app->restore();
        app->setMainForm(nullptr);
        delete principal.data(); // and every reminder window it owns
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Creates a window owned by the main form and fills it from the stored row, in the
    // order the due check follows; show decides whether it is shown.
    TformExibeLembretes *janela(qlonglong codigo, bool mostra = true)
    {
        const std::optional<Reminder> r = alias.reminder(codigo);
        if (!r)
            qFatal("no reminder %lld", codigo);
        auto *w = new TformExibeLembretes(principal);
        w->DataLembrete = FromQDate(r->data);
        w->HoraLembrete = FromQTime(r->hora);
        w->RepeticaoLembrete = r->repeticao.toInt();
        w->CodigoLembrete = static_cast<int>(r->codigo);
        w->memoLembrete->clear();
        w->memoLembrete->setStoredText(r->lembrete);
        if (mostra)
            w->show();
        return w;
    }

    bool exibindo(qlonglong codigo) const
    {
        const std::optional<Reminder> r = alias.reminder(codigo);
        return r && r->exibindo.toBool();
    }

    // The texts of the boxes shown so far (questions, notices, the error box).
    static QStringList textos()
    {
        QStringList list;
        for (const MessageBox::Shown &s : MessageBox::shown())
            list << s.text;
        return list;
    }

    FakeClock clock;
    ClockOverride guard;
    TestAlias alias;
    std::unique_ptr<TDataModule1> dados;
    QPointer<Form> principal;
};

// Whether the window has been freed (its close step ran and deleteLater came).
inline bool liberada(const QPointer<TformExibeLembretes> &w)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return w.isNull();
}

} // namespace avisora::test
