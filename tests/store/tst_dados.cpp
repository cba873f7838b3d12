// The data module: its components, the repetition labels and the holiday table.
#include "store/avisora_dados.h"
#include "tests/support/core/test_alias.h"

#include <QTest>

using namespace avisora;
using avisora::test::TestAlias;

class TestDados : public QObject {
    Q_OBJECT

private slots:
    void componentsAndTheOneInstance();
    void creatingOpensNothing();
    void labelsComeAlphabetically();
    void holidayByDay();
    void converterStyleRowReadsDefaults();
    void ownCursorDoesNotMoveTheSharedTable();
};

void TestDados::componentsAndTheOneInstance()
{
    // The module registers itself in the global DataModule1 while it exists, so the pointer must
    // be null before the first construction and null again once the block's instance is destroyed;
    // a leftover pointer from another test would fail here.
    QVERIFY(!DataModule1);
    {
        TDataModule1 module;
        QCOMPARE(DataModule1, &module);
        // The names are kept as the module gives them, with their different letter cases; the
        // comparisons are exact, so a change of case in the module breaks this test.
        QCOMPARE(module.tableLembretes->tableName(), QStringLiteral("lembretes.db"));
        QCOMPARE(module.tableLembretes->indexName(), QStringLiteral("lembretes"));
        // The repetition table has an empty index name, so it runs in its primary key's order,
        // which labelsComeAlphabetically relies on.
        QCOMPARE(module.tableLblRep->tableName(), QStringLiteral("repeticoes.DB"));
        QVERIFY(module.tableLblRep->indexName().isEmpty());
        QCOMPARE(module.tableFeriados->tableName(), QStringLiteral("feriados.DB"));
        QCOMPARE(module.tableFeriados->indexName(), QStringLiteral("feriados"));
        // Each data source component is wired to its own table by the module itself; nothing else
        // in these tests connects them.
        QCOMPARE(module.dataLembretes->dataSet(), module.tableLembretes);
        QCOMPARE(module.DataLblRep->dataSet(), module.tableLblRep);
        QCOMPARE(module.DataFeriados->dataSet(), module.tableFeriados);
        // Every component is also a child object found by its object name, so code that looks them
        // up by name finds all six.
        for (const char *name : {"tableLembretes", "dataLembretes", "tableLblRep", "DataLblRep", "tableFeriados",
                                 "DataFeriados"})
            QVERIFY2(module.findChild<QObject *>(QLatin1String(name)), name);
    }
    QVERIFY(!DataModule1);
}

// Creating the module must only build objects and open no file; opening is the caller's step, and
// a bad alias shows up there and not in the constructor.
void TestDados::creatingOpensNothing()
{
    // No alias at all: creating the module must still succeed, as it touches no file.
    qputenv("AVISORA_DB", "/nonexistent/avisora-test.db");
    // Database::reset drops the process connection, so the next use reads AVISORA_DB again and
    // sees the path that does not exist.
    Database::reset();
    TDataModule1 module;
    QVERIFY(!module.tableLembretes->isOpen());
    QVERIFY(!module.tableLblRep->isOpen());
    QVERIFY(!module.tableFeriados->isOpen());
    // The missing file is reported only when a table opens, as an EngineError.
    QVERIFY_THROWS_EXCEPTION(EngineError, module.tableLembretes->open());
}

void TestDados::labelsComeAlphabetically()
{
    TestAlias alias;
    TDataModule1 module;
    // With no index name the cursor follows the primary key, which is the label field, as
    // indexFields shows below.
    Table *t = module.tableLblRep;
    t->open();
    QStringList labels;
    QList<qlonglong> codes;
    while (!t->eof()) {
        labels << t->asString(QStringLiteral("Repeticao"));
        codes << t->asInteger(QStringLiteral("Codigo"));
        t->next();
    }
    // The labels sort as text, so "Sem repetição" comes before "Semanal": at the fourth character
    // the space sorts below 'a'. Each code follows its label, so 5 comes first for "Anual" and 3
    // comes last for "Semanal".
    QCOMPARE(labels, (QStringList{"Anual", "Diária", "Mensal", "Sem repetição", "Semanal"}));
    QCOMPARE(codes, (QList<qlonglong>{5, 2, 4, 1, 3}));
    // The primary key is the single field Repeticao, even though the table has no named index.
    QCOMPARE(t->indexFields(), QStringList{"Repeticao"});
    t->close();
}

