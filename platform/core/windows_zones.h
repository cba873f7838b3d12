// Windows time zones: their IDs ("Eastern Standard Time") and the display names that
// Windows shows and Outlook writes as a TZID ("(UTC-05:00) Eastern Time (US & Canada)").
//
// The table pairs each Windows zone ID with its display name as the Unicode CLDR's
// Windows-zone table lists them; the ID goes to an IANA zone through Qt's own copy of
// that table (QTimeZone::windowsIdToDefaultIanaId). A display name is matched without
// its "(UTC±hh:mm)" or "(GMT±hh:mm)" head, without regard to case or accents, and with
// "&" and "and" alike, so "(GMT-05:00) Eastern Time (US and Canada)" of older Windows
// and "(UTC-03:00) Brasília" of a Portuguese one are found too.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace avisora::windows_zones {

// The IANA zone of a Windows zone ID or display name; empty when neither is known.
QByteArray ianaId(const QString &name);

// The Windows zone ID of a display name; empty when it is none of the table's.
QByteArray windowsIdOfDisplayName(const QString &displayName);

// The offset from UTC in seconds that a display name's head gives ("(UTC-05:00)" is
// -18000, "(UTC)" and "(GMT)" 0); none when the name has no such head.
std::optional<int> offsetOfDisplayName(const QString &displayName);

} // namespace avisora::windows_zones
