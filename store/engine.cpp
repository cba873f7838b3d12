// The database engine over Qt SQL and SQLite: the alias, table cursors, local SQL.
#include "store/engine.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUrl>

#include <sqlite3.h>

#include <cmath>
#include <optional>
#include <unordered_set>

namespace avisora {

namespace {

// Qt SQL registers the alias connection under this name, and connection() and reset() look it up
// by it.
const QString kConnectionName = QStringLiteral("avisora-alias");
// Milliseconds. The busy message in inTransaction shows it divided by 1000, that is 5 seconds.
constexpr int kBusyTimeoutMs = 5000;

// Bumped by Database::reset(): cursors drop the statements they prepared on the
// connection that went away.
int g_generation = 0;
// Above zero while the outermost inTransaction holds its BEGIN IMMEDIATE. Nested calls see it and
// run their work inside that transaction, and reset() and a rollback set it back to zero.
int g_transactionDepth = 0;
// Statements that queries prepared on the connection's native handle; the connection
// cannot close while one is alive, so reset() finalizes them first.
std::unordered_set<sqlite3_stmt **> g_statements;

QString quoted(const QString &identifier)
{
    QString out = identifier;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// The alias name in double quotes, as error messages show it.
QString aliasText() { return QStringLiteral("\"%1\"").arg(Database::aliasName()); }

bool isBusy(const QSqlError &error)
{
    // "5" and "6" are SQLite's SQLITE_BUSY and SQLITE_LOCKED result codes. The text checks cover
    // the case where the driver gives no native code.
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("5") || code == QLatin1String("6")
        || error.databaseText().contains(QLatin1String("database is locked"))
        || error.databaseText().contains(QLatin1String("database table is locked"));
}

QString driverText(const QSqlError &error)
{
    // Prefers the database's own message and falls back to Qt's general text when that one is
    // empty.
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

// SQLite's own words for the failures a user can meet, put in the program's language.
QString explainSqliteText(const QString &text)
{
    // Every pattern is anchored at the start of SQLite's message, and the capture picks out the
    // name to put into the translated sentence.
    static const QRegularExpression noTable(QStringLiteral("^no such table: (\\S+)"));
    static const QRegularExpression noColumn(QStringLiteral("^no such column: (\\S+)"));
    static const QRegularExpression notNull(QStringLiteral("^NOT NULL constraint failed: [^.]+\\.(\\S+)"));
    static const QRegularExpression unique(QStringLiteral("^UNIQUE constraint failed: (.+)$"));
    if (auto m = noTable.match(text); m.hasMatch())
        return QStringLiteral("a tabela \"%1\" não existe no alias %2 (%3)")
            .arg(m.captured(1), aliasText(), Database::aliasPath());
    if (auto m = noColumn.match(text); m.hasMatch())
        return QStringLiteral("o campo \"%1\" não existe").arg(m.captured(1));
    if (auto m = notNull.match(text); m.hasMatch())
        return QStringLiteral("o campo \"%1\" precisa de um valor").arg(m.captured(1));
    // Example: "UNIQUE constraint failed: lembretes.Data, lembretes.Hora" becomes "já existe um
    // registro com o mesmo valor em "Data", "Hora"". Each part is split at the commas, trimmed,
    // and keeps only what follows its last dot.
    if (auto m = unique.match(text); m.hasMatch()) {
        QStringList fields;
        for (const QString &f : m.captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts))
            fields << QLatin1Char('"') + f.trimmed().section(QLatin1Char('.'), -1) + QLatin1Char('"');
        return QStringLiteral("já existe um registro com o mesmo valor em %1").arg(fields.join(QStringLiteral(", ")));
    }
    if (text.contains(QLatin1String("database is locked")))
        return QStringLiteral("o banco de dados está ocupado por outro programa; tente de novo");
    // A message that matches none of the patterns goes out in SQLite's words.
    return text;
}

// The driver's message, translated where a pattern above knows it.
QString explain(const QSqlError &error) { return explainSqliteText(driverText(error)); }

// Every failure in this file ends here, as an EngineError carrying the finished message.
[[noreturn]] void raise(const QString &message) { throw EngineError(message); }

// ---- local SQL ------------------------------------------------------------------

enum class ParamStyle { Positional, Named };

// Local SQL to SQLite. Positional: every ":name" becomes "?" (names listed per
// occurrence). Named: ":name" stays a named parameter (lower-cased, so that the
// spelling does not matter), so that SQLite knows both places hold one value; the
// planner then sees "data = :d or data < :d" as one range on the index.
QString translate(const QString &sql, QStringList *names, ParamStyle style)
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
            const qsizetype end = qMin(j + 1, n);
            out += QStringView(sql).mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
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

// ---- fields and values ------------------------------------------------------------

struct Column {
    QString name;
    // The declared type as written. It is empty for a query column that is an expression.
    QString decl;
    FieldType type = FieldType::String;
    bool readOnly = false; // the auto-increment key, filled by the engine
};

// Only the part before "(" decides, and the order of the tests matters. "INTEGER" and "BIGINT"
// give Integer, "DOUBLE" gives Float, "TEXT" gives Memo but "TEXT(200)" gives String,
// "VARCHAR(40)" gives String, and "datetime" is neither date nor time, so it falls through to
// String.
FieldType fieldTypeOf(const QString &declared)
{
    const QString d = declared.trimmed().toLower();
    const bool sized = d.contains(QLatin1Char('('));
    const QString base = d.section(QLatin1Char('('), 0, 0).trimmed();
    if (base == QLatin1String("date"))
        return FieldType::Date;
    if (base == QLatin1String("time"))
        return FieldType::Time;
    if (base.contains(QLatin1String("bool")))
        return FieldType::Boolean;
    if (base.contains(QLatin1String("int")) || base == QLatin1String("autoinc"))
        return FieldType::Integer;
    if (base.contains(QLatin1String("real")) || base.contains(QLatin1String("floa"))
        || base.contains(QLatin1String("doub")) || base == QLatin1String("numeric")
        || base == QLatin1String("decimal") || base == QLatin1String("number") || base == QLatin1String("money"))
        return FieldType::Float;
    if (base == QLatin1String("memo") || base.contains(QLatin1String("clob"))
        || (base == QLatin1String("text") && !sized))
        return FieldType::Memo;
    return FieldType::String;
}

QString typeWord(FieldType type)
{
    // The Portuguese words that error messages use to name a field's type.
    switch (type) {
    case FieldType::Date: return QStringLiteral("data");
    case FieldType::Time: return QStringLiteral("hora");
    case FieldType::Integer: return QStringLiteral("número inteiro");
    case FieldType::Float: return QStringLiteral("número");
    case FieldType::Boolean: return QStringLiteral("lógico");
    case FieldType::String: return QStringLiteral("texto");
    case FieldType::Memo: return QStringLiteral("memorando");
    }
    return {};
}

bool isNumeric(const QVariant &v)
{
    // Bool is not counted as numeric; the callers test for it separately.
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isTextual(const QVariant &v)
{
    // A QByteArray counts as text, and the string conversions decode it.
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray;
}

// The stored form of a time has a fixed width of 12 characters, e.g. "08:30:00.000", which isoTime
// reads on its fast path.
const QString kTimeFormat = QStringLiteral("hh:mm:ss.zzz");

// A value in the program's types, or nothing when it does not convert.
std::optional<QVariant> toStorage(FieldType type, const QVariant &v)
{
    // An invalid or null value becomes an engaged optional holding a null QVariant, which is
    // stored as NULL. nullopt is kept for a value that is refused.
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (type) {
    // Dates are stored as ISO text "yyyy-MM-dd". A value of a type not tested here, such as a
    // QTime, leaves d invalid and is refused below.
    case FieldType::Date: {
        QDate d;
        if (v.typeId() == QMetaType::QDate) {
            d = v.toDate();
        } else if (v.typeId() == QMetaType::QDateTime) {
            d = v.toDateTime().date();
        } else if (isTextual(v)) {
            // ISO is tried first, then the program's own StrToDate. Its Error is taken to mean
            // that the text is no date.
            const QString s = v.toString().trimmed();
            d = QDate::fromString(s, Qt::ISODate);
            if (!d.isValid()) {
                try {
                    d = ToQDate(StrToDate(s));
                } catch (const Error &) {
                    return std::nullopt;
                }
            }
        } else if (isNumeric(v)) {
            // The 3.0e6 bound refuses huge or infinite numbers before ToQDate converts them.
            const double x = v.toDouble();
            if (!std::isfinite(x) || std::fabs(x) > 3.0e6)
                return std::nullopt;
            d = ToQDate(x);
        }
        // Years outside 1..9999 are refused, so the stored text always has the four-digit year
        // that isoDate expects.
        if (!d.isValid() || d.year() < 1 || d.year() > 9999)
            return std::nullopt;
        return d.toString(Qt::ISODate);
    }
    // Times are stored as kTimeFormat text. A type not tested here leaves t invalid and is
    // refused.
    case FieldType::Time: {
        QTime t;
        if (v.typeId() == QMetaType::QTime) {
            t = v.toTime();
        } else if (v.typeId() == QMetaType::QDateTime) {
            t = v.toDateTime().time();
        } else if (isTextual(v)) {
            t = QTime::fromString(v.toString().trimmed(), Qt::ISODateWithMs);
        } else if (isNumeric(v)) {
            const double x = v.toDouble();
            if (!std::isfinite(x) || std::fabs(x) > 3.0e6)
                return std::nullopt;
            t = ToQTime(x); // the fraction: a value with a day part gives its time of day
        }
        if (!t.isValid())
            return std::nullopt;
        return t.toString(kTimeFormat);
    }
    case FieldType::Integer: {
        // A bool is stored as 1 or 0.
        if (v.typeId() == QMetaType::Bool)
            return QVariant(qlonglong(v.toBool() ? 1 : 0));
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
            const double x = v.toDouble();
            // Only whole doubles within 9.0e15 are taken. That bound is below 2^53, so each
            // accepted double converts exactly. Example: 2.0 gives 2, while 2.5 and NaN are
            // refused.
            if (!std::isfinite(x) || x != std::floor(x) || std::fabs(x) > 9.0e15)
                return std::nullopt;
            return QVariant(qlonglong(x));
        }
        bool ok = false;
        // Text is trimmed before it is parsed, so " 42 " gives 42. The check that follows refuses
        // other types, such as a QDate, even when toLongLong succeeds on them.
        const qlonglong n = isTextual(v) ? v.toString().trimmed().toLongLong(&ok) : v.toLongLong(&ok);
        if (!ok || !(isNumeric(v) || isTextual(v)))
            return std::nullopt;
        return QVariant(n);
    }
    case FieldType::Float: {
        bool ok = false;
        const double x = isTextual(v) ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
        if (!ok || !std::isfinite(x) || !(isNumeric(v) || isTextual(v)))
            return std::nullopt;
        return QVariant(x);
    }
    case FieldType::Boolean: {
        // Stored as the integer 1 or 0. A nonzero number gives 1, and text accepts
        // true/1/verdadeiro and false/0/falso in any case; anything else is refused.
        if (v.typeId() == QMetaType::Bool)
            return QVariant(qlonglong(v.toBool() ? 1 : 0));
        if (isNumeric(v))
            return QVariant(qlonglong(v.toDouble() != 0 ? 1 : 0));
        if (isTextual(v)) {
            const QString s = v.toString().trimmed().toLower();
            if (s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("verdadeiro"))
                return QVariant(qlonglong(1));
            if (s == QLatin1String("false") || s == QLatin1String("0") || s == QLatin1String("falso"))
                return QVariant(qlonglong(0));
        }
        return std::nullopt;
    }
    case FieldType::String:
    case FieldType::Memo:
        // A QByteArray is decoded as UTF-8, and numbers, bools and QChar go through toString. Date
        // and time types are refused in a text field.
        if (v.typeId() == QMetaType::QString)
            return v;
        if (v.typeId() == QMetaType::QByteArray)
            return QString::fromUtf8(v.toByteArray());
        if (isNumeric(v) || v.typeId() == QMetaType::Bool || v.typeId() == QMetaType::QChar)
            return v.toString();
        return std::nullopt;
    }
    return std::nullopt;
}

QString shown(const QVariant &v)
{
    // For error messages. A type that has no string conversion is shown as "<TypeName>".
    if (v.canConvert<QString>())
        return v.toString();
    return QStringLiteral("<%1>").arg(QString::fromLatin1(v.typeName()));
}

QVariant toStorageOrRaise(const Column &col, const QVariant &v, const QString &owner)
{
    // The message names the value, the field, its type word and the table or query.
    if (auto r = toStorage(col.type, v))
        return *r;
    raise(QStringLiteral("O valor \"%1\" não serve para o campo \"%2\" (%3) de \"%4\".")
              .arg(shown(v), col.name, typeWord(col.type), owner));
}

// The stored forms, read without the general parsers on the common path: "2026-12-15"
// and "08:30:00.000" (a due check reads every due row's Data and Hora).
int digits(QStringView s, qsizetype from, qsizetype count)
{
    // Returns -1 on the first character that is not a digit. Example: digits("2026-12-15", 5, 2)
    // gives 12.
    int n = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = s.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

QDate isoDate(const QString &text)
{
    const QStringView s(text);
    // The fast path applies only to the exact form yyyy-MM-dd. Other shapes go to Qt's ISO parser
    // on the trimmed text.
    if (s.size() == 10 && s.at(4) == QLatin1Char('-') && s.at(7) == QLatin1Char('-')) {
        const int y = digits(s, 0, 4), m = digits(s, 5, 2), d = digits(s, 8, 2);
        if (y >= 0 && m >= 0 && d >= 0)
            return QDate(y, m, d); // invalid when the day does not exist
    }
    return QDate::fromString(text.trimmed(), Qt::ISODate);
}

QTime isoTime(const QString &text)
{
    const QStringView s(text);
    // Accepts "08:30:00" (8 characters) or "08:30:00.000" (12). Out-of-range parts such as hour 25
    // give an invalid QTime, which the caller rejects.
    if ((s.size() == 12 || s.size() == 8) && s.at(2) == QLatin1Char(':') && s.at(5) == QLatin1Char(':')
        && (s.size() == 8 || s.at(8) == QLatin1Char('.'))) {
        const int h = digits(s, 0, 2), m = digits(s, 3, 2), sec = digits(s, 6, 2);
        const int ms = s.size() == 12 ? digits(s, 9, 3) : 0;
        if (h >= 0 && m >= 0 && sec >= 0 && ms >= 0)
            return QTime(h, m, sec, ms);
    }
    return QTime::fromString(text.trimmed(), Qt::ISODateWithMs);
}

// Field positions by name: the name as the schema spells it and lower-cased, so the
// usual spellings find their field without building a new string.
using ColumnIndex = QHash<QString, int>;

void addColumnName(ColumnIndex &index, const QString &name, int position)
{
    // The first column to claim a spelling keeps it. With "Data" at position 2, both "Data" and
    // "data" lead to 2; a later column differing only in case reaches the lower-case key too late.
    if (!index.contains(name))
        index.insert(name, position);
    const QString lower = name.toLower();
    if (!index.contains(lower))
        index.insert(lower, position);
}

int findColumn(const ColumnIndex &index, const QString &name)
{
    // Looks up the exact spelling first and lower-cases only on a miss. Example: "DATA" and "dAta"
    // both find "Data" through "data".
    auto it = index.constFind(name);
    if (it == index.constEnd())
        it = index.constFind(name.toLower());
    return it == index.constEnd() ? -1 : *it;
}

// A stored value in the program's types (see platform/dataset.h).
QVariant toProgram(const Column &col, const QVariant &raw, const QString &owner)
{
    // A null Boolean reads as false. Any other null reads as an invalid QVariant.
    if (!raw.isValid() || raw.isNull())
        return col.type == FieldType::Boolean ? QVariant(false) : QVariant();
    auto bad = [&]() -> QVariant {
        raise(QStringLiteral("O campo \"%1\" de \"%2\" guarda \"%3\", que não é um valor de %4.")
                  .arg(col.name, owner, shown(raw), typeWord(col.type)));
    };
    switch (col.type) {
    case FieldType::Date: {
        // A number found in a date column is read with DateOf, ISO text with isoDate. Anything
        // else raises through bad().
        if (isNumeric(raw))
            return QVariant(DateOf(raw.toDouble()));
        const QDate d = isoDate(raw.toString());
        return d.isValid() ? QVariant(FromQDate(d)) : bad();
    }
    case FieldType::Time: {
        // Same rule as dates: a number is read with TimeOf, text with isoTime.
        if (isNumeric(raw))
            return QVariant(TimeOf(raw.toDouble()));
        const QTime t = isoTime(raw.toString());
        return t.isValid() ? QVariant(FromQTime(t)) : bad();
    }
    case FieldType::Integer: {
        bool ok = false;
        // Integer text that is not whole is rounded. Example: "3.7" fails toLongLong, reads 3.7 as
        // a double and gives 4.
        const qlonglong n = raw.toLongLong(&ok);
        if (ok)
            return QVariant(n);
        const double x = raw.toDouble(&ok);
        return ok ? QVariant(qlonglong(std::llround(x))) : bad();
    }
    case FieldType::Float: {
        bool ok = false;
        const double x = raw.toDouble(&ok);
        return ok ? QVariant(x) : bad();
    }
    case FieldType::Boolean: {
        // Only true/1 and false/0 or empty text are read back. Writes always store 1 or 0.
        if (isNumeric(raw) || raw.typeId() == QMetaType::Bool)
            return QVariant(raw.toDouble() != 0);
        const QString s = raw.toString().trimmed().toLower();
        if (s == QLatin1String("true") || s == QLatin1String("1"))
            return QVariant(true);
        if (s == QLatin1String("false") || s == QLatin1String("0") || s.isEmpty())
            return QVariant(false);
        return bad();
    }
    case FieldType::String:
    case FieldType::Memo:
        // Text fields take any stored value through toString.
        return QVariant(raw.toString());
    }
    return bad();
}

// NULL and invalid both become an invalid QVariant, so that refresh compares stored rows in one
// form.
QVariant normalisedRaw(const QVariant &v) { return (!v.isValid() || v.isNull()) ? QVariant() : v; }

// Runs a statement on the alias, raising EngineError with what failed.
QSqlQuery prepared(const QString &sql, const QString &what)
{
    // Forward-only, on the alias connection, opened here if needed. The error text has the form
    // "<what>: <reason>".
    QSqlQuery q(Database::connection());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        raise(QStringLiteral("%1: %2").arg(what, explain(q.lastError())));
    return q;
}

void execOrRaise(QSqlQuery &q, const QString &what)
{
    // The error is copied before finish(), and finish() releases the statement's read before the
    // exception leaves.
    if (!q.exec()) {
        const QSqlError error = q.lastError();
        q.finish();
        raise(QStringLiteral("%1: %2").arg(what, explain(error)));
    }
}

} // namespace

// ---- Database --------------------------------------------------------------------

QString Database::aliasPath()
{
    // A non-empty AVISORA_DB overrides the default location.
    const QString env = qEnvironmentVariable("AVISORA_DB");
    if (!env.isEmpty())
        return env;
    // One data folder for every program of the system (avisora, the converter, the
    // setup tool), whatever the running program is called: ~/.local/share/avisora.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // On Linux, for example, this gives ~/.local/share/avisora/avisora.db.
    return QDir(base).filePath(QStringLiteral("avisora/avisora.db"));
}

QSqlDatabase Database::connection()
{
    // An open registered connection is returned as it is. A closed or missing one is opened again
    // below.
    if (QSqlDatabase::contains(kConnectionName)) {
        QSqlDatabase db = QSqlDatabase::database(kConnectionName, false);
        if (db.isOpen())
            return db;
    }
    const QString path = aliasPath();
    const QFileInfo info(path);
    // A missing file is never created here; the user is told to create it with avisora_instala or
    // to set AVISORA_DB.
    if (!info.isFile())
        raise(QStringLiteral("O alias %1 aponta para %2, que não existe. Crie o banco de dados com "
                             "avisora_instala, ou aponte AVISORA_DB para um banco existente.")
                  .arg(aliasText(), path));

    // Reuses a registered but closed connection entry, otherwise registers a new QSQLITE one.
    QSqlDatabase db = QSqlDatabase::contains(kConnectionName)
        ? QSqlDatabase::database(kConnectionName, false)
        : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnectionName);
    // An invalid database here means the QSQLITE driver is not available in this Qt.
    if (!db.isValid())
        raise(QStringLiteral("O alias %1 não pode ser aberto: falta o driver QSQLITE do Qt SQL.").arg(aliasText()));
    // mode=rw: the file is opened, never created, even if it vanished since the test above.
    const QString uri = QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded)
        + QStringLiteral("?mode=rw");
    db.setDatabaseName(uri);
    // QSQLITE_OPEN_URI is what makes the driver read "?mode=rw" in the name.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    // Closes and empties the local handle before removeDatabase, so that no copy of the connection
    // is still in use when it is removed. Then it raises with the path and the reason.
    auto fail = [&](const QString &why) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(kConnectionName);
        raise(QStringLiteral("O alias %1 (%2) não pode ser aberto: %3").arg(aliasText(), path, why));
    };
    if (!db.open())
        fail(explain(db.lastError()));
    QSqlQuery q(db);
    // Sets the busy timeout on the open connection itself as well.
    if (!q.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(kBusyTimeoutMs)))
        fail(explain(q.lastError()));
    // Reading the schema proves that the file is a database at all.
    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        fail(explain(q.lastError()));
    // Releases the count query so that no read stays open on the file.
    q.finish();
    // WAL is kept in the file (the setup tool sets it); asking again costs nothing
    // and mends a file made elsewhere. A reader holding the file may make it refuse:
    // the file then stays in its mode, which is still correct, only less concurrent.
    q.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    q.finish();
    return db;
}

