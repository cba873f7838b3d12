// Windows zone names to IANA names, through Qt's copy of CLDR's table.
#include "exchange/zone_names.h"

#include <QTimeZone>

namespace avisora::ical {

QByteArray ianaZoneId(const QByteArray &id)
{
    // IANA names hold a '/' (UTC and a few old names aside); Windows names never do.
    if (id.contains('/') || id == "UTC")
        return id;
    const QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(id);
    return iana.isEmpty() ? id : iana;
}

} // namespace avisora::ical
