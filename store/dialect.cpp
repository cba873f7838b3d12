// The local SQL the programs write, translated to SQLite's.
#include "store/dialect.h"

namespace avisora {

// Reads the text once from left to right and builds the output as it goes. Quoted spans and "--"
// comments are copied as they are, ":name" parameters and the words descending/ascending are
// rewritten, and every other character is copied. Example: "order by Data descending where x = :D"
// in Positional style gives "order by Data DESC where x = ?", and names receives "D".
QString translateLocalSql(const QString &sql, QStringList *names, ParamStyle style)
{
    QString out;
    out.reserve(sql.size() + 16);
    const qsizetype n = sql.size();
    auto isIdentStart = [](QChar c) { return c.isLetter() || c == QLatin1Char('_'); };
    auto isIdentPart = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            // Brackets close with "]" and have no escape. The other quotes close with the same
            // character, and a doubled one stays inside the span.
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == close) {
                    if (close != QLatin1Char(']') && j + 1 < n && sql.at(j + 1) == close) {
                        j += 2; // doubled quote inside the literal
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // Clamped so that a quote that never closes copies the rest of the text and ends the
            // scan.
            const qsizetype end = qMin(j + 1, n);
            out += QStringView(sql).mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            // The comment stops before the newline, so the next pass copies the newline as an
            // ordinary character.
            qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
            if (j < 0)
                j = n;
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && isIdentStart(sql.at(i + 1))) {
            qsizetype j = i + 1;
            while (j < n && isIdentPart(sql.at(j)))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            if (names)
                names->append(name);
            if (style == ParamStyle::Positional)
                out += QLatin1Char('?');
            else
                out += QLatin1Char(':') + name.toLower();
            i = j;
        } else if (isIdentStart(c)) {
            qsizetype j = i;
            while (j < n && isIdentPart(sql.at(j)))
                ++j;
            const QStringView word = QStringView(sql).mid(i, j - i);
            if (word.compare(QLatin1String("descending"), Qt::CaseInsensitive) == 0)
                out += QLatin1String("DESC");
            else if (word.compare(QLatin1String("ascending"), Qt::CaseInsensitive) == 0)
                out += QLatin1String("ASC");
            else
                out += word;
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace avisora

namespace avisora {

QString quotedName(const QString &identifier)
{
    // Example: a"b becomes "a""b".
    QString out = identifier;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace avisora
