// 1.x data written by the tests: records, texts and the folder that holds them.
#pragma once

#include "legacy/legacy_reader.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>
#include <QtEndian>

#include <cstring>

namespace avisora::legacy::test {

// A 1.x record: 12 bytes of its own, the day count, 2 more bytes.
inline QByteArray registro1x(double diaHora, char marca)
{
    QByteArray bytes(kTamanhoRegistro1x, marca);
    quint64 bits = 0;
    std::memcpy(&bits, &diaHora, sizeof bits);
    qToLittleEndian(bits, bytes.data() + kPosicaoDataHora);
    bytes[kTamanhoRegistro1x - 1] = char(marca + 1);
    return bytes;
}

// The widened record: its last byte three times.
inline QByteArray registroLembrete(const QByteArray &registro)
{
    return registro + registro.right(1) + registro.right(1);
}

inline void grava(const QString &caminho, const QByteArray &bytes)
{
    QFile arquivo(caminho);
    QVERIFY2(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(arquivo.errorString()));
    QCOMPARE(arquivo.write(bytes), bytes.size());
}

inline QByteArray le(const QString &caminho)
{
    QFile arquivo(caminho);
    return arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray();
}

// 1 January 1999 12:00 plus one day per record.
inline double diaDoRegistro(int n)
{
    return 729755.5 + n;
}

// A folder with "Reminder.dat" of `registros` records plus `sobra` bytes, and n.LBT "texto n".
inline void montaPasta(const QString &pasta, int registros, int sobra = 0)
{
    QByteArray dados;
    for (int n = 0; n < registros; ++n) {
        dados += registro1x(diaDoRegistro(n), char('A' + n));
        grava(pasta + QStringLiteral("/%1.LBT").arg(n), QByteArray("texto ") + QByteArray::number(n));
    }
    dados += QByteArray(sobra, 'z');
    grava(pasta + "/Reminder.dat", dados);
}

} // namespace avisora::legacy::test
