// The due check's query, rows, wait and error box (see the header).
#include "shell/checagem.h"

#include "alerting/passo_lembrete.h"
#include "alerting/repeticao.h"
#include "store/engine.h"

#include <algorithm>

namespace avisora {

namespace {

QString textoDe(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

const QStringList Checagem::kQueryChecaSql = {
    QStringLiteral("select * from lembretes where"),
    QStringLiteral("((data =:dnow and hora <= :hnow) or data < :dnow) and (exibindo = false)"),
    QStringLiteral("order by data,hora"),
};

int EsperaAteAViradaDoMinuto(const QTime &now)
{
    const int intoMinute = now.second() * 1000 + now.msec();
    return std::clamp(60000 - intoMinute, 1, kEsperaMaxima);
}

Checagem::Checagem() : m_query(std::make_unique<Query>())
{
    m_query->setObjectName(QStringLiteral("QueryCheca"));
    m_query->setSql(kQueryChecaSql);
}

Checagem::~Checagem() = default;

ResultadoChecagem Checagem::leDevidos(TDateTime dnow, TDateTime hnow, const QSet<int> &naTela, int maximo)
{
    ResultadoChecagem resultado;
    // A database file restored or replaced since the last check is opened afresh.
    Database::reopenIfReplaced();
    try {
        LimpaMarcasPendentes(naTela);
    } catch (const std::exception &) {
        // Reported when the close failed; tried again at the next check.
    }

    Query &q = *m_query;
    ClosedOnExit fecha(q); // the query is open only while the read runs, also when it fails midway
    QStringList ilegiveis;
    try {
        q.setParam(QStringLiteral("dnow"), Query::ParamType::Date, dnow);
        q.setParam(QStringLiteral("hnow"), Query::ParamType::Time, hnow);
        q.prepare();
        q.open();
        for (q.first(); !q.eof() && resultado.devidos.size() < maximo; q.next()) {
            const qlonglong codigo = q.asInteger(QStringLiteral("Codigo"));
            if (naTela.contains(int(codigo)))
                continue;
            try {
                LembreteDevido r;
                r.codigo = int(codigo);
                r.data = q.asDateTime(QStringLiteral("Data"));
                r.hora = q.asDateTime(QStringLiteral("Hora"));
                // Only a whole number is a code (a stored 2.7 is none).
                const QVariant repeticao = q.value(QStringLiteral("Repeticao"));
                r.repeticao = repeticao.typeId() == QMetaType::LongLong ? CodigoArmazenado(repeticao.toLongLong()) : 0;
                r.texto = q.asString(QStringLiteral("Lembrete"));
                resultado.devidos.append(r);
            } catch (const std::exception &error) {
                ilegiveis << QStringLiteral("O lembrete de código %1 não pôde ser lido: %2")
                                 .arg(codigo)
                                 .arg(textoDe(error));
            }
        }
    } catch (const std::exception &error) {
        resultado.devidos.clear();
        resultado.erro = textoDe(error);
        return resultado;
    }
    resultado.erro = ilegiveis.join(QLatin1Char('\n'));
    return resultado;
}

CaixaDeErroUnica::CaixaDeErroUnica(Mostra mostra)
    : m_mostra(std::move(mostra)), m_vivo(std::make_shared<bool>(true))
{
}

CaixaDeErroUnica::~CaixaDeErroUnica()
{
    *m_vivo = false;
}

void CaixaDeErroUnica::reporta(const QString &texto)
{
    if (texto.isEmpty())
        return;
    if (m_aberta) {
        if (texto != m_aberto)
            m_pendente = texto;
        return;
    }
    const std::shared_ptr<bool> vivo = m_vivo;
    QString proximo = texto;
    while (!proximo.isEmpty()) {
        m_aberta = true;
        m_aberto = proximo;
        m_pendente.clear();
        m_mostra(proximo); // waits for the user; checks run meanwhile
        if (!*vivo)
            return;
        m_aberta = false;
        proximo = m_pendente;
        m_pendente.clear();
    }
    m_aberto.clear();
}

} // namespace avisora
