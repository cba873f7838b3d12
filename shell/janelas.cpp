// The windows made when first asked for.
#include "shell/janelas.h"

#include "editing/avisora_busca.h"
#include "editing/avisora_edita.h"
#include "editing/avisora_inclui.h"
#include "settings/avisora_config.h"
#include "shell/avisora_creditos.h"

namespace avisora {

JanelasSobDemanda::JanelasSobDemanda() = default;

JanelasSobDemanda::~JanelasSobDemanda()
{
    while (!m_feitas.empty())
        m_feitas.pop_back();
}

template <typename T> T *JanelasSobDemanda::faz(T *&janela)
{
    if (!janela) {
        auto feita = std::make_unique<T>();
        janela = feita.get();
        m_feitas.push_back(std::move(feita));
    }
    return janela;
}

TformConfig *JanelasSobDemanda::config()
{
    if (!m_config) {
        // The settings were loaded at start: the window shows them as they are now.
        auto feita = std::make_unique<TformConfig>(nullptr, TformConfig::Carga::JaFeita);
        m_config = feita.get();
        m_feitas.push_back(std::move(feita));
    }
    return m_config;
}

TformEditLembretes *JanelasSobDemanda::edita()
{
    if (!m_edita) {
        faz(m_edita);
        m_edita->setSearchWindow(busca());
    }
    return m_edita;
}

TformIncluiLembretes *JanelasSobDemanda::inclui() { return faz(m_inclui); }
TformProcuraLembretes *JanelasSobDemanda::busca() { return faz(m_busca); }
TformCreditos *JanelasSobDemanda::creditos() { return faz(m_creditos); }

} // namespace avisora