void Database::reset()
{
    // The bump makes every Table cursor prepare its statements again on the next connection.
    ++g_generation;
    // Any transaction open on the old connection ends with it.
    g_transactionDepth = 0;
    // Each registered Query statement is finalized, and its pointer set to null so that the Query
    // reads as unprepared and its own finalize does nothing.
    for (sqlite3_stmt **stmt : g_statements) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    g_statements.clear();
    if (!QSqlDatabase::contains(kConnectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(kConnectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(kConnectionName);
}

void Database::inTransaction(const std::function<void()> &work)
{
    // Opens the alias if needed, so a missing file raises before any work runs.
    QSqlDatabase db = connection();
    if (g_transactionDepth > 0) { // already inside one: the outer one commits
        work();
        return;
    }
    QSqlQuery q(db);
    // IMMEDIATE takes the write lock at once and waits up to the busy timeout, so a conflict shows
    // here rather than midway through work.
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        const QSqlError error = q.lastError();
        // Example: a lock held past 5000 ms gives "há mais de 5 segundos".
        if (isBusy(error))
            raise(QStringLiteral("O banco de dados do alias %1 (%2) está ocupado por outro programa há mais "
                                 "de %3 segundos; tente de novo.")
                      .arg(aliasText(), aliasPath())
                      .arg(kBusyTimeoutMs / 1000));
        raise(QStringLiteral("Não foi possível começar a gravação no alias %1: %2").arg(aliasText(), explain(error)));
    }
    ++g_transactionDepth;
    // When work calls reset(), the generation changes and the connection that began is gone.
    // rollback then sends no ROLLBACK; reset() has already set the depth to zero.
    const int generation = g_generation;
    auto rollback = [&] {
        if (generation == g_generation) {
            QSqlQuery r(db);
            r.exec(QStringLiteral("ROLLBACK"));
            g_transactionDepth = 0;
        }
    };
    // Whatever work throws rolls back everything it wrote, and the same exception goes on.
    try {
        work();
    } catch (...) {
        rollback();
        throw;
    }
    // A failed COMMIT also rolls back, and the raised message carries SQLite's reason.
    if (!q.exec(QStringLiteral("COMMIT"))) {
        const QSqlError error = q.lastError();
        rollback();
        raise(QStringLiteral("A gravação no alias %1 não foi concluída: %2").arg(aliasText(), explain(error)));
    }
    g_transactionDepth = 0;
}

QString Database::translateSql(const QString &localSql, QStringList *names)
{
    // One name is listed for each occurrence, so a name used twice binds twice.
    return translate(localSql, names, ParamStyle::Positional);
}

// ---- Table -------------------------------------------------------------------------

struct Table::Impl {
    // Back-pointer used to read the table and index names and to emit the cursor's signals.
    Table *q;
    explicit Impl(Table *owner) : q(owner) {}

    // Schema, read at open.
    bool open = false;
    // Found case-insensitively in sqlite_master, kept with the file's spelling for all generated
    // SQL.
    QString sqlName;          // as the file spells it
    QList<Column> columns;
    ColumnIndex columnIndex;
    struct KeyPart {
        int column;          // -1: rowid
        bool desc;
        QString collation;   // empty: BINARY
    };
    // Each part is a column position or -1 for rowid, with its direction and collation. It drives
    // the ORDER BY clauses and the next/prior comparisons.
    QList<KeyPart> order;    // the index fields, then rowid when they may repeat
    // The leading parts of order that findKey and indexFields use. A rowid appended for ties is
    // not counted.
    int keyFieldCount = 0;   // fields of the index proper

    // Current row: rowid and the values as stored.
    bool hasRow = false;
    // The current row's rowid and its values in stored form, as fetchOne read them.
    qlonglong rowid = 0;
    QVariantList row;
    // Set by the moves; bof() and eof() report them except during an insert.
    bool bofFlag = true;
    bool eofFlag = true;

    DataSetState state = DataSetState::Inactive;
    // Edits go here in stored form, and dirty marks the columns that post will write.
    QVariantList buffer;     // the row being edited or inserted, as stored
    QList<bool> dirty;
    // Where the cursor stood when an insert began, for cancel.
    bool savedHasRow = false;
    // cancel of an insert restores these to put the cursor back where it stood.
    qlonglong savedRowid = 0;
    QVariantList savedRow;
    bool savedBof = true, savedEof = true;

    // Statements prepared once per open.
    int generation = -1;
    // Columns are selected as rowid first, then in schema order, so fetchOne reads value i+1 into
    // column i.
    QString selectHead;
    // qDelete and the qFind entries are prepared on first use; the rest are prepared as soon as
    // the cursor opens.
    std::optional<QSqlQuery> qFirst, qLast, qNext, qPrior, qByRowid, qDelete;
    // Entry n holds the statement for n key values (1..keyFieldCount); entry 0 is never used.
    QList<std::optional<QSqlQuery>> qFind; // by number of values

    // The table name as the program spelled it, used in messages.
    QString owner() const { return q->m_tableName; }

    [[noreturn]] void raiseClosed() const
    {
        raise(QStringLiteral("A tabela \"%1\" está fechada.").arg(owner()));
    }
    void requireOpen() const
    {
        if (!open)
            raiseClosed();
    }

    // Unlike findColumn, raises for an unknown name instead of returning -1.
    int column(const QString &name) const
    {
        const int i = findColumn(columnIndex, name);
        if (i < 0)
            raise(QStringLiteral("O campo \"%1\" não existe na tabela \"%2\".").arg(name, owner()));
        return i;
    }

    // ---- schema ----
    void readSchema()
    {
        // Drops the part after the last dot, so "Lembretes.x" looks for "Lembretes". A name
        // starting with its only dot is kept as it is.
        QString base = q->m_tableName.trimmed();
        const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
        if (dot > 0)
            base.truncate(dot);

        // The match is case-insensitive and the name is bound, not placed in the text.
        QSqlQuery t = prepared(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                              "AND lower(name) = lower(:n)"),
                               QStringLiteral("A tabela \"%1\" não pode ser aberta").arg(owner()));
        t.bindValue(QStringLiteral(":n"), base);
        execOrRaise(t, QStringLiteral("A tabela \"%1\" não pode ser aberta").arg(owner()));
        if (!t.next())
            raise(QStringLiteral("A tabela \"%1\" não existe no alias %2 (%3).")
                      .arg(owner(), aliasText(), Database::aliasPath()));
        sqlName = t.value(0).toString();
        t.finish();

        columns.clear();
        columnIndex.clear();
        QSqlQuery info(Database::connection());
        if (!info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(sqlName))))
            raise(QStringLiteral("A tabela \"%1\" não pode ser lida: %2").arg(owner(), explain(info.lastError())));
        int pkCount = 0;
        int pkColumn = -1;
        QString pkType;
        while (info.next()) {
            Column c;
            c.name = info.value(1).toString();
            c.decl = info.value(2).toString();
            c.type = fieldTypeOf(c.decl);
            // A pk position above zero counts as a key column. With a single one, pkColumn is that
            // column.
            if (info.value(5).toInt() > 0) {
                ++pkCount;
                pkColumn = int(columns.size());
                pkType = c.decl.trimmed().toUpper();
            }
            addColumnName(columnIndex, c.name, int(columns.size()));
            columns.append(c);
        }
        info.finish();
        // "INTEGER PRIMARY KEY": the column is the rowid, filled by the engine.
        const bool rowidKey = pkCount == 1 && pkType == QLatin1String("INTEGER");
        // Only a lone key column declared exactly "INTEGER" aliases the rowid in SQLite, so "INT
        // PRIMARY KEY" stays writable here.
        if (rowidKey)
            columns[pkColumn].readOnly = true;

        order.clear();
        keyFieldCount = 0;
        QString index; // SQL index name; empty with a rowid key
        bool unique = false;
        QSqlQuery list(Database::connection());
        if (!list.exec(QStringLiteral("PRAGMA index_list(%1)").arg(quoted(sqlName))))
            raise(QStringLiteral("Os índices da tabela \"%1\" não podem ser lidos: %2").arg(owner(), explain(list.lastError())));
        struct IndexInfo { QString name; bool unique; QString origin; };
        QList<IndexInfo> indexes;
        while (list.next())
            indexes.append({list.value(1).toString(), list.value(2).toInt() != 0, list.value(3).toString()});
        list.finish();

        // Without an index name the cursor follows the primary key: the rowid itself, or the key's
        // automatic index.
        if (q->m_indexName.isEmpty()) {
            if (rowidKey) {
                order.append({pkColumn, false, {}});
                keyFieldCount = 1;
                unique = true;
            } else {
                for (const IndexInfo &i : indexes)
                    if (i.origin == QLatin1String("pk")) {
                        index = i.name;
                        unique = true;
                    }
                // No primary key at all: the order of the rows is their rowid.
            }
        } else {
            // Tables and indexes share one namespace in SQLite: the index the program
            // calls "lembretes" is the SQL index "lembretes_chave".
            const QString wanted = q->m_indexName.toLower();
            // Tries the "_chave" spelling first, then the plain name; the isEmpty test keeps the
            // first match. Example: "Lembretes" looks for "lembretes_chave", then "lembretes".
            for (const QString &candidate : {wanted + QStringLiteral("_chave"), wanted})
                for (const IndexInfo &i : indexes)
                    if (index.isEmpty() && i.name.toLower() == candidate) {
                        index = i.name;
                        unique = i.unique;
                    }
            if (index.isEmpty())
                raise(QStringLiteral("O índice \"%1\" não existe na tabela \"%2\".").arg(q->m_indexName, owner()));
        }
        if (!index.isEmpty()) {
            QSqlQuery x(Database::connection());
            if (!x.exec(QStringLiteral("PRAGMA index_xinfo(%1)").arg(quoted(index))))
                raise(QStringLiteral("O índice \"%1\" não pode ser lido: %2").arg(index, explain(x.lastError())));
            while (x.next()) {
                if (x.value(5).toInt() == 0)
                    continue; // the rowid SQLite keeps after the key
                const int cid = x.value(1).toInt();
                if (cid < 0)
                    raise(QStringLiteral("O índice \"%1\" de \"%2\" usa expressões, que o cursor não percorre.")
                              .arg(index, owner()));
                const QString coll = x.value(4).toString();
                // BINARY is kept as an empty collation, so orderClause adds no COLLATE for it.
                order.append({cid, x.value(3).toInt() != 0,
                              coll.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0 ? QString() : coll});
            }
            x.finish();
            keyFieldCount = int(order.size());
        }
        // With a non-unique key, rowid as the last part makes the order total, so next and prior
        // neither skip nor repeat rows with equal keys.
        if (!unique)
            order.append({-1, false, {}}); // ties in the key keep the order of insertion
    }

    QString keyExpr(const KeyPart &k) const
    {
        // rowid needs no quoting; column names are quoted.
        return k.column < 0 ? QStringLiteral("rowid") : quoted(columns.at(k.column).name);
    }
    QString orderClause(bool backward) const
    {
        // Each part in turn, with its collation and direction.
        QStringList parts;
        for (const KeyPart &k : order) {
            QString s = keyExpr(k);
            if (!k.collation.isEmpty())
                s += QStringLiteral(" COLLATE ") + k.collation;
            // Going backward flips every part. A descending part read backward gives ASC.
            s += (k.desc != backward) ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
            parts << s;
        }
        return parts.join(QStringLiteral(", "));
    }

    // Rows after (or before) the key :k0.. in the cursor's order. Runs of key fields
    // with one direction compare as row values, which SQLite answers from the index.
    QString beyond(bool forward) const
    {
        // Groups neighbouring parts of one direction into runs, then builds the comparison from
        // the last run outward. Example: order [A ASC, B DESC] forward gives "A >= :k0 AND (A >
        // :k0 OR (A = :k0 AND B < :k1))". A single ascending run (Data, Hora, rowid) gives one
        // row-value comparison against (:k0, :k1, :k2).
        struct Run { int from, to; bool desc; };
        QList<Run> runs;
        for (int i = 0; i < order.size(); ++i) {
            if (runs.isEmpty() || runs.last().desc != order.at(i).desc)
                runs.append({i, i, order.at(i).desc});
            else
                runs.last().to = i;
        }
        auto side = [&](const Run &r, const QString &op) {
            QStringList l, rr;
            for (int i = r.from; i <= r.to; ++i) {
                l << keyExpr(order.at(i));
                rr << QStringLiteral(":k%1").arg(i);
            }
            if (l.size() == 1)
                return QStringLiteral("%1 %2 %3").arg(l.first(), op, rr.first());
            return QStringLiteral("(%1) %2 (%3)").arg(l.join(QStringLiteral(", ")), op, rr.join(QStringLiteral(", ")));
        };
        auto op = [&](const Run &r, bool orEqual) {
            // A descending run read forward, or an ascending one read backward, looks for smaller
            // values.
            const bool greater = r.desc != forward; // ascending forward: greater
            return QString::fromLatin1(greater ? ">" : "<") + (orEqual ? QStringLiteral("=") : QString());
        };
        QString expr;
        for (qsizetype i = runs.size() - 1; i >= 0; --i) {
            const Run &r = runs.at(i);
            if (expr.isEmpty())
                expr = side(r, op(r, false));
            else
                expr = QStringLiteral("(%1 OR (%2 AND %3))").arg(side(r, op(r, false)), side(r, QStringLiteral("=")), expr);
        }
        // The leading ">=" or "<=" repeats the first run's bound outside the OR, so it can limit
        // the index range.
        if (runs.size() > 1) // lets the first run bound the index range
            expr = QStringLiteral("%1 AND %2").arg(side(runs.first(), op(runs.first(), true)), expr);
        return expr;
    }

    void prepareStatements()
    {
        QStringList select;
        select << QStringLiteral("rowid");
        for (const Column &c : columns)
            select << quoted(c.name);
        selectHead = QStringLiteral("SELECT %1 FROM %2").arg(select.join(QStringLiteral(", ")), quoted(sqlName));
        const QString what = QStringLiteral("A tabela \"%1\" não pode ser lida").arg(owner());
        const QString fwd = orderClause(false), bwd = orderClause(true);
        // Four moves each read one row in the cursor's order: first and last, and next and prior
        // relative to the key bound to :k0...
        qFirst = prepared(QStringLiteral("%1 ORDER BY %2 LIMIT 1").arg(selectHead, fwd), what);
        qLast = prepared(QStringLiteral("%1 ORDER BY %2 LIMIT 1").arg(selectHead, bwd), what);
        qNext = prepared(QStringLiteral("%1 WHERE %2 ORDER BY %3 LIMIT 1").arg(selectHead, beyond(true), fwd), what);
        qPrior = prepared(QStringLiteral("%1 WHERE %2 ORDER BY %3 LIMIT 1").arg(selectHead, beyond(false), bwd), what);
        // Re-reads one row by rowid, for refresh and for post's read-back.
        qByRowid = prepared(QStringLiteral("%1 WHERE rowid = :r").arg(selectHead), what);
        // These depend on the schema just read, so any statements from before are dropped.
        qDelete.reset();
        qFind.clear();
        qFind.resize(keyFieldCount + 1);
        // Records the connection these statements belong to, so ensureStatements can tell they are
        // stale.
        generation = g_generation;
    }

    void dropStatements()
    {
        qFirst.reset();
        qLast.reset();
        qNext.reset();
        qPrior.reset();
        qByRowid.reset();
        qDelete.reset();
        qFind.clear();
        generation = -1;
    }

    void ensureStatements()
    {
        // A reset() since the last prepare means the statements belong to a closed connection, so
        // they are prepared again on the current one.
        if (generation != g_generation) {
            dropStatements();
            prepareStatements();
        }
    }

    // Runs a prepared SELECT of this cursor and reads at most one row.
    bool fetchOne(QSqlQuery &stmt, qlonglong &outRowid, QVariantList &outRow)
    {
        // The caller has bound the values already.
        execOrRaise(stmt, QStringLiteral("A tabela \"%1\" não pode ser lida").arg(owner()));
        const bool found = stmt.next();
        if (found) {
            outRowid = stmt.value(0).toLongLong();
            outRow.resize(columns.size());
            for (int i = 0; i < columns.size(); ++i)
                outRow[i] = normalisedRaw(stmt.value(i + 1));
        } else if (stmt.lastError().isValid()) {
            const QSqlError error = stmt.lastError();
            stmt.finish();
            raise(QStringLiteral("A tabela \"%1\" não pode ser lida: %2").arg(owner(), explain(error)));
        }
        stmt.finish(); // no statement stays open: it would pin an old snapshot of the file
        return found;
    }

    QVariant keyValue(const KeyPart &k, qlonglong ofRowid, const QVariantList &ofRow) const
    {
        // Key values come from the stored row, so the bound values compare in the stored forms the
        // index holds.
        return k.column < 0 ? QVariant(ofRowid) : ofRow.at(k.column);
    }
    void bindKey(QSqlQuery &stmt, qlonglong ofRowid, const QVariantList &ofRow) const
    {
        for (int i = 0; i < order.size(); ++i)
            stmt.bindValue(QStringLiteral(":k%1").arg(i), keyValue(order.at(i), ofRowid, ofRow));
    }

    bool readFirst(qlonglong &r, QVariantList &v) { ensureStatements(); return fetchOne(*qFirst, r, v); }
    bool readLast(qlonglong &r, QVariantList &v) { ensureStatements(); return fetchOne(*qLast, r, v); }
    bool readBeyond(bool forward, qlonglong fromRowid, const QVariantList &fromRow, qlonglong &r, QVariantList &v)
    {
        ensureStatements();
        QSqlQuery &stmt = forward ? *qNext : *qPrior;
        // Every :k part is bound from the given row, which may be a row that has since been
        // deleted.
        bindKey(stmt, fromRowid, fromRow);
        return fetchOne(stmt, r, v);
    }
    bool readRowid(qlonglong id, qlonglong &r, QVariantList &v)
    {
        ensureStatements();
        // qByRowid is bound to the given rowid and fetched like the other statements.
        qByRowid->bindValue(QStringLiteral(":r"), id);
        return fetchOne(*qByRowid, r, v);
    }

    void setCurrent(qlonglong r, const QVariantList &v)
    {
        // Flags are left to the caller, since each move sets them differently.
        hasRow = true;
        rowid = r;
        row = v;
    }
    void setEmpty()
    {
        // With no current row, both bof and eof are true.
        hasRow = false;
        rowid = 0;
        row.clear();
        bofFlag = eofFlag = true;
    }

    void setState(DataSetState s)
    {
        // stateChanged is emitted only when the state actually changes.
        if (state == s)
            return;
        state = s;
        emit q->stateChanged(s);
    }

    // Moving to another row while editing stores the edit first.
    void checkBrowse()
    {
        requireOpen();
        // post may raise, which stops the move and leaves the cursor and its edit as they were.
        if (state == DataSetState::Edit || state == DataSetState::Insert)
            q->post();
    }

    // After the row at (oldRowid, oldRow) went away: the row that follows its key,
    // else the one before it, else nothing.
    void settleAfterLoss(qlonglong oldRowid, const QVariantList &oldRow)
    {
        // The neighbours are found from the old key values, which stay comparable after the row is
        // gone.
        qlonglong r = 0;
        QVariantList v;
        if (readBeyond(true, oldRowid, oldRow, r, v)) {
            setCurrent(r, v);
            bofFlag = eofFlag = false;
        } else if (readBeyond(false, oldRowid, oldRow, r, v)) {
            setCurrent(r, v);
            bofFlag = eofFlag = false;
        } else {
            setEmpty();
        }
    }

    bool sameKey(const QVariantList &a, const QVariantList &b) const
    {
        // Compares only the key columns; rowid parts are skipped. refresh uses this to tell
        // whether the row still sits at the same place in the order.
        for (const KeyPart &k : order)
            if (k.column >= 0 && a.at(k.column) != b.at(k.column))
                return false;
        return true;
    }
};

