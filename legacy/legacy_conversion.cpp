// The conversion of 1.x data into reminders, one record a transaction.
#include "legacy/legacy_conversion.h"

#include "legacy/legacy_reader.h"
#include "platform/core/characters.h"
#include "platform/core/errors.h"
#include "store/avisora_dados.h"
#include "store/database.h"
#include "store/query.h"
#include "store/table.h"

namespace avisora::legacy {

QString cutLegacyText(const QString &text, int maxLength)
{
    QString cut = leftCharacters(text, maxLength);
    if (cut.size() < text.size() && cut.endsWith(u'\r') && text.at(cut.size()) == u'\n')
        cut.chop(1);
    return cut;
}

ConversionReport convertLegacyData(const QString &reminderDat, int maxTextLength)
{
    ConversionReport report;
    LegacyReader reader;
    try {
        if (!reader.makeWorkingCopy(reminderDat) || !reader.open())
            throw Error(reader.errorString());

        // A reminder of the same day, time and text already stored, found through the
        // index on date and time: no table is read whole.
        Query equal;
        equal.setSql(QStringLiteral("select codigo from lembretes where data = :d and hora = :h and lembrete = :t"));
        auto stored = [&equal](double dataHora, const QString &texto) {
            equal.setParam(QStringLiteral("d"), Query::ParamType::Date, QVariant(dataHora));
            equal.setParam(QStringLiteral("h"), Query::ParamType::Time, QVariant(dataHora));
            equal.setParam(QStringLiteral("t"), Query::ParamType::String, texto);
            equal.open();
            const bool found = !equal.isEmpty();
            equal.close();
            return found;
        };
        const auto lembretes = TDataModule1::newLembretesCursor();
        lembretes->open();
        // The texts are read on a thread of their own while each record's commit waits
        // for the disk; the records still come, and are stored, one at a time in order.
        LegacyReadAhead ahead(reader);
        for (LegacyRecord record; ahead.next(record);) {
            const QString texto = cutLegacyText(record.texto, maxTextLength);
            // The look is a read, outside the write: each record holds the write lock
            // only for its own insert, so avisora writing meanwhile waits no longer
            // than one record's commit (one converter at a time: nothing else adds a
            // 1.x record between the look and the insert).
            if (stored(record.dataHora, texto)) {
                ++report.alreadyStored;
                continue;
            }
            lembretes->insert();
            try {
                // Each field keeps its own part of the date-time.
                lembretes->setAsDateTime(QStringLiteral("Data"), record.dataHora);
                lembretes->setAsDateTime(QStringLiteral("Hora"), record.dataHora);
                lembretes->setAsInteger(QStringLiteral("Repeticao"), 1);
                lembretes->setAsString(QStringLiteral("Lembrete"), texto);
                lembretes->post(); // a transaction of its own
            } catch (...) {
                discardAndClose(*lembretes); // the row inserted but not posted is dropped
                throw;
            }
            ++report.added;
            if (texto.size() < record.texto.size())
                report.cut << QStringLiteral("%1.LBT (%2 caracteres)").arg(record.numero).arg(characterCount(record.texto));
        }
        lembretes->close();
        if (reader.hasError())
            throw Error(reader.errorString());
    } catch (const std::exception &e) {
        report.error = QString::fromUtf8(e.what());
        if (report.error.isEmpty())
            report.error = QStringLiteral("Erro inesperado.");
    }
    report.skipped = reader.skipped();
    reader.removeWorkingCopy();
    return report;
}

} // namespace avisora::legacy
