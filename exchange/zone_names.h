// Time-zone names as calendars write them: IANA names ("America/Sao_Paulo").
//
// Windows names its zones otherwise ("E. South America Standard Time"), and so does a
// QTimeZone made from what Windows or Wine reports, and Outlook's TZIDs. One table
// maps them: Qt's own (CLDR's windowsZones), with the default zone of each name.
#pragma once

#include <QByteArray>

namespace avisora::ical {

// The IANA zone of a Windows zone name (as CLDR spells it); any other name (IANA,
// UTC, one neither table knows) as it is.
QByteArray ianaZoneId(const QByteArray &id);

} // namespace avisora::ical