// Only stores the names; nothing is read until open().
Table::Table(QString tableName, QString indexName, QObject *parent)
    : DataSet(parent), m_tableName(std::move(tableName)), m_indexName(std::move(indexName)),
      d(std::make_unique<Impl>(this))
{
}

Table::~Table() = default;

int Table::indexFieldCount() const
{
    // Raises when closed.
    d->requireOpen();
    return d->keyFieldCount;
}

QStringList Table::indexFields() const
{
    d->requireOpen();
    QStringList out;
    // With a rowid key this is the key column. A table with neither key nor index name gives an
    // empty list.
    for (int i = 0; i < d->keyFieldCount; ++i)
        out << d->columns.at(d->order.at(i).column).name;
    return out;
}

void Table::open()
{
    // Calling open() again while open does nothing.
    if (d->open)
        return;
    try {
        // On failure the cursor is left closed and empty, and the exception goes on.
        d->readSchema();
        d->prepareStatements();
        qlonglong r = 0;
        QVariantList v;
        if (d->readFirst(r, v)) {
            d->setCurrent(r, v);
            // Standing on the first row: bof is true, eof is false.
            d->bofFlag = true;
            d->eofFlag = false;
        } else {
            d->setEmpty();
        }
    } catch (...) {
        d->dropStatements();
        d->columns.clear();
        d->columnIndex.clear();
        d->setEmpty();
        throw;
    }
    d->open = true;
    // State is set here without setState, then the signals are emitted in this order.
    d->state = DataSetState::Browse;
    emit activeChanged(true);
    emit stateChanged(DataSetState::Browse);
    emit scrolled();
}

