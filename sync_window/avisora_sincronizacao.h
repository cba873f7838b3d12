// The window "Sincronização": the calendar server the reminders are synced with.
//
//   "Servidor", "Usuário", "Senha"   the account; the password goes to the system's
//                                   secret store (never into the settings), or serves
//                                   this run alone when there is none
//   "Procurar calendários"          lists the server's calendars that take events
//   "Criar calendário Avisora"      makes one named "Avisora" in the calendar home
//   "Calendário"                    the chosen one
//   "Sincronizar a cada N minutos"  "Intervalo" (default 5 minutes; a stored value of
//                                   seconds that the field does not show in whole
//                                   minutes is kept while the field is not changed)
//   "Certificado"                   the fingerprint of a certificate that does not
//                                   verify, and "Aceitar este certificado"
//   the status line                 the resident program's (sync_resident/resident_sync.h),
//                                   or the answer to the last button
//   "Sincronizar agora"             stores the settings and syncs at once
//   "Parar de sincronizar"          forgets the server and the sync's state; the
//                                   reminders stay as they are
//   "&OK" stores and closes, "Cancelar" closes.
// The server's answers come asynchronously: the buttons that wait for one are
// disabled meanwhile, and the window is never blocked.
#pragma once

#include "platform/application.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace avisora {

class GradBtn;

namespace sync {
class ResidentSync;
struct DiscoveryResult;
struct SyncSettings;
} // namespace sync

class TformSincronizacao : public Form {
    Q_OBJECT
public:
    TformSincronizacao(sync::ResidentSync *sincronia, QWidget *owner = nullptr);
    ~TformSincronizacao() override;

    QLabel *labelServidor, *labelUsuario, *labelSenha, *labelCalendario, *labelIntervalo, *labelMinutos,
        *labelCertificado, *labelImpressao, *labelStatus;
    QLineEdit *editServidor, *editUsuario, *editSenha;
    QComboBox *comboCalendario;
    QSpinBox *spinIntervalo;
    QCheckBox *checkAceitar;
    GradBtn *buttonProcurar, *buttonCriar, *buttonSincronizar, *buttonParar, *buttonOk, *buttonCancelar;

    void buttonProcurarClick();
    void buttonCriarClick();
    void buttonSincronizarClick();
    void buttonPararClick();
    void buttonOkClick();
    void buttonCancelarClick();

    // The fingerprint as shown: groups of four hex digits.
    static QString impressaoLegivel(const QByteArray &sha256Hex);

protected:
    void FormShow() override;

private:
    sync::SyncSettings settingsFromFields() const;
    // Stores the fields (and a password typed); false, with the status saying why,
    // when they cannot be stored.
    bool grava();
    void mostraStatus(const QString &texto);
    void mostraCertificado(const QByteArray &fingerprint);
    void calendarios(const sync::DiscoveryResult &result);
    void espera(bool esperando);

    sync::ResidentSync *m_sincronia;
    QString m_home;
    int m_intervaloLido = 0;     // seconds, as stored
    int m_minutosMostrados = 0;  // what the field showed of it
    QByteArray m_recusado;       // the fingerprint the server showed last
};

} // namespace avisora
