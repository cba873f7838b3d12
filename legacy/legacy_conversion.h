// Moving the reminders of 1.x data into the reminder table.
//
//   const ConversionReport r = convertLegacyData(reminderDat, 1023);
//   r.error.isEmpty() ? tell(r.added, r.alreadyStored, r.skipped, r.cut) : fail(r.error);
//
// Each record becomes a reminder (Data the day, Hora the time of day, Repeticao 1,
// Lembrete the text, Exibindo left to its default, so a converted reminder falls due),
// inserted in a transaction of its own on the alias database, which a running avisora
// may use meanwhile. A record equal in date, time and text to a reminder already stored
// (a second run over the same data, or a record the user added again by hand) is not
// added twice. A record the reader passes over (legacy_reader.h) is named in skipped
// and the rest still converted. A text longer than the limit is stored cut to it, never
// splitting a line break or a character, and named in cut. Only a failure of the data
// itself or of the database ends the run early: the records stored before it stay, and
// a later run adds only what is missing.
#pragma once

#include <QString>
#include <QStringList>

namespace avisora::legacy {

struct ConversionReport {
    int added = 0;         // reminders stored by this run
    int alreadyStored = 0; // records equal to a stored reminder, not added again
    QStringList skipped;   // records passed over: "Lembrete 3: o texto (3.LBT) não existe ..."
    QStringList cut;       // texts stored cut: "12.LBT (2048 caracteres)"
    QString error;         // why the run ended early; empty when it ran to the end
};

ConversionReport convertLegacyData(const QString &reminderDat, int maxTextLength);

// The first maxLength characters of a 1.x text (code points; a CR LF counts two, as the
// windows count it), never ending inside a CR LF or a surrogate pair.
QString cutLegacyText(const QString &text, int maxLength);

} // namespace avisora::legacy