void TestDados::holidayByDay()
{
    // The lookups below need the alias's rows to include 21 April and 12 June 2024, the second of
    // them not marked as a holiday.
    TestAlias alias(test::smallRows());
    TDataModule1 module;
    Table *t = module.tableFeriados;
    t->open();
    QCOMPARE(t->indexFields(), QStringList{"Dia"});
    QCOMPARE(t->fieldType(QStringLiteral("Feriado")), FieldType::Boolean);
    // The feriados index has the single field Dia, so one date is a whole key.
    QVERIFY(t->findKey({EncodeDate(2024, 4, 21)}));
    QCOMPARE(t->asString(QStringLiteral("Evento")), QStringLiteral("Tiradentes"));
    QVERIFY(t->asBoolean(QStringLiteral("Feriado")));
    QVERIFY(t->findKey({EncodeDate(2024, 6, 12)}));
    QVERIFY(!t->asBoolean(QStringLiteral("Feriado")));
    // A failed lookup leaves the cursor where it was. Evento still reads the 12 June row found
    // just before.
    QVERIFY(!t->findKey({EncodeDate(2024, 6, 13)}));
    QCOMPARE(t->asString(QStringLiteral("Evento")), QStringLiteral("Dia dos Namorados"));
    t->close();
}

void TestDados::converterStyleRowReadsDefaults()
{
    TestAlias alias;
    TDataModule1 module;
    Table *t = module.tableLembretes;
    t->open();
    // The converter sets the day, the time, the text and code 1, and leaves Exibindo unset.
    t->insert();
    t->setAsDateTime(QStringLiteral("Data"), EncodeDate(1999, 7, 9));
    t->setAsDateTime(QStringLiteral("Hora"), EncodeTime(16, 45));
    t->setAsString(QStringLiteral("Lembrete"), QStringLiteral("convertido"));
    t->setAsInteger(QStringLiteral("Repeticao"), 1);
    t->post();
    // Codigo exists only after the post numbers the row, and it is the last part of the lookup key
    // below, so it is read before the close.
    const qlonglong codigo = t->asInteger(QStringLiteral("Codigo"));
    t->close();
    // Closing and opening again reads the row back from the file, so the checks below see the
    // stored values and not the cursor's edit buffer.
    t->open();
    QVERIFY(t->findKey({EncodeDate(1999, 7, 9), EncodeTime(16, 45), codigo}));
    // Through the cursor the unset Exibindo reads as false, while the raw column, read through the
    // alias, holds the integer 0.
    QCOMPARE(t->value(QStringLiteral("Exibindo")), QVariant(false));
    QCOMPARE(t->asInteger(QStringLiteral("Repeticao")), 1);
    QCOMPARE(alias.reminder(codigo)->exibindo, QVariant(0LL));
    // A blank boolean (a row written by another tool) reads false as well.
    alias.exec("CREATE TABLE solta (Marca boolean)");
    alias.exec("INSERT INTO solta (Marca) VALUES (NULL)");
    // The table created as "solta" is opened by the name "solta.db", as lembretes is opened as
    // "lembretes.db". With no index name it runs in primary order.
    Table loose(QStringLiteral("solta.db"));
    loose.open();
    QCOMPARE(loose.value(QStringLiteral("Marca")), QVariant(false));
}

// A cursor made with newLembretesCursor is a separate Table owned by the caller. Its moves and
// deletions must leave the module's shared cursor where it was.
void TestDados::ownCursorDoesNotMoveTheSharedTable()
{
    TestAlias alias;
    alias.addReminder({2024, 1, 2}, {8, 0}, QStringLiteral("primeiro"));
    const qlonglong b = alias.addReminder({2024, 1, 1}, {8, 0}, QStringLiteral("segundo"));
    TDataModule1 module;
    // The shared cursor opens on its first row in the descending key order, the 2 January row
    // "primeiro".
    module.tableLembretes->open();
    {
        // The unique_ptr owns the cursor, so it is destroyed at the end of this block, after it
        // has closed.
        std::unique_ptr<Table> own = TDataModule1::newLembretesCursor();
        own->open();
        QVERIFY(own->findKey({EncodeDate(2024, 1, 1), EncodeTime(8, 0), b}));
        own->remove();
        own->close();
    }
    // The other cursor's close does not close the shared one, and the shared one stays on its row.
    QVERIFY(module.tableLembretes->isOpen());
    QCOMPARE(module.tableLembretes->asString(QStringLiteral("Lembrete")), QStringLiteral("primeiro"));
    // The only other row was deleted through the separate cursor, so one step reaches the end.
    module.tableLembretes->next();
    QVERIFY(module.tableLembretes->eof());
}

QTEST_GUILESS_MAIN(TestDados)
#include "tst_dados.moc"
