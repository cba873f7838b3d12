// The reminder window's steps on its stored row (see the header).
#include "alerting/passo_lembrete.h"

#include "alerting/repeticao.h"
#include "platform/core/datetime.h"
#include "reminders/recurrence.h"
#include "store/engine.h"

#include <QSet>

namespace avisora {

namespace {

QVariantList chaveDe(const ChaveLembrete &chave)
{
    return {QVariant(chave.data), QVariant(chave.hora), QVariant(chave.codigo)};
}

bool ehRepeticao(int codigo)
{
    return codigo >= Diaria && codigo <= Personalizada;
}

void transfere(Table &cursor, ChaveLembrete &chave, const Transferencia &t)
{
    chave.data = t.data;
    chave.hora = t.hora;
    // The drop-down has no item for a reminder's own rule: none chosen keeps it.
    const bool mantemRegra = t.repeticao == 0 && cursor.asInteger(QStringLiteral("Repeticao")) == Personalizada;
    cursor.edit();
    cursor.setAsDateTime(QStringLiteral("Data"), t.data);
    cursor.setAsDateTime(QStringLiteral("Hora"), t.hora);
    if (!mantemRegra)
        cursor.setAsInteger(QStringLiteral("Repeticao"), t.repeticao);
    if (t.repeticao == Personalizada && t.regra) {
        cursor.setAsString(QStringLiteral("Rule"), *t.regra);
        cursor.setValue(QStringLiteral("Anchor"), QVariant()); // the new Data and Hora start the rule
    }
    cursor.setAsString(QStringLiteral("Lembrete"), t.texto);
    cursor.post();
}

void excluiOuAvanca(Table &cursor, ChaveLembrete &chave, const Exclusao &e)
{
    if (e.item == SemRepeticao) {
        cursor.remove();
        return;
    }
    const bool peloArmazenado = ehRepeticao(e.armazenado);
    const int passo = peloArmazenado ? e.armazenado : e.item;
    if (!ehRepeticao(passo))
        return; // no repetition either way: nothing to write
    // By the item: its rule is the one chosen with it, not yet stored.
    const QString regra = peloArmazenado ? cursor.asString(QStringLiteral("Rule")) : e.regra;
    if (!peloArmazenado && passo == Personalizada && regra.trimmed().isEmpty())
        return;
    // The rule's next occurrence after the stored one, from its anchor (so a monthly
    // reminder of the 31st comes back to the 31st); none left: deleted.
    const QDateTime gravado(ToQDate(chave.data), ToQTime(chave.hora));
    const RepetitionStep step = stepRepetition(passo, regra, peloArmazenado ? cursor.asString(QStringLiteral("Anchor")) : QString(), gravado);
    if (step.remove) {
        cursor.remove();
        return;
    }
    chave.data = FromQDate(step.next.date());
    chave.hora = FromQTime(step.next.time());
    cursor.edit();
    cursor.setAsDateTime(QStringLiteral("Data"), chave.data);
    cursor.setAsDateTime(QStringLiteral("Hora"), chave.hora);
    cursor.setAsString(QStringLiteral("Anchor"), step.anchor);
    cursor.post();
}

QSet<int> &pendentes()
{
    static QSet<int> codigos;
    return codigos;
}

// Clears the mark of the row with Codigo codigo, whatever its date and time.
void limpaPorCodigo(int codigo)
{
    Table porCodigo(QStringLiteral("lembretes.db")); // primary index: Codigo
    ClosedOnExit fecha(porCodigo);
    porCodigo.open();
    if (porCodigo.findKey({QVariant(codigo)}) && porCodigo.asBoolean(QStringLiteral("Exibindo"))) {
        porCodigo.edit();
        porCodigo.setAsBoolean(QStringLiteral("Exibindo"), false);
        porCodigo.post();
    }
}

} // namespace

bool AplicaPasso(Table &cursor, ChaveLembrete &chave, const PassoLembrete &passo)
{
    const ChaveLembrete antes = chave;
    const ControlsDisabled quietos(cursor); // outlives fecha: see the header
    ClosedOnExit fecha(cursor);
    try {
        cursor.open();
        if (!cursor.findKey(chaveDe(chave)))
            return false;
        if (const auto *t = std::get_if<Transferencia>(&passo))
            transfere(cursor, chave, *t);
        else
            excluiOuAvanca(cursor, chave, std::get<Exclusao>(passo));
        return true;
    } catch (...) {
        chave = antes; // the window keeps the key of the row as it still is
        throw;
    }
}

void MarcaExibindo(Table &cursor, const ChaveLembrete &chave, bool exibindo)
{
    try {
        bool achou = false;
        {
            const ControlsDisabled quietos(cursor); // outlives fecha: see the header
            ClosedOnExit fecha(cursor);
            cursor.open();
            achou = cursor.findKey(chaveDe(chave));
            if (achou) {
                cursor.edit();
                cursor.setAsBoolean(QStringLiteral("Exibindo"), exibindo);
                cursor.post();
            }
        }
        if (!achou && !exibindo)
            limpaPorCodigo(chave.codigo);
        if (!exibindo)
            pendentes().remove(chave.codigo);
    } catch (...) {
        if (!exibindo)
            pendentes().insert(chave.codigo);
        throw;
    }
}

QString RegraArmazenada(Table &cursor, const ChaveLembrete &chave)
{
    const ControlsDisabled quietos(cursor); // outlives fecha: see the header
    ClosedOnExit fecha(cursor);
    cursor.open();
    return cursor.findKey(chaveDe(chave)) ? cursor.asString(QStringLiteral("Rule")) : QString();
}

void LimpaMarcasPendentes(const QSet<int> &naTela)
{
    const QSet<int> codigos = pendentes();
    std::exception_ptr primeiro;
    for (int codigo : codigos) {
        if (naTela.contains(codigo)) {
            pendentes().remove(codigo);
            continue;
        }
        try {
            limpaPorCodigo(codigo);
            pendentes().remove(codigo);
        } catch (...) {
            if (!primeiro)
                primeiro = std::current_exception();
        }
    }
    if (primeiro)
        std::rethrow_exception(primeiro);
}

bool HaMarcasPendentes()
{
    return !pendentes().isEmpty();
}

} // namespace avisora
