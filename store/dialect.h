// The local SQL the programs write, translated to SQLite's.
//
// "descending" and "ascending" become DESC and ASC; quoted texts, quoted names and
// "--" comments pass untouched. Parameters ":name" become "?" (Positional) or stay
// named, lower-cased (Named), so that SQLite knows that two places spelling one name
// hold one value: the planner then sees "data = :d or data < :d" as one range of the
// index. names receives every parameter in order of appearance, as spelled.
#pragma once

#include <QString>
#include <QStringList>

namespace avisora {

enum class ParamStyle { Positional, Named };

QString translateLocalSql(const QString &sql, QStringList *names, ParamStyle style);

} // namespace avisora

namespace avisora {

// An identifier in double quotes, inner quotes doubled: "lembretes", "a""b".
QString quotedName(const QString &identifier);

} // namespace avisora
