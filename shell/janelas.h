// The program's windows other than the main one and the reminder windows, each made
// the first time it is asked for: a program that only waits in the tray holds none of
// them. Once made, a window lives for the rest of the run (closing one hides it, and
// showing it again resets only what its show handler resets).
//
// What making them at start did that the user could see is done at start still: the
// settings are loaded, and a missing sound folder is reported, by
// TformConfig::LeNaPartida before the data module is made. The edit window is made
// with the search window it shows, in that order.
#pragma once

#include <memory>
#include <vector>

namespace avisora {

class Form;
class TformConfig;
class TformCreditos;
class TformEditLembretes;
class TformIncluiLembretes;
class TformProcuraLembretes;
class TformSincronizacao;

namespace sync {
class ResidentSync;
}

class JanelasSobDemanda {
public:
    JanelasSobDemanda();
    // The windows made, newest first, without their close handling.
    ~JanelasSobDemanda();
    JanelasSobDemanda(const JanelasSobDemanda &) = delete;
    JanelasSobDemanda &operator=(const JanelasSobDemanda &) = delete;

    TformConfig *config();
    TformEditLembretes *edita();
    TformIncluiLembretes *inclui();
    TformProcuraLembretes *busca();
    TformCreditos *creditos();
    // "Sincronização", over the resident program's syncs (set before it is asked for);
    // the settings window opens it too.
    void setSincronia(sync::ResidentSync *sincronia) { m_sincronia = sincronia; }
    TformSincronizacao *sincronizacao();

    // How many have been made so far.
    int feitas() const { return int(m_feitas.size()); }

private:
    // janela, made with args the first time.
    template <typename T, typename... Args> T *faz(T *&janela, Args &&...args);

    TformConfig *m_config = nullptr;
    TformEditLembretes *m_edita = nullptr;
    TformIncluiLembretes *m_inclui = nullptr;
    TformProcuraLembretes *m_busca = nullptr;
    TformCreditos *m_creditos = nullptr;
    TformSincronizacao *m_sincronizacao = nullptr;
    sync::ResidentSync *m_sincronia = nullptr;
    std::vector<std::unique_ptr<Form>> m_feitas; // in the order they were made
};

} // namespace avisora