void Table::close()
{
    if (!d->open)
        return;
    // An unposted edit or insert is dropped without writing.
    d->open = false;
    d->dropStatements();
    d->setEmpty();
    d->buffer.clear();
    d->dirty.clear();
    d->state = DataSetState::Inactive;
    emit stateChanged(DataSetState::Inactive);
    emit activeChanged(false);
}

bool Table::isOpen() const { return d->open; }

bool Table::bof() const
{
    if (!d->open)
        return true;
    // During an insert the new row counts as current, so neither bof nor eof is reported.
    if (d->state == DataSetState::Insert)
        return false;
    return d->bofFlag;
}

bool Table::eof() const
{
    if (!d->open)
        return true;
    if (d->state == DataSetState::Insert)
        return false;
    return d->eofFlag;
}

// An insert counts as a current row even in an empty table.
bool Table::hasCurrentRow() const { return d->open && (d->hasRow || d->state == DataSetState::Insert); }

void Table::first()
{
    // A pending edit is posted before moving.
    d->checkBrowse();
    qlonglong r = 0;
    QVariantList v;
    if (d->readFirst(r, v)) {
        d->setCurrent(r, v);
        // Standing on the first row: bof is true, eof is false. An empty table sets both flags.
        d->bofFlag = true;
        d->eofFlag = false;
    } else {
        d->setEmpty();
    }
    emit scrolled();
}

