// The data module: the three tables and their data sources; creating it opens nothing.
#include "store/avisora_dados.h"

namespace avisora {

// Points at the live module. The constructor sets it last, after every table and source exists.
TDataModule1 *DataModule1 = nullptr;

TDataModule1::TDataModule1(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DataModule1"));
    // Each table and source has this module as its QObject parent, so they are deleted along with
    // it.
    tableLembretes = new Table(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"), this);
    tableLembretes->setObjectName(QStringLiteral("tableLembretes"));
    dataLembretes = new DataSource(tableLembretes, this);
    dataLembretes->setObjectName(QStringLiteral("dataLembretes"));
    tableLblRep = new Table(QStringLiteral("repeticoes.DB"), QString(), this);
    tableLblRep->setObjectName(QStringLiteral("tableLblRep"));
    DataLblRep = new DataSource(tableLblRep, this);
    DataLblRep->setObjectName(QStringLiteral("DataLblRep"));
    tableFeriados = new Table(QStringLiteral("feriados.DB"), QStringLiteral("feriados"), this);
    tableFeriados->setObjectName(QStringLiteral("tableFeriados"));
    DataFeriados = new DataSource(tableFeriados, this);
    DataFeriados->setObjectName(QStringLiteral("DataFeriados"));
    DataModule1 = this;
}

TDataModule1::~TDataModule1()
{
    // Cleared only while it still points here, so a module made later keeps its pointer.
    if (DataModule1 == this)
        DataModule1 = nullptr;
}

std::unique_ptr<Table> TDataModule1::newLembretesCursor()
{
    // Has no parent and belongs to the caller. It uses the same file and index as tableLembretes,
    // but moving it never moves that shared cursor.
    return std::make_unique<Table>(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"));
}

} // namespace avisora
