// The repetition drop-down's "Personalizada…" (see the header).
#include "repetition_entry/repetition_choice.h"

#include "platform/application.h"
#include "reminders/custom_rule.h"
#include "reminders/recurrence.h"
#include "reminders/rule_sentence.h"
#include "repetition_entry/avisora_repeticao.h"

#include <QComboBox>
#include <QLabel>

namespace avisora {

QString RepetitionChoice::customItem()
{
    return QStringLiteral("Personalizada…");
}

RepetitionChoice::RepetitionChoice(QComboBox *combo, QLabel *sentence, std::function<QDateTime()> start, bool plainItems)
    : QObject(combo), m_combo(combo), m_sentence(sentence), m_start(std::move(start)), m_plain(plainItems)
{
    m_sentence->setWordWrap(true);
    m_sentence->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_sentence->clear();
    if (m_plain) {
        m_combo->addItem(customItem(), kCustomCode);
        connect(m_combo, &QComboBox::activated, this, &RepetitionChoice::activated);
        // The item to go back to when the rule window is cancelled, however it was chosen.
        connect(m_combo, &QComboBox::currentIndexChanged, this, [this](int index) {
            if (index != customIndex())
                m_previous = index;
        });
    }
}

RepetitionChoice::~RepetitionChoice() = default;

int RepetitionChoice::customIndex() const
{
    return m_combo->findText(customItem());
}

void RepetitionChoice::show(int code, const QString &ruleColumn)
{
    m_column = m_storedColumn = code == kCustomCode ? ruleColumn : QString();
    if (m_plain) {
        const int index = code >= 1 && code <= m_combo->count() ? code - 1 : -1;
        m_combo->setCurrentIndex(index);
        m_previous = index;
    }
    showSentence();
}

int RepetitionChoice::code() const
{
    const int index = m_combo->currentIndex();
    if (index < 0)
        return 0;
    return m_plain ? index + 1 : m_combo->itemData(index).toInt();
}

void RepetitionChoice::showSentence()
{
    QString text;
    if (code() == kCustomCode) {
        const QString rrule = parseStoredRule(m_column).rrule;
        text = ruleSentence(rrule);
        if (text.isEmpty())
            text = rrule;
    }
    m_sentence->setText(text);
    m_sentence->setToolTip(text);
}

void RepetitionChoice::activated(int index)
{
    if (index == customIndex()) {
        if (!pickRule() && m_combo) {
            m_combo->setCurrentIndex(m_previous);
            showSentence();
        }
        return;
    }
    showSentence();
}

TformRepeticao *RepetitionChoice::ruleWindow()
{
    if (!m_window) {
        m_window = new TformRepeticao(m_combo->window());
        // Over a reminder window, which stays on top of other windows.
        m_window->setStayOnTop(m_combo->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }
    return m_window;
}

bool RepetitionChoice::pickRule()
{
    const QDateTime start = m_start();
    const QString rrule = parseStoredRule(m_column).rrule;
    TformRepeticao *janela = ruleWindow();
    janela->setRule(rrule, start);
    QPointer<QComboBox> combo(m_combo);
    Form::ModalResult result;
    {
        // The program may go to the tray meanwhile and close the window that owns the
        // drop-down: it is freed only once this window has ended.
        const OwnerHold hold(m_combo);
        result = janela->showModal();
    }
    if (!combo || !combo->window()->isVisible() || result != Form::ModalResult::Ok)
        return false;

    const QString escolhida = janela->rule();
    // The same choices as the rule shown: its text stays, exclusions and all.
    const std::optional<CustomRule> antes = customRuleOf(rrule, start.date());
    const bool mesma = escolhida == rrule || (antes && customRuleText(*antes) == escolhida);
    if (!mesma)
        m_column = storedRuleText({escolhida, {}});
    if (m_plain) {
        m_combo->setCurrentIndex(customIndex());
        m_previous = customIndex(); // a later cancel comes back to this rule
    }
    showSentence();
    emit ruleChosen();
    return true;
}

QDateTime RepetitionChoice::firstOccurrence() const
{
    const QDateTime start = m_start();
    const QDateTime first = firstOccurrenceFrom(parseStoredRule(m_column).rrule, start);
    return first.isValid() ? QDateTime(first.date(), first.time()) : QDateTime();
}

} // namespace avisora
