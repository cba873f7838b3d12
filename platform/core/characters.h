// How many characters a text has as a person counts them.
//
// A character is a Unicode code point: an emoji or another character beyond the Basic
// Multilingual Plane is one, though QString holds it as two UTF-16 units (a surrogate
// pair). A line break stored as CR LF is two, as the reminder texts have always
// counted it. This is what SQLite's length() gives for a stored text.
#pragma once

#include <QString>
#include <QStringView>

namespace avisora {

inline int characterCount(QStringView text)
{
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++n;
    }
    return n;
}

// The first count characters of text (the whole text when it has no more), never
// splitting a surrogate pair.
inline QString leftCharacters(const QString &text, int count)
{
    qsizetype i = 0;
    for (int n = 0; n < count && i < text.size(); ++n)
        i += (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
    return text.left(i);
}

} // namespace avisora
