// A 1.x data folder made for a test or a benchmark: "Reminder.dat" and n.LBT texts.
//
// Record n falls on 2 January 2030 08:00 plus 7 n minutes, and its text is two
// Windows-1252 lines naming n ("Lembrete 1.x número n", "conta de luz, água e gás"),
// so every stored row can be traced back to its record and checked field by field.
#pragma once

#include "platform/core/datetime.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <cstring>
#include <stdexcept>

namespace avisora::test {

inline QDateTime dataHora1x(int n)
{
    return QDateTime(QDate(2030, 1, 2), QTime(8, 0)).addSecs(qint64(n) * 7 * 60);
}

// The text of record n as the tables hold it (lines ending in CR LF).
inline QString texto1x(int n)
{
    return QStringLiteral("Lembrete 1.x número %1\r\nconta de luz, água e gás").arg(n);
}

// Writes Reminder.dat with `records` records and their texts into folder (made when
// missing); returns the path of Reminder.dat. Raises std::runtime_error on a failed write.
inline QString escreveDados1x(const QString &folder, int records)
{
    QDir().mkpath(folder);
    auto grava = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            throw std::runtime_error(("cannot write " + path).toStdString());
    };
    QByteArray dat;
    dat.reserve(records * 22);
    for (int n = 0; n < records; ++n) {
        // 1.x day count: 30 December 1899 is day 693594; bytes 0-11 and 20-21 are not read.
        const double valor = FromQDateTime(dataHora1x(n)) + 693594.0;
        char registro[22];
        std::memset(registro, 0x5A, sizeof registro);
        qToLittleEndian(valor, registro + 12);
        dat.append(registro, sizeof registro);
        QByteArray texto = texto1x(n).toLatin1(); // the texts use only Latin-1 letters
        grava(folder + QStringLiteral("/%1.LBT").arg(n), texto);
    }
    const QString path = folder + QStringLiteral("/Reminder.dat");
    grava(path, dat);
    return path;
}

} // namespace avisora::test
