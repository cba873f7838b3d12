// The due check without its windows: the due query, the reading of its rows, the wait
// to the next tick, and the one error box of the check.
//
// The main window's TimerCheckTimer asks EsperaAteAViradaDoMinuto for the wait to its
// next tick and runs ChecaLembretes, which asks Checagem::leDevidos for the reminders to open and
// creates their windows; it reports the check's failure through CaixaDeErroUnica.
//
// leDevidos reads every value of a row before the row counts as due, so no window is
// ever created for a row that cannot be read. A row that cannot be read (a Hora of
// "10:30:61.000") does not stop the rows after it: it is left out and named in the
// check's error by its Codigo and the engine's text (which names the field). A failure
// of the query itself (a missing alias or table) ends the read with that error and no
// rows. A reminder whose window is still on screen is never returned again, whether its
// mark could be written or not (a locked or full database).
#pragma once

#include "platform/core/datetime.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace avisora {

class Query;

// One due reminder, every value read.
struct LembreteDevido {
    TDateTime data = 0;  // Data, a whole day
    TDateTime hora = 0;  // Hora, a time of day
    int repeticao = 0;   // the stored code when it is a whole number 1..5, else 0
    int codigo = 0;
    QString texto;       // Lembrete as stored (its own line breaks)
};

struct ResultadoChecagem {
    QList<LembreteDevido> devidos; // in the query's order, at most the maximum asked
    QString erro;                  // empty when nothing failed; else the text to show
};

// The wait in ms from now (the program's time of day) to the next change of the minute,
// at most kEsperaMaxima: the tick aimed at the change itself, so the check runs right
// after it. Never below 1 ms; now counts whole milliseconds, so the wait never ends
// before the change. Timers run on the monotonic clock, which does not follow the
// clock when it is set, nor a machine's sleep on every system; a tick that still finds
// the old minute (early, the clock set back, a clock running slow as under a test's
// fake clock) waits again for what is left. The bound is how late a check can come
// when the clock is set forward or the machine wakes: then the next tick, at most
// kEsperaMaxima later, finds the minute changed (3 ticks a minute when nothing else
// happens).
constexpr int kEsperaMaxima = 20000;
int EsperaAteAViradaDoMinuto(const QTime &now);

class Checagem {
public:
    // The due query, in its three lines.
    static const QStringList kQueryChecaSql;
    static constexpr int kMaxJanelas = 500;

    Checagem();
    ~Checagem();
    Checagem(const Checagem &) = delete;
    Checagem &operator=(const Checagem &) = delete;

    // QueryCheca: open only while leDevidos runs.
    Query *query() const { return m_query.get(); }

    // The reminders due at dnow (a whole day) and hnow (a time of day), not marked and
    // not in naTela (Codigo of the windows on screen), at most maximo. Before the query,
    // marks that earlier closes could not clear are cleared (silently retried at the next
    // check when that fails again). Never raises.
    ResultadoChecagem leDevidos(TDateTime dnow, TDateTime hnow, const QSet<int> &naTela,
                                int maximo = kMaxJanelas);

private:
    std::unique_ptr<Query> m_query;
};

// At most one box open at a time for a source of errors that may repeat every minute.
// reporta(texto) shows texto through the given function, which waits for the user (a
// modal box, a nested message loop in which further checks run). While it waits, the
// same text shows nothing new; a different text is kept and shown once after the open
// box ends (the latest one, when several came).
class CaixaDeErroUnica {
public:
    using Mostra = std::function<void(const QString &texto)>;
    explicit CaixaDeErroUnica(Mostra mostra);
    ~CaixaDeErroUnica();

    void reporta(const QString &texto);
    bool aberta() const { return m_aberta; }

private:
    Mostra m_mostra;
    bool m_aberta = false;
    QString m_aberto;
    QString m_pendente;
    std::shared_ptr<bool> m_vivo;
};

} // namespace avisora
