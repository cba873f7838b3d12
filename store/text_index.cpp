// The full-text index's query for a user's words.
#include "store/text_index.h"

namespace avisora {

QString textIndexPhrase(const QString &words)
{
    bool hasWord = false;
    for (const QChar c : words)
        hasWord = hasWord || c.isLetterOrNumber() || c.category() == QChar::Other_PrivateUse;
    if (!hasWord)
        return {};
    // Inside a quoted string the only special character is the quote, written twice.
    QString quoted = words;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + QStringLiteral("\" *");
}

} // namespace avisora
