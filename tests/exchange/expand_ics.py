#!/usr/bin/python3
"""Reads an .ics file with python3-icalendar and writes the first N occurrences of each
VEVENT, expanded by dateutil's rrule (RRULE with EXDATE), as local wall times
"YYYY-MM-DD HH:MM", one a line, each event's list ended by a line "--".

    expand_ics.py FILE N
"""
import re
import sys
from datetime import datetime
from zoneinfo import ZoneInfo

from dateutil.rrule import rrulestr, rruleset
from icalendar import Calendar


def wall(value, zone):
    """A date-time of the file as the wall time in the event's zone, naive."""
    if getattr(value, "tzinfo", None) is None:
        return value if isinstance(value, datetime) else datetime(value.year, value.month, value.day)
    return value.astimezone(zone).replace(tzinfo=None)


def main():
    path, count = sys.argv[1], int(sys.argv[2])
    with open(path, "rb") as f:
        cal = Calendar.from_ical(f.read())
    out = []
    for event in cal.walk("VEVENT"):
        start_prop = event["DTSTART"]
        tzid = start_prop.params.get("TZID")
        zone = ZoneInfo(tzid) if tzid else ZoneInfo("UTC")
        start = wall(start_prop.dt, zone)
        rules = rruleset()
        if "RRULE" in event:
            text = event["RRULE"].to_ical().decode()
            # UNTIL in UTC as the wall time it is in the event's zone.
            def local_until(m):
                utc = datetime.strptime(m.group(1), "%Y%m%dT%H%M%S").replace(tzinfo=ZoneInfo("UTC"))
                return "UNTIL=" + wall(utc, zone).strftime("%Y%m%dT%H%M%S")
            text = re.sub(r"UNTIL=(\d{8}T\d{6})Z", local_until, text)
            rules.rrule(rrulestr(text, dtstart=start))
        else:
            rules.rdate(start)
        exdates = event.get("EXDATE")
        if exdates is not None:
            for group in exdates if isinstance(exdates, list) else [exdates]:
                for d in group.dts:
                    rules.exdate(wall(d.dt, zone))
        for i, t in enumerate(rules):
            if i >= count:
                break
            out.append(t.strftime("%Y-%m-%d %H:%M"))
        out.append("--")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
