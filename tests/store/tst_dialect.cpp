// The local SQL's translation to SQLite's: parameters, order words, what passes untouched.
#include "store/dialect.h"

#include <QTest>

using namespace avisora;

class TestDialect : public QObject {
    Q_OBJECT

private slots:
    void translates_data();
    void translates();
};

// Each row gives the local SQL, its translation with positional parameters, its translation with
// named ones, and the parameter names in order of appearance.
void TestDialect::translates_data()
{
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("positional");
    QTest::addColumn<QString>("named");
    QTest::addColumn<QStringList>("names");
    // Each occurrence adds its name to the list as written, so the list is d, D, h. The positional
    // form puts one ? per occurrence. The named form writes :D as :d, so both occurrences bind the
    // same parameter.
    QTest::newRow("nome repetido") << "select * from t where a = :d or b < :D and c = :h"
                                   << "select * from t where a = ? or b < ? and c = ?"
                                   << "select * from t where a = :d or b < :d and c = :h"
                                   << QStringList{"d", "D", "h"};
    // The order words are matched whatever their letter case and become DESC and ASC. With no
    // parameters, both forms are the same.
    QTest::newRow("palavras de ordem") << "order by data descending, hora Ascending"
                                       << "order by data DESC, hora ASC" << "order by data DESC, hora ASC"
                                       << QStringList{};
    // Inside single quotes nothing changes: neither the :x nor the word "descending" is touched.
    QTest::newRow("texto entre aspas intacto") << "select ':x descending' from t where a=:y"
                                               << "select ':x descending' from t where a=?"
                                               << "select ':x descending' from t where a=:y" << QStringList{"y"};
    // A doubled quote stays inside the literal, so the :x after it is still text and only :y is a
    // parameter.
    QTest::newRow("aspas dobradas no texto") << "select 'it''s :x' from t where a=:y"
                                             << "select 'it''s :x' from t where a=?"
                                             << "select 'it''s :x' from t where a=:y" << QStringList{"y"};
    // Double-quoted names and bracketed names are skipped like literals, so the colons and the
    // order word inside them stay.
    QTest::newRow("nomes entre aspas e colchetes") << "select \"a:b\", [c:d descending] from t"
                                                   << "select \"a:b\", [c:d descending] from t"
                                                   << "select \"a:b\", [c:d descending] from t" << QStringList{};
    // A -- comment runs to the end of its line. Translation starts again after the newline, where
    // :y is found.
    QTest::newRow("comentário até o fim da linha") << "select a -- :x descending\nfrom t where b = :y"
                                                   << "select a -- :x descending\nfrom t where b = ?"
                                                   << "select a -- :x descending\nfrom t where b = :y"
                                                   << QStringList{"y"};
    // Only whole words are order words: "descendingly" and "ascend" stay as they are.
    QTest::newRow("palavra que só começa igual") << "select descendingly, ascend from t"
                                                 << "select descendingly, ascend from t"
                                                 << "select descendingly, ascend from t" << QStringList{};
    // A colon followed by a space or a quote starts no parameter, so this text is left as it is.
    QTest::newRow("dois-pontos sem nome") << "select '1' || ':' from t where a = : 1"
                                          << "select '1' || ':' from t where a = : 1"
                                          << "select '1' || ':' from t where a = : 1" << QStringList{};
    // An unterminated quote makes the rest of the text a literal, so the :x in it is no parameter.
    QTest::newRow("aspas sem fim") << "select 'aberto :x" << "select 'aberto :x" << "select 'aberto :x"
                                   << QStringList{};
}

void TestDialect::translates()
{
    QFETCH(QString, local);
    QFETCH(QString, positional);
    QFETCH(QString, named);
    QFETCH(QStringList, names);
    QStringList got;
    QCOMPARE(translateLocalSql(local, &got, ParamStyle::Positional), positional);
    QCOMPARE(got, names);
    // The list is cleared so the second call's names are checked alone and not added to the first
    // call's.
    got.clear();
    QCOMPARE(translateLocalSql(local, &got, ParamStyle::Named), named);
    QCOMPARE(got, names);
}

QTEST_GUILESS_MAIN(TestDialect)
#include "tst_dialect.moc"
