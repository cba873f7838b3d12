// Stored values: the program's values to SQLite's and back.
#include "store/stored_values.h"

#include "platform/core/datetime.h"
#include "store/database.h"

#include <QDateTime>

#include <cmath>

namespace avisora {

FieldType fieldTypeOf(const QString &declared)
{
    // The declared type is lower-cased, and base is the part before any "(". The tests run in
    // order. For example "text(15)" is String because it is sized, a bare "text" is Memo, "bigint"
    // is Integer, and "datetime" matches none of them and is String.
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

namespace {

QString typeWord(FieldType type)
{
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

// Bool is not counted as numeric; the callers test it on its own where it is accepted.
bool isNumeric(const QVariant &v)
{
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
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray;
}

// The stored forms written without QDate::toString and QTime::toString, which go
// through the locale's formatter (every post of a date or a time writes one):
// "2026-12-15" for a day of years 1 to 9999, "08:30:00.000".
void putDigits(char16_t *out, int value, int count)
{
    // The digits are written from the right, padding with zeros to count places. Year 987 becomes
    // "0987", and any digits beyond count are dropped.
    for (int i = count - 1; i >= 0; --i) {
        out[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
}

QString isoDateText(QDate d)
{
    char16_t text[10];
    putDigits(text, d.year(), 4);
    text[4] = u'-';
    putDigits(text + 5, d.month(), 2);
    text[7] = u'-';
    putDigits(text + 8, d.day(), 2);
    return QString(reinterpret_cast<const QChar *>(text), 10);
}

QString isoTimeText(QTime t)
{
    char16_t text[12];
    putDigits(text, t.hour(), 2);
    text[2] = u':';
    putDigits(text + 3, t.minute(), 2);
    text[5] = u':';
    putDigits(text + 6, t.second(), 2);
    text[8] = u'.';
    putDigits(text + 9, t.msec(), 3);
    return QString(reinterpret_cast<const QChar *>(text), 12);
}

} // namespace

std::optional<QVariant> toStorage(FieldType type, const QVariant &v)
{
    // An invalid or null value stores as NULL for every type. std::nullopt is kept for a value
    // that does not convert.
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (type) {
    case FieldType::Date: {
        QDate d;
        if (v.typeId() == QMetaType::QDate) {
            d = v.toDate();
        } else if (v.typeId() == QMetaType::QDateTime) {
            d = v.toDateTime().date();
        } else if (isTextual(v)) {
            const QString s = v.toString().trimmed();
            // Text tries ISO first, then the program's own date parser. An Error from that parser
            // means the text is no date.
            d = QDate::fromString(s, Qt::ISODate);
            if (!d.isValid()) {
                try {
                    d = ToQDate(StrToDate(s));
                } catch (const Error &) {
                    return std::nullopt;
                }
            }
        } else if (isNumeric(v)) {
            const double x = v.toDouble();
            // A number is a day value for ToQDate. Anything beyond a magnitude of 3.0e6, or not
            // finite, is refused before the conversion.
            if (!std::isfinite(x) || std::fabs(x) > 3.0e6)
                return std::nullopt;
            d = ToQDate(x);
        }
        // A variant of any other type, such as a QTime, leaves d invalid and ends here. The year
        // range keeps the text at four digits of year.
        if (!d.isValid() || d.year() < 1 || d.year() > 9999)
            return std::nullopt;
        return isoDateText(d);
    }
    case FieldType::Time: {
        QTime t;
        if (v.typeId() == QMetaType::QTime) {
            t = v.toTime();
        } else if (v.typeId() == QMetaType::QDateTime) {
            t = v.toDateTime().time();
        } else if (isTextual(v)) {
            // A time as text must be ISO, with or without milliseconds, such as "08:30" or
            // "08:30:00.250".
            t = QTime::fromString(v.toString().trimmed(), Qt::ISODateWithMs);
        } else if (isNumeric(v)) {
            const double x = v.toDouble();
            if (!std::isfinite(x) || std::fabs(x) > 3.0e6)
                return std::nullopt;
            t = ToQTime(x); // the fraction: a value with a day part gives its time of day
        }
        if (!t.isValid())
            return std::nullopt;
        return isoTimeText(t);
    }
    case FieldType::Integer: {
        if (v.typeId() == QMetaType::Bool)
            return QVariant(qlonglong(v.toBool() ? 1 : 0));
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
            const double x = v.toDouble();
            // A double must be whole and within 9.0e15, where doubles still hold every integer
            // exactly. So 3.0 gives 3 and 2.5 gives nothing.
            if (!std::isfinite(x) || x != std::floor(x) || std::fabs(x) > 9.0e15)
                return std::nullopt;
            return QVariant(qlonglong(x));
        }
        bool ok = false;
        const qlonglong n = isTextual(v) ? v.toString().trimmed().toLongLong(&ok) : v.toLongLong(&ok);
        // Text is trimmed before parsing, so " 12 " gives 12 and "1.5" fails. A type that is
        // neither numeric nor textual, such as a QDate, is refused even if toLongLong succeeded.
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
        if (v.typeId() == QMetaType::Bool)
            return QVariant(qlonglong(v.toBool() ? 1 : 0));
        if (isNumeric(v))
            return QVariant(qlonglong(v.toDouble() != 0 ? 1 : 0));
        if (isTextual(v)) {
            // The words are compared after trimming and lower-casing, so "Verdadeiro" gives 1. Any
            // other text, the empty one included, gives nothing.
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
        if (v.typeId() == QMetaType::QString)
            return v;
        // Bytes are read as UTF-8. Numbers, booleans and characters become their text, and dates
        // or times are refused.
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
    // A type with no text form is shown by its type name, as in "<QRect>".
    if (v.canConvert<QString>())
        return v.toString();
    return QStringLiteral("<%1>").arg(QString::fromLatin1(v.typeName()));
}

QVariant toStorageOrRaise(const Column &col, const QVariant &v, const QString &owner)
{
    if (auto r = toStorage(col.type, v))
        return *r;
    // The message names the value, the field, the word for its type, and the owner given by the
    // caller.
    raiseEngineError(QStringLiteral("O valor \"%1\" não serve para o campo \"%2\" (%3) de \"%4\".")
              .arg(shown(v), col.name, typeWord(col.type), owner));
}

namespace {

// The stored forms, read without the general parsers on the common path: "2026-12-15"
// and "08:30:00.000" (a due check reads every due row's Data and Hora).
int digits(QStringView s, qsizetype from, qsizetype count)
{
    // The function returns -1 at the first character that is not a digit. For example s =
    // "2026-12-15", from 5, count 2 gives 12.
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
    if (s.size() == 10 && s.at(4) == QLatin1Char('-') && s.at(7) == QLatin1Char('-')) {
        const int y = digits(s, 0, 4), m = digits(s, 5, 2), d = digits(s, 8, 2);
        // A well-formed text whose date does not exist, such as "2026-02-30", returns the invalid
        // date without trying the general parser.
        if (y >= 0 && m >= 0 && d >= 0)
            return QDate(y, m, d); // invalid when the day does not exist
    }
    // The general parser receives any other form, trimmed.
    return QDate::fromString(text.trimmed(), Qt::ISODate);
}

QTime isoTime(const QString &text)
{
    const QStringView s(text);
    // Only "08:30:00.000" and "08:30:00" take the quick path; an 8-character text reads its
    // milliseconds as 0.
    if ((s.size() == 12 || s.size() == 8) && s.at(2) == QLatin1Char(':') && s.at(5) == QLatin1Char(':')
        && (s.size() == 8 || s.at(8) == QLatin1Char('.'))) {
        const int h = digits(s, 0, 2), m = digits(s, 3, 2), sec = digits(s, 6, 2);
        const int ms = s.size() == 12 ? digits(s, 9, 3) : 0;
        // Out-of-range fields such as "25:00:00" give an invalid QTime here, and that is returned.
        if (h >= 0 && m >= 0 && sec >= 0 && ms >= 0)
            return QTime(h, m, sec, ms);
    }
    return QTime::fromString(text.trimmed(), Qt::ISODateWithMs);
}

} // namespace

void addColumnName(ColumnIndex &index, const QString &name, int position)
{
    // The first column to claim a spelling keeps it. A field "Data" adds the keys "Data" and
    // "data", so a later "data" column cannot take them over.
    if (!index.contains(name))
        index.insert(name, position);
    const QString lower = name.toLower();
    if (!index.contains(lower))
        index.insert(lower, position);
}

int findColumn(const ColumnIndex &index, const QString &name)
{
    auto it = index.constFind(name);
    // The exact spelling is tried first and the lower-cased one second, so "DATA" finds the field
    // through "data".
    if (it == index.constEnd())
        it = index.constFind(name.toLower());
    return it == index.constEnd() ? -1 : *it;
}

QVariant toProgram(const Column &col, const QVariant &raw, const QString &owner)
{
    if (!raw.isValid() || raw.isNull())
        return col.type == FieldType::Boolean ? QVariant(false) : QVariant();
    // The lambda never returns, but its QVariant return type lets it stand in the conditional
    // expressions below.
    auto bad = [&]() -> QVariant {
        raiseEngineError(QStringLiteral("O campo \"%1\" de \"%2\" guarda \"%3\", que não é um valor de %4.")
                  .arg(col.name, owner, shown(raw), typeWord(col.type)));
    };
    switch (col.type) {
    case FieldType::Date: {
        // A stored number is taken as a day value. Text goes through the quick ISO reader, with
        // the general parser as fallback.
        if (isNumeric(raw))
            return QVariant(DateOf(raw.toDouble()));
        const QDate d = isoDate(raw.toString());
        return d.isValid() ? QVariant(FromQDate(d)) : bad();
    }
    case FieldType::Time: {
        if (isNumeric(raw))
            return QVariant(TimeOf(raw.toDouble()));
        const QTime t = isoTime(raw.toString());
        return t.isValid() ? QVariant(FromQTime(t)) : bad();
    }
    case FieldType::Integer: {
        // A stored real with a fraction is no integer: it stays a real, so a reader
        // that needs an exact integer can tell (asInteger still rounds it).
        if (raw.typeId() == QMetaType::Double) {
            const double x = raw.toDouble();
            if (std::isfinite(x) && x != std::floor(x))
                return QVariant(x);
        }
        bool ok = false;
        // Text such as "12" converts directly. "12.6" fails as an integer, then rounds as a double
        // to 13.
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
        // When reading, a number is true when it is nonzero, and empty text is false. Unlike
        // toStorage, "verdadeiro" and "falso" are not accepted here.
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
        return QVariant(raw.toString());
    }
    return bad();
}

std::optional<QVariant> toStoredDateTime(const QVariant &v)
{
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
    const QDate d = dt.date();
    // Years outside 1 to 9999 do not fit the four-digit writer, so Qt's ISO formatter writes the
    // date part.
    if (d.year() < 1 || d.year() > 9999)
        return dt.date().toString(Qt::ISODate) + QLatin1Char(' ') + isoTimeText(dt.time());
    return isoDateText(d) + QLatin1Char(' ') + isoTimeText(dt.time());
}

} // namespace avisora