void Table::last()
{
    d->checkBrowse();
    qlonglong r = 0;
    QVariantList v;
    if (d->readLast(r, v)) {
        d->setCurrent(r, v);
        // Standing on the last row: eof is true, bof is false.
        d->bofFlag = false;
        d->eofFlag = true;
    } else {
        d->setEmpty();
    }
    emit scrolled();
}

void Table::next()
{
    d->checkBrowse();
    // With no current row there is nothing to move from, so nothing happens.
    if (!d->hasRow)
        return;
    qlonglong r = 0;
    QVariantList v;
    if (d->readBeyond(true, d->rowid, d->row, r, v)) {
        d->setCurrent(r, v);
        d->bofFlag = d->eofFlag = false;
        emit scrolled();
    } else {
        // At the last row the cursor stays, no scrolled is emitted, and only eof is set.
        d->bofFlag = false;
        d->eofFlag = true;
    }
}

void Table::prior()
{
    d->checkBrowse();
    if (!d->hasRow)
        return;
    qlonglong r = 0;
    QVariantList v;
    if (d->readBeyond(false, d->rowid, d->row, r, v)) {
        d->setCurrent(r, v);
        d->bofFlag = d->eofFlag = false;
        emit scrolled();
    } else {
        // At the first row the cursor stays and only bof is set.
        d->bofFlag = true;
        d->eofFlag = false;
    }
}

