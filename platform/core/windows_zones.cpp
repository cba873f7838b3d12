// Windows zone IDs and display names, after the Unicode CLDR's Windows-zone table.
#include "platform/core/windows_zones.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace avisora::windows_zones {

namespace {

// One row of the zone table, kept as plain C strings so that the whole table can be constexpr;
// windowsIdOfDisplayName compares display through key() and returns id as it stands.
struct Zone {
    const char *id;
    // The head is left out because key() strips it from both sides anyway, so a row matches
    // whatever offset a caller's name shows.
    const char *display; // without its "(UTC±hh:mm) " head
};

// One row per Windows zone, in the order of their offsets.
constexpr Zone kZones[] = {
    {"Dateline Standard Time", "International Date Line West"},
    {"UTC-11", "Coordinated Universal Time-11"},
    {"Aleutian Standard Time", "Aleutian Islands"},
    {"Hawaiian Standard Time", "Hawaii"},
    {"Marquesas Standard Time", "Marquesas Islands"},
    {"Alaskan Standard Time", "Alaska"},
    {"UTC-09", "Coordinated Universal Time-09"},
    {"Pacific Standard Time (Mexico)", "Baja California"},
    {"UTC-08", "Coordinated Universal Time-08"},
    {"Pacific Standard Time", "Pacific Time (US & Canada)"},
    {"US Mountain Standard Time", "Arizona"},
    {"Mountain Standard Time (Mexico)", "Chihuahua, La Paz, Mazatlan"},
    {"Mountain Standard Time", "Mountain Time (US & Canada)"},
    {"Yukon Standard Time", "Yukon"},
    {"Central America Standard Time", "Central America"},
    {"Central Standard Time", "Central Time (US & Canada)"},
    {"Easter Island Standard Time", "Easter Island"},
    {"Central Standard Time (Mexico)", "Guadalajara, Mexico City, Monterrey"},
    {"Canada Central Standard Time", "Saskatchewan"},
    {"SA Pacific Standard Time", "Bogota, Lima, Quito, Rio Branco"},
    {"Eastern Standard Time (Mexico)", "Chetumal"},
    {"Eastern Standard Time", "Eastern Time (US & Canada)"},
    {"Haiti Standard Time", "Haiti"},
    {"Cuba Standard Time", "Havana"},
    {"US Eastern Standard Time", "Indiana (East)"},
    {"Turks And Caicos Standard Time", "Turks and Caicos"},
    {"Paraguay Standard Time", "Asuncion"},
    {"Atlantic Standard Time", "Atlantic Time (Canada)"},
    {"Venezuela Standard Time", "Caracas"},
    {"Central Brazilian Standard Time", "Cuiaba"},
    {"SA Western Standard Time", "Georgetown, La Paz, Manaus, San Juan"},
    {"Pacific SA Standard Time", "Santiago"},
    {"Newfoundland Standard Time", "Newfoundland"},
    {"Tocantins Standard Time", "Araguaina"},
    {"E. South America Standard Time", "Brasilia"},
    {"SA Eastern Standard Time", "Cayenne, Fortaleza"},
    {"Argentina Standard Time", "City of Buenos Aires"},
    {"Greenland Standard Time", "Greenland"},
    {"Montevideo Standard Time", "Montevideo"},
    {"Magallanes Standard Time", "Punta Arenas"},
    {"Saint Pierre Standard Time", "Saint Pierre and Miquelon"},
    {"Bahia Standard Time", "Salvador"},
    {"UTC-02", "Coordinated Universal Time-02"},
    {"Azores Standard Time", "Azores"},
    {"Cape Verde Standard Time", "Cabo Verde Is."},
    {"UTC", "Coordinated Universal Time"},
    {"GMT Standard Time", "Dublin, Edinburgh, Lisbon, London"},
    {"Greenwich Standard Time", "Monrovia, Reykjavik"},
    {"Sao Tome Standard Time", "Sao Tome"},
    {"Morocco Standard Time", "Casablanca"},
    {"W. Europe Standard Time", "Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna"},
    {"Central Europe Standard Time", "Belgrade, Bratislava, Budapest, Ljubljana, Prague"},
    {"Romance Standard Time", "Brussels, Copenhagen, Madrid, Paris"},
    {"Central European Standard Time", "Sarajevo, Skopje, Warsaw, Zagreb"},
    {"W. Central Africa Standard Time", "West Central Africa"},
    {"Jordan Standard Time", "Amman"},
    {"GTB Standard Time", "Athens, Bucharest"},
    {"Middle East Standard Time", "Beirut"},
    {"Egypt Standard Time", "Cairo"},
    {"E. Europe Standard Time", "Chisinau"},
    {"Syria Standard Time", "Damascus"},
    {"West Bank Standard Time", "Gaza, Hebron"},
    {"South Africa Standard Time", "Harare, Pretoria"},
    {"FLE Standard Time", "Helsinki, Kyiv, Riga, Sofia, Tallinn, Vilnius"},
    {"Israel Standard Time", "Jerusalem"},
    {"South Sudan Standard Time", "Juba"},
    {"Kaliningrad Standard Time", "Kaliningrad"},
    {"Sudan Standard Time", "Khartoum"},
    {"Libya Standard Time", "Tripoli"},
    {"Namibia Standard Time", "Windhoek"},
    {"Arabic Standard Time", "Baghdad"},
    {"Turkey Standard Time", "Istanbul"},
    {"Arab Standard Time", "Kuwait, Riyadh"},
    {"Belarus Standard Time", "Minsk"},
    {"Russian Standard Time", "Moscow, St. Petersburg"},
    {"E. Africa Standard Time", "Nairobi"},
    {"Iran Standard Time", "Tehran"},
    {"Arabian Standard Time", "Abu Dhabi, Muscat"},
    {"Astrakhan Standard Time", "Astrakhan, Ulyanovsk"},
    {"Azerbaijan Standard Time", "Baku"},
    {"Russia Time Zone 3", "Izhevsk, Samara"},
    {"Mauritius Standard Time", "Port Louis"},
    {"Saratov Standard Time", "Saratov"},
    {"Georgian Standard Time", "Tbilisi"},
    {"Volgograd Standard Time", "Volgograd"},
    {"Caucasus Standard Time", "Yerevan"},
    {"Afghanistan Standard Time", "Kabul"},
    {"West Asia Standard Time", "Ashgabat, Tashkent"},
    {"Ekaterinburg Standard Time", "Ekaterinburg"},
    {"Pakistan Standard Time", "Islamabad, Karachi"},
    {"Qyzylorda Standard Time", "Qyzylorda"},
    {"India Standard Time", "Chennai, Kolkata, Mumbai, New Delhi"},
    {"Sri Lanka Standard Time", "Sri Jayawardenepura"},
    {"Nepal Standard Time", "Kathmandu"},
    {"Central Asia Standard Time", "Astana"},
    {"Bangladesh Standard Time", "Dhaka"},
    {"Omsk Standard Time", "Omsk"},
    {"Myanmar Standard Time", "Yangon (Rangoon)"},
    {"SE Asia Standard Time", "Bangkok, Hanoi, Jakarta"},
    {"Altai Standard Time", "Barnaul, Gorno-Altaysk"},
    {"W. Mongolia Standard Time", "Hovd"},
    {"North Asia Standard Time", "Krasnoyarsk"},
    {"N. Central Asia Standard Time", "Novosibirsk"},
    {"Tomsk Standard Time", "Tomsk"},
    {"China Standard Time", "Beijing, Chongqing, Hong Kong, Urumqi"},
    {"North Asia East Standard Time", "Irkutsk"},
    {"Singapore Standard Time", "Kuala Lumpur, Singapore"},
    {"W. Australia Standard Time", "Perth"},
    {"Taipei Standard Time", "Taipei"},
    {"Ulaanbaatar Standard Time", "Ulaanbaatar"},
    {"Aus Central W. Standard Time", "Eucla"},
    {"Transbaikal Standard Time", "Chita"},
    {"Tokyo Standard Time", "Osaka, Sapporo, Tokyo"},
    {"North Korea Standard Time", "Pyongyang"},
    {"Korea Standard Time", "Seoul"},
    {"Yakutsk Standard Time", "Yakutsk"},
    {"Cen. Australia Standard Time", "Adelaide"},
    {"AUS Central Standard Time", "Darwin"},
    {"E. Australia Standard Time", "Brisbane"},
    {"AUS Eastern Standard Time", "Canberra, Melbourne, Sydney"},
    {"West Pacific Standard Time", "Guam, Port Moresby"},
    {"Tasmania Standard Time", "Hobart"},
    {"Vladivostok Standard Time", "Vladivostok"},
    {"Lord Howe Standard Time", "Lord Howe Island"},
    {"Bougainville Standard Time", "Bougainville Island"},
    {"Russia Time Zone 10", "Chokurdakh"},
    {"Magadan Standard Time", "Magadan"},
    {"Norfolk Standard Time", "Norfolk Island"},
    {"Sakhalin Standard Time", "Sakhalin"},
    {"Central Pacific Standard Time", "Solomon Is., New Caledonia"},
    {"Russia Time Zone 11", "Anadyr, Petropavlovsk-Kamchatsky"},
    {"New Zealand Standard Time", "Auckland, Wellington"},
    {"UTC+12", "Coordinated Universal Time+12"},
    {"Fiji Standard Time", "Fiji"},
    {"Chatham Islands Standard Time", "Chatham Islands"},
    {"UTC+13", "Coordinated Universal Time+13"},
    {"Tonga Standard Time", "Nuku'alofa"},
    {"Samoa Standard Time", "Samoa"},
    {"Line Islands Standard Time", "Kiritimati Island"},
};

// "(UTC-05:00) " or "(GMT) " at the start: sign, hours, minutes.
const QRegularExpression &head()
{
    // Built once and shared by key() and offsetOfDisplayName. Leading spaces are allowed and
    // trailing spaces are swallowed, and the offset group is optional: "(UTC-05:00) Eastern"
    // captures "-", "05" and "00", while "(GMT) " or "(utc)" captures nothing, since case is
    // ignored. Hours take one or two digits and minutes exactly two, with no range check.
    static const QRegularExpression re(QStringLiteral("^\\s*\\((?:UTC|GMT)(?:([+-])(\\d{1,2}):(\\d{2}))?\\)\\s*"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// A name as compared: no head, accents dropped, case folded, "&" as "and", single spaces.
QString key(QString name)
{
    // The pattern is anchored with ^, so only a head at the very start goes; parentheses later in
    // the name, as in "(US & Canada)", stay.
    name.remove(head());
    // Form D splits an accented letter into its base letter and a combining mark, which the loop
    // below can then drop.
    const QString decomposed = name.normalized(QString::NormalizationForm_D);
    QString out;
    // Only non-spacing marks are dropped, so "Bogotá" becomes "Bogota" while the letters
    // themselves stay.
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    // Case folding rather than lowering, so that comparisons ignore case the same way for every
    // script.
    out = out.toCaseFolded();
    // The spaces around "and" keep it a separate word; simplified() then collapses the doubled
    // spaces, so "US & Canada" and "US and Canada" both end as "us and canada".
    out.replace(u'&', QStringLiteral(" and "));
    // Also trims, so stray spaces anywhere in the caller's text do not stop a match.
    return out.simplified();
}

} // namespace

// A linear search that computes key() of each row again on every call; the first row whose key
// equals the wanted one wins. Empty when nothing matches.
QByteArray windowsIdOfDisplayName(const QString &displayName)
{
    const QString wanted = key(displayName);
    // A name that is only a head, or blank, would give an empty key; it returns empty here instead
    // of being compared against the rows.
    if (wanted.isEmpty())
        return {};
    // The const char* id converts to the returned QByteArray at the return below.
    for (const Zone &z : kZones)
        if (key(QString::fromLatin1(z.display)) == wanted)
            return z.id;
    return {};
}

// Accepts either a Windows ID or a Windows display name. "Eastern Standard Time" is found by the
// direct lookup, while "(UTC-05:00) Eastern Time (US & Canada)" misses it and is resolved through
// the table to "Eastern Standard Time" first. Empty when neither way succeeds.
QByteArray ianaId(const QString &name)
{
    // Trimming matters only for the direct lookup, which compares bytes exactly; the display-name
    // path simplifies spaces by itself.
    const QByteArray trimmed = name.trimmed().toUtf8();
    // Blank input skips the direct lookup and falls through to the display-name search, which also
    // returns empty for it.
    if (!trimmed.isEmpty()) {
        const QByteArray direct = QTimeZone::windowsIdToDefaultIanaId(trimmed);
        if (!direct.isEmpty())
            return direct;
    }
    // The untrimmed name is passed on, which is harmless because key() trims and simplifies it.
    const QByteArray id = windowsIdOfDisplayName(name);
    return id.isEmpty() ? QByteArray() : QTimeZone::windowsIdToDefaultIanaId(id);
}

// The offset in seconds east of UTC that the display name's head states, regardless of whether it
// matches any table row. std::nullopt when there is no head at all.
std::optional<int> offsetOfDisplayName(const QString &displayName)
{
    const auto m = head().match(displayName);
    if (!m.hasMatch())
        return std::nullopt;
    // A head without a sign, "(UTC)" or "(GMT)", means an offset of zero.
    if (m.captured(1).isEmpty())
        return 0;
    // Worked example: "(UTC+05:30) Chennai" gives 5 × 3600 + 30 × 60 = 19800. Hours are not
    // limited, so "(UTC+99:00)" yields 356400.
    const int seconds = m.captured(2).toInt() * 3600 + m.captured(3).toInt() * 60;
    // The sign applies to hours and minutes together: "(UTC-03:30)" gives −12600, not −10800 +
    // 1800.
    return m.captured(1) == u"-" ? -seconds : seconds;
}

} // namespace avisora::windows_zones
