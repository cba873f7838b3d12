// libFuzzer target: arbitrary bytes as a 1.x data file and as a 1.x text file.
//
// Checks, besides the sanitizers' findings, what the format promises: the working copy
// has each complete record widened by two copies of its last byte, every complete
// record reads back with its DataHora or is invalid when its value is no date, a partial
// trailing record is invalid, and a text comes out cut at its first zero byte with nothing
// but CR LF line ends.
#include "legacy/legacy_reader.h"

#include <QBuffer>
#include <QtEndian>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace avisora::legacy;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void fuzzRecords(const QByteArray &dados)
{
    QBuffer origem;
    origem.setData(dados);
    check(origem.open(QIODevice::ReadOnly));
    QBuffer destino;
    check(destino.open(QIODevice::WriteOnly));
    QString erro;
    check(widenLegacyData(origem, destino, &erro));

    const QByteArray copia = destino.data();
    const qint64 inteiros = dados.size() / kTamanhoRegistro1x;
    const qint64 sobra = dados.size() % kTamanhoRegistro1x;
    check(copia.size() == inteiros * kTamanhoRegistroLembrete + sobra);
    for (qint64 k = 0; k < inteiros; ++k) {
        const char *de = dados.constData() + k * kTamanhoRegistro1x;
        const char *para = copia.constData() + k * kTamanhoRegistroLembrete;
        check(std::memcmp(de, para, kTamanhoRegistro1x) == 0);
        check(para[22] == de[21] && para[23] == de[21]);
    }
    check(std::memcmp(dados.constData() + inteiros * kTamanhoRegistro1x,
                      copia.constData() + inteiros * kTamanhoRegistroLembrete, size_t(sobra)) == 0);

    QBuffer leitura;
    leitura.setData(copia);
    check(leitura.open(QIODevice::ReadOnly));
    for (qint64 k = 0; k < inteiros; ++k) {
        const quint64 bits = qFromLittleEndian<quint64>(dados.constData() + k * kTamanhoRegistro1x + kPosicaoDataHora);
        double valor = 0;
        std::memcpy(&valor, &bits, sizeof valor);
        const bool data = std::isfinite(valor) && valor >= 1 && valor < 3652060;
        double dataHora = 0;
        const RecordRead lido = readRegistroLembrete(leitura, dataHora, &erro);
        if (!data) {
            check(lido == RecordRead::Invalid && !erro.isEmpty());
            return;
        }
        check(lido == RecordRead::Record);
        check(dataHora == valor - kDiaZero1x);
        check(leitura.pos() == (k + 1) * kTamanhoRegistroLembrete);
    }
    double dataHora = 0;
    check(readRegistroLembrete(leitura, dataHora, &erro) == (sobra ? RecordRead::Invalid : RecordRead::End));
}

void fuzzText(const QByteArray &bytes)
{
    const QString texto = decodeLegacyText(bytes);
    const qsizetype zero = bytes.indexOf('\0');
    const qsizetype util = zero < 0 ? bytes.size() : zero;
    check(texto.size() <= 2 * util);
    check(!texto.contains(QChar(0)));
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto.at(i) == QLatin1Char('\r'))
            check(i + 1 < texto.size() && texto.at(i + 1) == QLatin1Char('\n'));
        if (texto.at(i) == QLatin1Char('\n'))
            check(i > 0 && texto.at(i - 1) == QLatin1Char('\r'));
    }
    check(fromWindows1252(bytes).size() == bytes.size());

    // The same text the plain way: unify the line ends on LF, then make them CR LF.
    QByteArray linhas = bytes.left(util);
    linhas.replace("\r\n", "\n").replace('\r', '\n').replace("\n", "\r\n");
    check(texto == fromWindows1252(linhas));

    QBuffer arquivo;
    arquivo.setData(bytes);
    check(arquivo.open(QIODevice::ReadOnly));
    QString lido;
    check(readLegacyText(arquivo, lido));
    check(lido == texto);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    fuzzRecords(bytes);
    fuzzText(bytes);
    return 0;
}