bool Table::findKey(const QVariantList &values)
{
    d->requireOpen();
    // The values match the leading key parts. With key (Data, Hora), one value finds the first row
    // with that Data in the cursor's order. A cursor without key fields raises on every call.
    if (values.isEmpty() || values.size() > d->keyFieldCount)
        raise(QStringLiteral("Field index out of range"));
    // The key in stored form first: a value of the wrong type fails before anything moves.
    QVariantList stored;
    // The values are converted to their stored forms first, so a value of the wrong type raises
    // before anything moves.
    for (int i = 0; i < values.size(); ++i) {
        const Impl::KeyPart &k = d->order.at(i);
        stored << toStorageOrRaise(d->columns.at(k.column), values.at(i), m_tableName);
    }
    // Pending edits are posted only after all the values have converted.
    d->checkBrowse();
    d->ensureStatements();
    const int n = int(values.size());
    // Each number of values gets its own statement, prepared on first use and kept until the
    // statements are dropped.
    if (!d->qFind[n]) {
        QStringList where;
        for (int i = 0; i < n; ++i)
            where << QStringLiteral("%1 = :v%2").arg(d->keyExpr(d->order.at(i))).arg(i);
        d->qFind[n] = prepared(QStringLiteral("%1 WHERE %2 ORDER BY %3 LIMIT 1")
                                   .arg(d->selectHead, where.join(QStringLiteral(" AND ")), d->orderClause(false)),
                               QStringLiteral("A tabela \"%1\" não pode ser lida").arg(m_tableName));
    }
    QSqlQuery &stmt = *d->qFind[n];
    for (int i = 0; i < n; ++i)
        stmt.bindValue(QStringLiteral(":v%1").arg(i), stored.at(i));
    qlonglong r = 0;
    QVariantList v;
    // On no match the cursor stays where it was and no signal is emitted.
    if (!d->fetchOne(stmt, r, v))
        return false;
    d->setCurrent(r, v);
    d->bofFlag = d->eofFlag = false;
    emit scrolled();
    return true;
}

void Table::refresh()
{
    d->checkBrowse();
    // With no current row, refresh simply goes to the first row.
    if (!d->hasRow) {
        first();
        return;
    }
    qlonglong r = 0;
    QVariantList v;
    // The row is still there and in the same place in the order: its values are taken, and
    // recordChanged is emitted only when they differ.
    if (d->readRowid(d->rowid, r, v) && d->sameKey(v, d->row)) {
        const bool changed = v != d->row;
        d->setCurrent(r, v);
        if (changed)
            emit recordChanged();
        return;
    }
    // The row was deleted or its key changed, so the cursor moves to a neighbour of the old key.
    const qlonglong oldRowid = d->rowid;
    const QVariantList oldRow = d->row;
    d->settleAfterLoss(oldRowid, oldRow);
    emit scrolled();
}

DataSetState Table::state() const { return d->state; }

void Table::edit()
{
    // Does nothing while already editing or inserting. No lock is taken until post.
    d->requireOpen();
    if (d->state == DataSetState::Edit || d->state == DataSetState::Insert)
        return;
    if (!d->hasRow) { // nothing to edit: the classic data-aware behaviour begins a new row
        insert();
        return;
    }
    // The buffer starts as a copy of the current row, with no column dirty.
    d->buffer = d->row;
    d->dirty = QList<bool>(d->columns.size(), false);
    d->setState(DataSetState::Edit);
}

void Table::insert()
{
    // A pending edit is posted before the cursor position is saved.
    d->checkBrowse();
    d->savedHasRow = d->hasRow;
    d->savedRowid = d->rowid;
    d->savedRow = d->row;
    d->savedBof = d->bofFlag;
    d->savedEof = d->eofFlag;
    // Every column starts as null. Columns left untouched are not written, so the database fills
    // their defaults.
    d->buffer = QVariantList(d->columns.size());
    d->dirty = QList<bool>(d->columns.size(), false);
    d->setState(DataSetState::Insert);
    emit recordChanged();
}

void Table::post()
{
    d->requireOpen();
    if (d->state != DataSetState::Edit && d->state != DataSetState::Insert)
        return;
    // Emitted first so that bound controls can write their text through setValue before the buffer
    // is read.
    emit updateRecordRequested(); // modified controls put their text into the buffer
    const bool inserting = d->state == DataSetState::Insert;
    const QString what = QStringLiteral("A gravação em \"%1\" foi recusada").arg(m_tableName);
    qlonglong newRowid = d->rowid;
    QVariantList newRow;
    bool found = false;
    // An edit with nothing changed writes nothing. It re-reads the row so the cursor shows what is
    // stored now, and raises if the row is gone.
    if (!inserting && !d->dirty.contains(true)) { // nothing to write: no write lock either
        if (!d->readRowid(d->rowid, newRowid, newRow))
            raise(QStringLiteral("%1: o registro foi apagado por outro programa.").arg(what));
        d->setCurrent(newRowid, newRow);
        d->buffer.clear();
        d->dirty.clear();
        d->setState(DataSetState::Browse);
        emit recordChanged();
        return;
    }
    // Runs in its own transaction, or inside the caller's if one is already open.
    Database::inTransaction([&] {
        QStringList names, marks;
        QVariantList values;
        // Only dirty columns are written, with their values bound as :cN.
        for (int i = 0; i < d->columns.size(); ++i) {
            if (!d->dirty.at(i))
                continue;
            names << quoted(d->columns.at(i).name);
            marks << QStringLiteral(":c%1").arg(i);
            values << d->buffer.at(i);
        }
        QSqlQuery stmt(Database::connection());
        if (inserting) {
            // An insert with no dirty column uses DEFAULT VALUES, so the engine fills the rowid
            // and every default.
            const QString sql = names.isEmpty()
                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(d->sqlName))
                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(quoted(d->sqlName), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
            if (!stmt.prepare(sql))
                raise(QStringLiteral("%1: %2").arg(what, explain(stmt.lastError())));
        } else {
            QStringList sets;
            for (int i = 0; i < names.size(); ++i)
                sets << names.at(i) + QStringLiteral(" = ") + marks.at(i);
            // The update finds the row by rowid, so a changed key still updates the same row.
            if (!stmt.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = :rowid")
                                  .arg(quoted(d->sqlName), sets.join(QStringLiteral(", ")))))
                raise(QStringLiteral("%1: %2").arg(what, explain(stmt.lastError())));
            stmt.bindValue(QStringLiteral(":rowid"), d->rowid);
        }
        for (int i = 0; i < marks.size(); ++i)
            stmt.bindValue(marks.at(i), values.at(i));
        if (!stmt.exec())
            raise(QStringLiteral("%1: %2").arg(what, explain(stmt.lastError())));
        if (inserting) {
            newRowid = stmt.lastInsertId().toLongLong();
        } else if (stmt.numRowsAffected() == 0) {
            raise(QStringLiteral("%1: o registro foi apagado por outro programa.").arg(what));
        }
        stmt.finish();
        // Reads the row back inside the same transaction, so the cursor shows the defaults and the
        // rowid as they were stored.
        found = d->readRowid(newRowid, newRowid, newRow);
    });
    if (!found) // written, then gone at once: another program removed it
        raise(QStringLiteral("%1: o registro não foi encontrado depois de gravado.").arg(what));
    d->setCurrent(newRowid, newRow);
    d->bofFlag = d->eofFlag = false;
    d->buffer.clear();
    d->dirty.clear();
    d->setState(DataSetState::Browse);
    // An insert moves the cursor to the new row, so it emits scrolled; an edit emits
    // recordChanged.
    if (inserting)
        emit scrolled();
    else
        emit recordChanged();
}

void Table::cancel()
{
    d->requireOpen();
    // Outside Edit and Insert there is nothing to cancel.
    if (d->state == DataSetState::Browse)
        return;
    const bool inserting = d->state == DataSetState::Insert;
    d->buffer.clear();
    d->dirty.clear();
    if (inserting) {
        // Cancelling an insert returns the cursor to the row and flags it had before the insert
        // began.
        d->hasRow = d->savedHasRow;
        d->rowid = d->savedRowid;
        d->row = d->savedRow;
        d->bofFlag = d->savedBof;
        d->eofFlag = d->savedEof;
    }
    d->setState(DataSetState::Browse);
    if (inserting)
        emit scrolled();
    else
        emit recordChanged();
}

void Table::remove()
{
    d->requireOpen();
    // Removing during an insert only cancels it.
    if (d->state == DataSetState::Insert) { // the new row was never stored
        cancel();
        return;
    }
    if (!d->hasRow)
        raise(QStringLiteral("A tabela \"%1\" está vazia: não há registro para apagar.").arg(m_tableName));
    // An unposted edit of the row goes with it.
    const qlonglong oldRowid = d->rowid;
    const QVariantList oldRow = d->row;
    // The delete runs in a transaction. Its statement is prepared on first use and finished at
    // once.
    Database::inTransaction([&] {
        d->ensureStatements();
        if (!d->qDelete)
            d->qDelete = prepared(QStringLiteral("DELETE FROM %1 WHERE rowid = :r").arg(quoted(d->sqlName)),
                                  QStringLiteral("O registro de \"%1\" não pode ser apagado").arg(m_tableName));
        d->qDelete->bindValue(QStringLiteral(":r"), oldRowid);
        execOrRaise(*d->qDelete, QStringLiteral("O registro de \"%1\" não pode ser apagado").arg(m_tableName));
        d->qDelete->finish();
    });
    d->buffer.clear();
    d->dirty.clear();
    // After the delete the cursor moves to the row after the old key, else the one before, else
    // the table is empty.
    d->settleAfterLoss(oldRowid, oldRow);
    d->setState(DataSetState::Browse);
    emit scrolled();
}

QStringList Table::fieldNames() const
{
    // A closed table has no columns, so it gives an empty list.
    QStringList out;
    for (const Column &c : d->columns)
        out << c.name;
    return out;
}

// Gives false while closed instead of raising.
bool Table::hasField(const QString &name) const { return d->open && findColumn(d->columnIndex, name) >= 0; }

