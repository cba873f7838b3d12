// Stored values: how the engine keeps the program's values in SQLite and reads them back.
//
// Dates are ISO text ("2026-12-15"), times ISO text with milliseconds ("08:30:00.000"),
// booleans and integers integers, numbers reals, texts and memos text. A field's type
// comes from its declared SQL type. Reading gives the program's types of
// platform/core/dataset.h (TDateTime for dates and times, false for a boolean without value).
#pragma once

#include "platform/core/dataset.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <optional>

namespace avisora {

struct Column {
    QString name;
    QString decl;
    FieldType type = FieldType::String;
    bool readOnly = false; // the auto-increment key, filled by the engine
};

// The field type of a declared SQL type ("date", "text(15)", "integer", "memo").
FieldType fieldTypeOf(const QString &declared);

// A value in stored form, or nothing when it does not convert to the type.
std::optional<QVariant> toStorage(FieldType type, const QVariant &value);
// A date and time as "2026-12-15 08:30:00.000", or nothing when it is none.
std::optional<QVariant> toStoredDateTime(const QVariant &value);
// toStorage, raising EngineError naming the field and its owner when it does not convert.
QVariant toStorageOrRaise(const Column &column, const QVariant &value, const QString &owner);
// A stored value in the program's types; raises EngineError when the file holds
// something that is no value of the field's type.
QVariant toProgram(const Column &column, const QVariant &stored, const QString &owner);

// A value as a message shows it.
QString shown(const QVariant &value);

// Field positions by name: the name as the schema spells it and lower-cased, so the
// usual spellings find their field without building a new string.
using ColumnIndex = QHash<QString, int>;
void addColumnName(ColumnIndex &index, const QString &name, int position);
int findColumn(const ColumnIndex &index, const QString &name); // -1 when absent

} // namespace avisora
