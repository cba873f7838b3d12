// The settings store and the holiday lookup.
#include "settings/avisora_configdados.h"

#include "platform/core/datetime.h"
#include "platform/core/palette.h"
#include "platform/core/registry.h"
#include "store/avisora_dados.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>

#include <array>

namespace avisora {

QString SomLembrete;
int IdxTexto = 0;
int IdxFundo = 0;
QColor CorTexto(0, 0, 0);
QColor CorFundo(0, 0, 0);
std::function<void(int texto, int fundo)> MostraCoresNaGrade;

namespace {

const QString kChavePrincipal = QStringLiteral("\\SOFTWARE\\Avisora 2.0");
const QString kChaveCores = QStringLiteral("\\SOFTWARE\\Avisora 2.0\\Cores");
const QString kValorSom = QStringLiteral("Som");
const QString kValorIdxTexto = QStringLiteral("IdxTexto");
const QString kValorIdxFundo = QStringLiteral("IdxFundo");

constexpr int kIdxTextoPadrao = 0;  // black
constexpr int kIdxFundoPadrao = 11; // yellow

// HKEY_LOCAL_MACHINE cannot be written by an ordinary user on Windows, so in the
// Windows registry the same keys live under HKEY_CURRENT_USER; the registry file
// keeps the machine root on every system.
Registry::Root Raiz()
{
    return Registry::usesFile() ? Registry::Root::LocalMachine : Registry::Root::CurrentUser;
}

QString g_pastaDefinida;

// A stored index outside the palette would have no colour and would push the grid
// out of range; it reads as a failed read, falling back to that value's default.
int LeIndice(const Registry &reg, const QString &nome, int padrao)
{
    try {
        const int valor = reg.readInteger(nome);
        return isPaletteIndex(valor) ? valor : padrao;
    } catch (const std::exception &) {
        return padrao;
    }
}

} // namespace

QColor CorDaPaleta(int index)
{
    if (!isPaletteIndex(index))
        return QColor(0, 0, 0);
    const PaletteColor &c = kPalette[std::size_t(index)];
    return QColor(c.r, c.g, c.b);
}

QString PastaPrograma()
{
    QString pasta = g_pastaDefinida.isEmpty()
                        ? QDir::toNativeSeparators(QCoreApplication::applicationDirPath())
                        : g_pastaDefinida;
    if (!pasta.endsWith(QDir::separator()))
        pasta += QDir::separator();
    return pasta;
}

void DefinePastaPrograma(const QString &folder)
{
    g_pastaDefinida = QDir::toNativeSeparators(folder);
}

QString SomPadrao()
{
    return PastaPrograma() + QStringLiteral("sons") + QDir::separator() + QStringLiteral("Musica 1.wav");
}

void LeConfiguracoes()
{
    bool gravarPadroes = false;
    try {
        Registry reg(Raiz());
        if (reg.openKey(kChavePrincipal, false)) {
            try {
                SomLembrete = reg.readString(kValorSom); // absent: "" (no sound)
            } catch (const std::exception &) {
                SomLembrete = SomPadrao();               // another type
            }
            reg.closeKey();
            if (reg.openKey(kChaveCores, false)) {
                IdxTexto = LeIndice(reg, kValorIdxTexto, kIdxTextoPadrao);
                IdxFundo = LeIndice(reg, kValorIdxFundo, kIdxFundoPadrao);
                reg.closeKey();
            } else {
                // Set before writing, so that a refused write leaves them in force.
                reg.openKey(kChaveCores, true);
                IdxTexto = kIdxTextoPadrao;
                IdxFundo = kIdxFundoPadrao;
                reg.writeInteger(kValorIdxTexto, IdxTexto);
                reg.writeInteger(kValorIdxFundo, IdxFundo);
                reg.closeKey();
            }
        } else {
            SomLembrete = SomPadrao();
            IdxTexto = kIdxTextoPadrao;
            IdxFundo = kIdxFundoPadrao;
            gravarPadroes = true;
        }
    } catch (...) {
        // The store never reports: what was read so far stays.
    }
    if (gravarPadroes)
        GravaConfiguracoes();

    // The grid copies its indices back into IdxTexto/IdxFundo on each change; after
    // both calls they hold the loaded values again.
    const int texto = IdxTexto;
    const int fundo = IdxFundo;
    if (MostraCoresNaGrade)
        MostraCoresNaGrade(texto, fundo);
    IdxTexto = texto;
    IdxFundo = fundo;

    CorTexto = CorDaPaleta(IdxTexto);
    CorFundo = CorDaPaleta(IdxFundo);
}

void GravaConfiguracoes()
{
    try {
        Registry reg(Raiz());
        reg.openKey(kChavePrincipal, true);
        reg.writeString(kValorSom, SomLembrete);
        reg.closeKey();
        reg.openKey(kChaveCores, true);
        reg.writeInteger(kValorIdxTexto, IdxTexto);
        reg.writeInteger(kValorIdxFundo, IdxFundo);
        reg.closeKey();
    } catch (...) {
        // The first failure ends the writing, silently.
    }
}

FeriadoDoDia ConsultaFeriado(const QString &dateText)
{
    if (!DataModule1)
        throw EngineError(QStringLiteral("O módulo de dados não foi criado."));
    Table *tabela = DataModule1->tableFeriados;
    const ClosedOnExit fecha(*tabela); // also when the date text or the lookup raises
    tabela->open();

    const TDateTime dia = StrToDate(dateText);
    FeriadoDoDia resultado;
    if (tabela->findKey({QVariant(dia)})) {
        resultado.encontrado = true;
        resultado.feriado = tabela->asBoolean(QStringLiteral("Feriado"));
        resultado.texto = QStringLiteral("Neste dia comemora-se:");
        const QStringList eventos = tabela->asString(QStringLiteral("Evento")).split(QLatin1Char('#'));
        for (const QString &evento : eventos)
            resultado.texto += QLatin1Char('\n') + evento;
    }
    return resultado;
}

void MostraFeriado(const QString &dateText, QLabel *label)
{
    const FeriadoDoDia dia = ConsultaFeriado(dateText);
    if (!dia.encontrado) {
        label->hide();
        return;
    }
    QPalette paleta = label->palette();
    paleta.setColor(QPalette::WindowText, dia.feriado ? QColor(255, 0, 0) : QColor(0, 0, 0));
    label->setPalette(paleta);
    label->setText(dia.texto);
    label->show();
}

} // namespace avisora
