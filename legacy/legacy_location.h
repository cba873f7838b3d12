// Where the 1.x data may be on this machine: below the program-files folders it was
// installed under (the registry's, Windows' own, a Wine prefix's), or at its fixed place
// on drive C; and every path matched without regard to case, as Windows matches names.
// The converter window searches with it and the 1.x reader opens what it finds.
#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

namespace avisora::legacy {

// The Wine prefix: $WINEPREFIX, else ~/.wine (not used on Windows).
QString winePrefix();

// A Windows path as a path of this system: itself on Windows; elsewhere a path with a
// drive letter lies in the Wine prefix's drive (c: drive_c, other letters dosdevices/x:),
// with "/" separators. A path without a drive letter is kept.
QString localPath(const QString &windowsPath);

// The entry of folder equal to name without regard to case, the first in name order;
// empty when there is none.
QString entryNoCase(const QDir &folder, const QString &name,
                    QDir::Filters filters = QDir::AllEntries | QDir::Hidden | QDir::System);

// The existing file that path names, each missing component matched without regard to
// case (an exact name first); empty when there is none. On Windows names never differ
// by case alone, so there the file exists or not.
QString findFileNoCase(const QString &path);

// The program-files folders where 1.x may have put its data, the registry's first.
QStringList programFilesFolders();

// folder + \Zimbrel\Lembrete\Dados\Reminder.dat, with this system's separator.
QString dataFileBelow(QString folder);

// c:\Zimbrel\Lembrete\Dados\Reminder.dat as a path of this system.
QString fixedDataFile();

} // namespace avisora::legacy