FieldType Table::fieldType(const QString &name) const
{
    d->requireOpen();
    return d->columns.at(d->column(name)).type;
}

QVariant Table::value(const QString &name) const
{
    // A closed table gives an invalid value, while an unknown field name raises.
    if (!d->open)
        return {};
    const int i = d->column(name);
    const Column &c = d->columns.at(i);
    // During an edit or insert the value comes from the buffer, so unposted values can be read
    // back.
    if (d->state == DataSetState::Edit || d->state == DataSetState::Insert)
        return toProgram(c, d->buffer.at(i), m_tableName);
    if (!d->hasRow)
        return {};
    return toProgram(c, d->row.at(i), m_tableName);
}

void Table::setValue(const QString &name, const QVariant &value)
{
    d->requireOpen();
    const int i = d->column(name);
    const Column &c = d->columns.at(i);
    if (d->state != DataSetState::Edit && d->state != DataSetState::Insert)
        raise(QStringLiteral("A tabela \"%1\" não está em edição: o campo \"%2\" não pode ser alterado.")
                  .arg(m_tableName, c.name));
    // The rowid key column cannot be set.
    if (c.readOnly)
        raise(QStringLiteral("O campo \"%1\" de \"%2\" é numerado pelo banco de dados e não pode ser alterado.")
                  .arg(c.name, m_tableName));
    // The value is converted before the buffer changes, so a value of the wrong type leaves the
    // buffer untouched.
    const QVariant stored = toStorageOrRaise(c, value, m_tableName);
    // Validity is compared too, so a change between null and a value always counts. Setting the
    // same value twice emits recordChanged only the first time, but the column stays dirty either
    // way.
    const bool changed = stored != d->buffer.at(i) || stored.isValid() != d->buffer.at(i).isValid();
    d->buffer[i] = stored;
    d->dirty[i] = true;
    if (changed)
        emit recordChanged();
}

// ---- Query -------------------------------------------------------------------------

struct Query::Impl {
    Query *q;
    explicit Impl(Query *owner) : q(owner) {}
    ~Impl() { finalize(); }

    // The text as the caller gave it, which sql() returns.
    QString sql;
    // Only the text is translated. Parameter values are bound separately at open().
    QByteArray translated;    // UTF-8; named parameters kept, local words translated
    QStringList names;        // distinct, as first spelled
    struct Param {
        // set stays false until setParam, and open() refuses while any parameter is unset.
        bool set = false;
        ParamType type = ParamType::String;
        QVariant value;       // as bound
    };
    QList<Param> params;

    // The prepared statement, on the alias connection's own handle. Rows are copied
    // out at open and the statement is reset at once, so it never holds the file.
    sqlite3_stmt *stmt = nullptr;
    // The connection the statement was prepared on, used to read SQLite's message after a failure.
    sqlite3 *handle = nullptr;

    bool open = false;
    QList<Column> columns;
    ColumnIndex columnIndex;
    QList<QVariantList> rows;
    // -1 when there are no rows.
    int current = -1;
    bool bofFlag = true, eofFlag = true;

    // The word used for a query in messages.
    QString owner() const { return QStringLiteral("consulta"); }

    void finalize()
    {
        // Called by the destructor and by unprepare. It does nothing when there is no statement,
        // including after reset() has finalized it.
        if (!stmt)
            return;
        // The statement is removed from the registry first, so reset() cannot finalize it a second
        // time.
        g_statements.erase(&stmt);
        sqlite3_finalize(stmt);
        stmt = nullptr;
        handle = nullptr;
    }

    int column(const QString &name) const
    {
        const int i = findColumn(columnIndex, name);
        if (i < 0)
            raise(QStringLiteral("O campo \"%1\" não existe no resultado da consulta.").arg(name));
        return i;
    }

    int paramIndex(const QString &name) const
    {
        // A leading ":" is optional and case does not matter, so ":D" and "d" find the same
        // parameter.
        QString n = name;
        if (n.startsWith(QLatin1Char(':')))
            n.remove(0, 1);
        for (int i = 0; i < names.size(); ++i)
            if (names.at(i).compare(n, Qt::CaseInsensitive) == 0)
                return i;
        raise(QStringLiteral("A consulta não tem o parâmetro \"%1\".").arg(name));
    }

    static std::optional<QVariant> paramValue(ParamType type, const QVariant &v)
    {
        // Reuses the field conversions. DateTime has its own stored form, e.g. "2026-12-15
        // 08:30:00.000".
        switch (type) {
        case ParamType::Date: return toStorage(FieldType::Date, v);
        case ParamType::Time: return toStorage(FieldType::Time, v);
        case ParamType::Integer: return toStorage(FieldType::Integer, v);
        case ParamType::Boolean: return toStorage(FieldType::Boolean, v);
        case ParamType::String: return toStorage(FieldType::String, v);
        case ParamType::DateTime: {
            if (!v.isValid() || v.isNull())
                return QVariant();
            QDateTime dt;
            if (v.typeId() == QMetaType::QDateTime)
                dt = v.toDateTime();
            else if (v.typeId() == QMetaType::QDate)
                dt = QDateTime(v.toDate(), QTime(0, 0));
            else if (isNumeric(v) && std::isfinite(v.toDouble()))
                dt = ToQDateTime(v.toDouble());
            else if (isTextual(v))
                dt = QDateTime::fromString(v.toString().trimmed(), Qt::ISODateWithMs);
            if (!dt.isValid())
                return std::nullopt;
            return dt.date().toString(Qt::ISODate) + QLatin1Char(' ') + dt.time().toString(kTimeFormat);
        }
        }
        return std::nullopt;
    }

    void setParam(int i, ParamType type, const QVariant &value)
    {
        const auto stored = paramValue(type, value);
        // A value that does not convert raises and leaves the earlier value in place.
        if (!stored)
            raise(QStringLiteral("O valor \"%1\" não serve para o parâmetro \"%2\" da consulta.").arg(shown(value), names.at(i)));
        params[i] = {true, type, *stored};
    }

    QString lastError() const
    {
        // Reads the message of the last failure on handle.
        return explainSqliteText(QString::fromUtf8(sqlite3_errmsg(handle)));
    }

    void bind(int index, const QVariant &v)
    {
        // qlonglong and double bind as themselves; everything else binds as UTF-8 text.
        // SQLITE_TRANSIENT makes SQLite copy the temporary bytes.
        int rc = SQLITE_OK;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(stmt, index);
        } else if (v.typeId() == QMetaType::LongLong) {
            rc = sqlite3_bind_int64(stmt, index, v.toLongLong());
        } else if (v.typeId() == QMetaType::Double) {
            rc = sqlite3_bind_double(stmt, index, v.toDouble());
        } else {
            const QByteArray text = v.toString().toUtf8();
            rc = sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            raise(QStringLiteral("A consulta falhou: %1").arg(lastError()));
    }

    static QVariant cell(sqlite3_stmt *st, int i)
    {
        // Each value is copied out, since the statement reuses its memory at the next step. NULL
        // becomes an invalid QVariant.
        switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER:
            return QVariant(qlonglong(sqlite3_column_int64(st, i)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(st, i));
        case SQLITE_TEXT:
            return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                                              sqlite3_column_bytes(st, i)));
        case SQLITE_BLOB:
            return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)));
        default:
            return QVariant();
        }
    }
};

// The native handle of the alias connection (Qt SQL's QSQLITE driver).
sqlite3 *nativeHandle()
{
    // Goes through connection(), so the alias is opened if needed.
    QSqlDatabase db = Database::connection();
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    // The QSQLITE driver hands out its handle as a "sqlite3*" variant. Any other type means the
    // connection is not SQLite.
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        raise(QStringLiteral("O alias %1 não está num banco SQLite.").arg(aliasText()));
    sqlite3 *handle = *static_cast<sqlite3 *const *>(h.constData());
    if (!handle)
        raise(QStringLiteral("O alias %1 está fechado.").arg(aliasText()));
    return handle;
}

Query::Query(QObject *parent) : DataSet(parent), d(std::make_unique<Impl>(this)) {}

Query::~Query() = default;

void Query::setSql(const QString &text)
{
    // The old statement is closed and finalized, since the new text needs its own.
    close();
    unprepare();
    QStringList occurrences;
    d->sql = text;
    d->translated = translate(text, &occurrences, ParamStyle::Named).toUtf8();
    // A parameter keeps its value when the new text names it too.
    QStringList names;
    // Names are merged case-insensitively, keeping the first spelling. Example: "a = :X or b = :x"
    // gives names ["X"]. A name that was already set keeps its value.
    QList<Impl::Param> params;
    for (const QString &n : occurrences) {
        bool seen = false;
        for (const QString &m : names)
            seen = seen || m.compare(n, Qt::CaseInsensitive) == 0;
        if (seen)
            continue;
        Impl::Param p;
        for (int i = 0; i < d->names.size(); ++i)
            if (d->names.at(i).compare(n, Qt::CaseInsensitive) == 0)
                p = d->params.at(i);
        names << n;
        params << p;
    }
    d->names = names;
    d->params = params;
}

// The lines are joined with a space, so a word split across two lines cannot run together.
void Query::setSql(const QStringList &lines) { setSql(lines.join(QLatin1Char(' '))); }

QString Query::sql() const { return d->sql; }

QStringList Query::paramNames() const { return d->names; }

