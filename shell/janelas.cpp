// The windows made when first asked for.
#include "shell/janelas.h"

#include "editing/avisora_busca.h"
#include "editing/avisora_edita.h"
#include "editing/avisora_inclui.h"
#include "settings/avisora_config.h"
#include "shell/avisora_creditos.h"
#include "sync_window/avisora_sincronizacao.h"

#include <utility>

namespace avisora {

JanelasSobDemanda::JanelasSobDemanda() = default;

// Popping from the back destroys the windows in the reverse order of their making, so the newest
// goes first. Because edita() makes the edit window before busca() makes the search window, the
// search window goes before the edit window.
JanelasSobDemanda::~JanelasSobDemanda()
{
    while (!m_feitas.empty())
        m_feitas.pop_back();
}

// Makes a T only while the member pointer is null. m_feitas owns the window and the member keeps a
// non-owning pointer to it. Once the window exists, args are ignored.
template <typename T, typename... Args> T *JanelasSobDemanda::faz(T *&janela, Args &&...args)
{
    if (!janela) {
        auto feita = std::make_unique<T>(std::forward<Args>(args)...);
        janela = feita.get();
        m_feitas.push_back(std::move(feita));
    }
    return janela;
}

TformConfig *JanelasSobDemanda::config()
{
    // The settings were loaded at start: the window shows them as they are now.
    if (!m_config) {
        faz(m_config, nullptr, TformConfig::Carga::JaFeita);
        // This callback is set only when the window is first made. It makes the sync window on its
        // first use.
        m_config->setAbreSincronizacao([this] { sincronizacao()->showModal(); });
    }
    return m_config;
}

TformEditLembretes *JanelasSobDemanda::edita()
{
    if (!m_edita) {
        faz(m_edita);
        // busca() returns the search window if it already exists, so the edit window and busca()
        // share one instance.
        m_edita->setSearchWindow(busca());
    }
    return m_edita;
}

TformIncluiLembretes *JanelasSobDemanda::inclui() { return faz(m_inclui); }
TformProcuraLembretes *JanelasSobDemanda::busca() { return faz(m_busca); }
TformCreditos *JanelasSobDemanda::creditos() { return faz(m_creditos); }
// m_sincronia is read only when the window is first made, so setSincronia must come before this.
TformSincronizacao *JanelasSobDemanda::sincronizacao() { return faz(m_sincronizacao, m_sincronia, nullptr); }

} // namespace avisora
