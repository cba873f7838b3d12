// The data module: the three tables of the system and a data source on each.
//
// Creating it opens nothing; each user opens a table, does one piece of work and
// closes it again. Windows that change reminders briefly (the reminder window, the
// new-reminder window, the converter) use a Table of their own on the same file, so
// that they never close or move the edit window's tableLembretes.
#pragma once

#include "store/engine.h"

namespace avisora {

class TDataModule1 : public QObject {
    Q_OBJECT
public:
    explicit TDataModule1(QObject *parent = nullptr);
    ~TDataModule1() override;

    Table *tableLembretes;   // "lembretes.db", index "lembretes" (Data, Hora, Codigo descending)
    DataSource *dataLembretes;
    Table *tableLblRep;      // "repeticoes.DB", primary index (label, alphabetical)
    DataSource *DataLblRep;
    Table *tableFeriados;    // "feriados.DB", index "feriados" (the date)
    DataSource *DataFeriados;

    // A new cursor on the reminder table in the same order, owned by the caller.
    static std::unique_ptr<Table> newLembretesCursor();
};

// The one instance; set while a TDataModule1 exists.
extern TDataModule1 *DataModule1;

} // namespace avisora