void Query::setParam(const QString &name, ParamType type, const QVariant &value)
{
    d->setParam(d->paramIndex(name), type, value);
}

void Query::setParam(int index, ParamType type, const QVariant &value)
{
    // The index counts distinct names, starting at 0.
    if (index < 0 || index >= d->names.size())
        raise(QStringLiteral("A consulta não tem o parâmetro de número %1 (ela tem %2).").arg(index).arg(d->names.size()));
    d->setParam(index, type, value);
}

void Query::prepare()
{
    // An existing statement is kept.
    if (isPrepared())
        return;
    if (d->translated.trimmed().isEmpty())
        raise(QStringLiteral("A consulta não tem texto SQL."));
    d->handle = nativeHandle();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(d->handle, d->translated.constData(), int(d->translated.size()), &stmt, &tail) != SQLITE_OK) {
        const QString why = d->lastError();
        sqlite3_finalize(stmt);
        d->handle = nullptr;
        raise(QStringLiteral("A consulta não pode ser preparada: %1").arg(why));
    }
    // SQLite returns no statement for text that holds only blanks or comments.
    if (!stmt) { // only blanks or a comment
        d->handle = nullptr;
        raise(QStringLiteral("A consulta não tem texto SQL."));
    }
    // Anything left after the first command refuses the text, except a lone ";".
    if (tail && QByteArray(tail).trimmed().size() > 0 && QByteArray(tail).trimmed() != ";") {
        sqlite3_finalize(stmt);
        d->handle = nullptr;
        raise(QStringLiteral("A consulta tem mais de um comando SQL; ela aceita só um."));
    }
    d->stmt = stmt;
    // The registry holds the address of d->stmt, so reset() can finalize the statement and set it
    // to null.
    g_statements.insert(&d->stmt);
}

void Query::unprepare()
{
    close();
    d->finalize();
}

bool Query::isPrepared() const { return d->stmt != nullptr; }

void Query::open()
{
    if (d->open)
        return;
    prepare();
    // Every parameter must have a value before anything runs.
    for (int i = 0; i < d->names.size(); ++i)
        if (!d->params.at(i).set)
            raise(QStringLiteral("O parâmetro \"%1\" da consulta não tem valor.").arg(d->names.at(i)));
    sqlite3_stmt *st = d->stmt;
    sqlite3_reset(st);
    // Reset and cleared so that rows and values from an earlier run do not carry over.
    sqlite3_clear_bindings(st);
    // A name that stands twice in the text is one parameter of the statement.
    for (int i = 0; i < d->names.size(); ++i) {
        // The names match the lower-cased named form of the translated text. An index of 0 means
        // the statement has no such name and nothing is bound.
        const QByteArray name = ':' + d->names.at(i).toLower().toUtf8();
        const int index = sqlite3_bind_parameter_index(st, name.constData());
        if (index > 0)
            d->bind(index, d->params.at(i).value);
    }

    // Field types from the declared types of the result columns: a "select *" on
    // lembretes gives Data as a date and Hora as a time.
    const int count = sqlite3_column_count(st);
    QList<Column> columns;
    ColumnIndex index;
    QList<bool> typeFromValues;
    for (int i = 0; i < count; ++i) {
        Column c;
        c.name = QString::fromUtf8(sqlite3_column_name(st, i));
        // The declared type is null for an expression, whose type is then taken from its values.
        const char *decl = sqlite3_column_decltype(st, i);
        c.decl = decl ? QString::fromUtf8(decl) : QString();
        typeFromValues << c.decl.isEmpty();
        if (!c.decl.isEmpty())
            c.type = fieldTypeOf(c.decl);
        addColumnName(index, c.name, i);
        columns << c;
    }
    QList<QVariantList> rows;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QVariantList r;
        r.reserve(count);
        for (int i = 0; i < count; ++i) {
            r << Impl::cell(st, i);
            if (typeFromValues.at(i) && r.last().isValid()) { // an expression: its first value's type
                const int t = sqlite3_column_type(st, i);
                // INTEGER and FLOAT map to their types; text and blobs read as String. A column
                // that is null in every row keeps String.
                columns[i].type = t == SQLITE_INTEGER ? FieldType::Integer
                    : t == SQLITE_FLOAT             ? FieldType::Float
                                                    : FieldType::String;
                typeFromValues[i] = false;
            }
        }
        rows << std::move(r);
    }
    // A failed run raises after reset. The rows read so far are dropped, and the query stays
    // closed.
    if (rc != SQLITE_DONE) {
        const QString why = d->lastError();
        sqlite3_reset(st);
        raise(QStringLiteral("A consulta falhou: %1").arg(why));
    }
    sqlite3_reset(st); // ends the read: no old snapshot of the file stays pinned
    d->columns = std::move(columns);
    d->columnIndex = std::move(index);
    d->rows = std::move(rows);
    // The query opens on the first row. eof is true only when there are no rows.
    d->current = d->rows.isEmpty() ? -1 : 0;
    d->bofFlag = true;
    d->eofFlag = d->rows.isEmpty();
    d->open = true;
    emit activeChanged(true);
    emit stateChanged(DataSetState::Browse);
    emit scrolled();
}

void Query::close()
{
    if (!d->open)
        return;
    // The statement stays prepared, so opening again reuses it with the current parameter values.
    d->open = false;
    d->rows.clear();
    d->current = -1;
    d->bofFlag = d->eofFlag = true;
    emit stateChanged(DataSetState::Inactive);
    emit activeChanged(false);
}

bool Query::isOpen() const { return d->open; }
bool Query::bof() const { return !d->open || d->bofFlag; }
bool Query::eof() const { return !d->open || d->eofFlag; }
bool Query::hasCurrentRow() const { return d->open && d->current >= 0; }

void Query::first()
{
    // Raises when closed, unlike bof() and eof(), which report true.
    if (!d->open)
        raise(QStringLiteral("A consulta está fechada."));
    const int before = d->current;
    d->current = d->rows.isEmpty() ? -1 : 0;
    d->bofFlag = true;
    d->eofFlag = d->rows.isEmpty();
    // scrolled is emitted only when the position changes.
    if (d->current != before)
        emit scrolled();
}

void Query::last()
{
    if (!d->open)
        raise(QStringLiteral("A consulta está fechada."));
    const int before = d->current;
    // With no rows, current becomes -1 and both flags are set.
    d->current = int(d->rows.size()) - 1;
    d->eofFlag = true;
    d->bofFlag = d->rows.isEmpty();
    if (d->current != before)
        emit scrolled();
}

void Query::next()
{
    if (!d->open)
        raise(QStringLiteral("A consulta está fechada."));
    // At the last row the cursor stays and only eof is set.
    if (d->current + 1 < d->rows.size()) {
        ++d->current;
        d->bofFlag = d->eofFlag = false;
        emit scrolled();
    } else {
        d->eofFlag = true;
        d->bofFlag = d->rows.isEmpty();
    }
}

void Query::prior()
{
    if (!d->open)
        raise(QStringLiteral("A consulta está fechada."));
    // At the first row the cursor stays and only bof is set.
    if (d->current > 0) {
        --d->current;
        d->bofFlag = d->eofFlag = false;
        emit scrolled();
    } else {
        d->bofFlag = true;
        d->eofFlag = d->rows.isEmpty();
    }
}

// An open query is always in Browse, since it cannot be edited.
DataSetState Query::state() const { return d->open ? DataSetState::Browse : DataSetState::Inactive; }

namespace {
[[noreturn]] void readOnlyQuery() { raise(QStringLiteral("A consulta é somente leitura: seus registros não podem ser alterados.")); }
} // namespace

void Query::edit() { readOnlyQuery(); }
void Query::insert() { readOnlyQuery(); }
// post and cancel do nothing, since a query never enters Edit or Insert.
void Query::post() {}
void Query::cancel() {}
void Query::remove() { readOnlyQuery(); }

QStringList Query::fieldNames() const
{
    QStringList out;
    for (const Column &c : d->columns)
        out << c.name;
    return out;
}

bool Query::hasField(const QString &name) const { return d->open && findColumn(d->columnIndex, name) >= 0; }

FieldType Query::fieldType(const QString &name) const
{
    if (!d->open)
        raise(QStringLiteral("A consulta está fechada."));
    return d->columns.at(d->column(name)).type;
}

QVariant Query::value(const QString &name) const
{
    if (!d->open)
        return {};
    const int i = d->column(name);
    if (d->current < 0)
        return {};
    // With no current row the value is invalid, while an unknown field name raises.
    return toProgram(d->columns.at(i), d->rows.at(d->current).at(i), d->owner());
}

void Query::setValue(const QString &, const QVariant &) { readOnlyQuery(); }

// A closed query counts 0 rows.
int Query::recordCount() const { return d->open ? int(d->rows.size()) : 0; }

int Query::recNo() const { return d->open ? d->current : -1; }

void Query::moveTo(int row)
{
    // Out-of-range rows and the current row are ignored without a signal.
    if (!d->open || row < 0 || row >= d->rows.size() || row == d->current)
        return;
    d->current = row;
    d->bofFlag = d->eofFlag = false;
    emit scrolled();
}

QVariant Query::valueAt(int row, const QString &name) const
{
    // Reads any row without moving the cursor. A closed query or a row out of range gives an
    // invalid value.
    if (!d->open || row < 0 || row >= d->rows.size())
        return {};
    const int i = d->column(name);
    return toProgram(d->columns.at(i), d->rows.at(row).at(i), d->owner());
}

} // namespace avisora
