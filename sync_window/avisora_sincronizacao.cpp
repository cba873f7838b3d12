// The window "Sincronização".
#include "sync_window/avisora_sincronizacao.h"

#include "platform/artwork.h"
#include "platform/geometry.h"
#include "platform/grad_btn.h"
#include "platform/message_box.h"
#include "sync_resident/resident_sync.h"
#include "sync_resident/sync_module.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>

namespace avisora {

namespace {

constexpr int kClientWidth = 420;
constexpr int kClientHeight = 318;

// Shown by buttonPararClick before anything is forgotten.
const QString kTextoParar = QStringLiteral(
    "Parar de sincronizar com este servidor? Os lembretes ficam como estão neste computador e no servidor.");

// A translucent background lets the notebook page drawn by setBackground show behind the text.
QLabel *rotulo(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

GradBtn *botao(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new GradBtn(caption, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

// The window also works with no ResidentSync: it edits the settings, and only status updates and
// the start of syncing depend on m_sincronia.
TformSincronizacao::TformSincronizacao(sync::ResidentSync *sincronia, QWidget *owner)
    : Form(owner), m_sincronia(sincronia)
{
    setObjectName(QStringLiteral("formSincronizacao"));
    setWindowTitle(QStringLiteral("Sincronização"));
    setClientSize(kClientWidth, kClientHeight);
    setBackground(Artwork::notebookPage(QSize(kClientWidth, kClientHeight)));

    labelServidor = rotulo(this, "labelServidor", QStringLiteral("Servidor:"));
    editServidor = new QLineEdit(this);
    editServidor->setObjectName(QStringLiteral("editServidor"));
    editServidor->setPlaceholderText(QStringLiteral("https://calendario.exemplo.com.br/"));
    labelUsuario = rotulo(this, "labelUsuario", QStringLiteral("Usuário:"));
    editUsuario = new QLineEdit(this);
    editUsuario->setObjectName(QStringLiteral("editUsuario"));
    labelSenha = rotulo(this, "labelSenha", QStringLiteral("Senha:"));
    editSenha = new QLineEdit(this);
    editSenha->setObjectName(QStringLiteral("editSenha"));
    editSenha->setEchoMode(QLineEdit::Password);
    buttonProcurar = botao(this, "buttonProcurar", QStringLiteral("Procurar calendários"));
    buttonCriar = botao(this, "buttonCriar", QStringLiteral("Criar calendário Avisora"));
    labelCalendario = rotulo(this, "labelCalendario", QStringLiteral("Calendário:"));
    comboCalendario = new QComboBox(this);
    comboCalendario->setObjectName(QStringLiteral("comboCalendario"));
    labelIntervalo = rotulo(this, "labelIntervalo", QStringLiteral("Sincronizar a cada"));
    spinIntervalo = new QSpinBox(this);
    spinIntervalo->setObjectName(QStringLiteral("spinIntervalo"));
    // In minutes, up to one day; the stored value is in seconds.
    spinIntervalo->setRange(1, 1440);
    labelMinutos = rotulo(this, "labelMinutos", QStringLiteral("minutos"));
    labelCertificado = rotulo(this, "labelCertificado", QStringLiteral("Certificado:"));
    labelImpressao = rotulo(this, "labelImpressao", {});
    // Selectable so the fingerprint can be copied and compared with the server's.
    labelImpressao->setWordWrap(true);
    labelImpressao->setTextInteractionFlags(Qt::TextSelectableByMouse);
    checkAceitar = new QCheckBox(QStringLiteral("Aceitar este certificado"), this);
    checkAceitar->setObjectName(QStringLiteral("checkAceitar"));
    labelStatus = rotulo(this, "labelStatus", {});
    labelStatus->setWordWrap(true);
    buttonSincronizar = botao(this, "buttonSincronizar", QStringLiteral("Sincronizar agora"));
    buttonParar = botao(this, "buttonParar", QStringLiteral("Parar de sincronizar"));
    buttonOk = botao(this, "buttonOk", QStringLiteral("&OK"));
    buttonCancelar = botao(this, "buttonCancelar", QStringLiteral("Cancelar"));

    applyPlaces({
        // control           left  top  width height
        {labelServidor,        16,  19,    0,    0},
        {editServidor,        110,  16,  294,   21},
        {labelUsuario,         16,  47,    0,    0},
        {editUsuario,         110,  44,  150,   21},
        {labelSenha,           16,  75,    0,    0},
        {editSenha,           110,  72,  150,   21},
        {buttonProcurar,      110, 102,  144,   25},
        {buttonCriar,         260, 102,  144,   25},
        {labelCalendario,      16, 137,    0,    0},
        {comboCalendario,     110, 134,  294,   21},
        {labelIntervalo,       16, 165,    0,    0},
        {spinIntervalo,       140, 162,   60,   21},
        {labelMinutos,        206, 165,    0,    0},
        {labelCertificado,     16, 193,    0,    0},
        {labelImpressao,      110, 193,  294,   30},
        {checkAceitar,        110, 224,  294,   18},
        {labelStatus,          16, 248,  388,   32},
        {buttonSincronizar,    16, 285,  112,   25},
        {buttonParar,         132, 285,  120,   25},
        {buttonOk,            262, 285,   69,   25},
        {buttonCancelar,      335, 285,   69,   25},
    });
    chainTabOrder({editServidor, editUsuario, editSenha, buttonProcurar, buttonCriar, comboCalendario, spinIntervalo,
                   checkAceitar, buttonSincronizar, buttonParar, buttonOk, buttonCancelar});

    connect(buttonProcurar, &QPushButton::clicked, this, &TformSincronizacao::buttonProcurarClick);
    connect(buttonCriar, &QPushButton::clicked, this, &TformSincronizacao::buttonCriarClick);
    connect(buttonSincronizar, &QPushButton::clicked, this, &TformSincronizacao::buttonSincronizarClick);
    connect(buttonParar, &QPushButton::clicked, this, &TformSincronizacao::buttonPararClick);
    connect(buttonOk, &QPushButton::clicked, this, &TformSincronizacao::buttonOkClick);
    connect(buttonCancelar, &QPushButton::clicked, this, &TformSincronizacao::buttonCancelarClick);
    if (m_sincronia)
        connect(m_sincronia, &sync::ResidentSync::statusChanged, this, &TformSincronizacao::mostraStatus);
}

TformSincronizacao::~TformSincronizacao() = default;

// Upper-cases the hex and splits it into groups of four: "ab12cd34ef" becomes "AB12 CD34 EF", and
// a 64-character SHA-256 gives 16 groups; empty input gives empty text.
QString TformSincronizacao::impressaoLegivel(const QByteArray &sha256Hex)
{
    QStringList grupos;
    const QString hex = QString::fromLatin1(sha256Hex).toUpper();
    for (int i = 0; i < hex.size(); i += 4)
        grupos << hex.mid(i, 4);
    return grupos.join(u' ');
}

// Fields are loaded again at every showing; the password is never shown, and the combo holds only
// the stored calendar URL, as both text and data, until a search fills in names.
void TformSincronizacao::FormShow()
{
    const sync::SyncSettings s = sync::SyncSettings::read();
    editServidor->setText(s.servidor);
    editUsuario->setText(s.usuario);
    editSenha->clear();
    comboCalendario->clear();
    if (!s.calendario.isEmpty())
        comboCalendario->addItem(s.calendario, s.calendario);
    m_intervaloLido = s.intervalo;
    // Rounded to the nearest minute and at least 1: 300 s shows 5, 90 s shows 2, 10 s shows 1.
    m_minutosMostrados = std::max(1, (s.intervalo + 30) / 60);
    spinIntervalo->setValue(m_minutosMostrados);
    // The accepted fingerprint goes into m_recusado so that saving again with the box ticked keeps
    // it.
    m_recusado = s.certificado.toLatin1();
    mostraCertificado(m_recusado);
    checkAceitar->setChecked(!s.certificado.isEmpty());
    m_home.clear();
    buttonCriar->setEnabled(false);
    espera(false);
    mostraStatus(m_sincronia ? m_sincronia->statusText() : QString());
    // The module is loaded only with a server and user set; "(guardada)" tells that a password is
    // known without showing it.
    if (s.configured() && !s.usuario.isEmpty()) {
        if (sync::SyncModule *module = sync::SyncModuleLoader::module())
            editSenha->setPlaceholderText(module->hasPassword(s.servidor, s.usuario) ? QStringLiteral("(guardada)")
                                                                                       : QString());
    }
}

// The calendar is the item's data (its URL), not its shown name, and the certificate is kept only
// while the box is ticked.
sync::SyncSettings TformSincronizacao::settingsFromFields() const
{
    sync::SyncSettings s;
    s.servidor = editServidor->text().trimmed();
    s.usuario = editUsuario->text().trimmed();
    s.calendario = comboCalendario->currentData().toString();
    s.certificado = checkAceitar->isChecked() ? QString::fromLatin1(m_recusado) : QString();
    // An untouched spin keeps the exact seconds read (90 s shown as 2 stays 90); a changed one is
    // taken in whole minutes (3 gives 180).
    s.intervalo = spinIntervalo->value() == m_minutosMostrados && m_intervaloLido > 0 ? m_intervaloLido
                                                                                      : spinIntervalo->value() * 60;
    return s;
}

bool TformSincronizacao::grava()
{
    const sync::SyncSettings s = settingsFromFields();
    // Read before writing so that the comparison below sees what was stored.
    const sync::SyncSettings antes = sync::SyncSettings::read();
    try {
        // A write failure is shown on the status line and nothing else is done: no password is
        // stored and no sync is started.
        s.write();
    } catch (const std::exception &error) {
        mostraStatus(QString::fromUtf8(error.what()));
        return false;
    }
    // The password goes to the module only when one was typed and a server is set; the field is
    // emptied afterwards, so it is never sent twice.
    if (!editSenha->text().isEmpty() && !s.servidor.isEmpty()) {
        if (sync::SyncModule *module = sync::SyncModuleLoader::module()) {
            const QString aviso = module->setPassword(s.servidor, s.usuario, editSenha->text());
            editSenha->clear();
            editSenha->setPlaceholderText(QStringLiteral("(guardada)"));
            if (!aviso.isEmpty())
                mostraStatus(aviso);
        }
    }
    // The resident sync restarts only when a setting differs or it is not active, so OK with
    // nothing changed does not interrupt a running schedule.
    if (m_sincronia && (s.servidor != antes.servidor || s.usuario != antes.usuario || s.calendario != antes.calendario
                        || s.certificado != antes.certificado || s.intervalo != antes.intervalo
                        || !m_sincronia->active()))
        m_sincronia->settingsChanged();
    // The saved values become the baseline for the next settingsFromFields, so a second save keeps
    // the same seconds.
    m_intervaloLido = s.intervalo;
    m_minutosMostrados = spinIntervalo->value();
    return true;
}

void TformSincronizacao::mostraStatus(const QString &texto)
{
    labelStatus->setText(texto);
}

// Label, fingerprint and checkbox show only when there is a fingerprint; an empty one hides all
// three.
void TformSincronizacao::mostraCertificado(const QByteArray &fingerprint)
{
    const bool ha = !fingerprint.isEmpty();
    labelCertificado->setVisible(ha);
    labelImpressao->setVisible(ha);
    checkAceitar->setVisible(ha);
    labelImpressao->setText(impressaoLegivel(fingerprint));
}

// "Criar" also needs a known home, so it stays off until a search returned one.
void TformSincronizacao::espera(bool esperando)
{
    buttonProcurar->setEnabled(!esperando);
    buttonCriar->setEnabled(!esperando && !m_home.isEmpty());
    buttonSincronizar->setEnabled(!esperando);
}

// Handles the answers of both discover and makeCalendar; on failure the combo is left as it was.
void TformSincronizacao::calendarios(const sync::DiscoveryResult &r)
{
    espera(false);
    if (r.outcome != sync::Outcome::Done) {
        // The refused fingerprint becomes the one a later save stores once the box is ticked; the
        // box is unticked so that accepting stays the user's act.
        if (r.outcome == sync::Outcome::Certificate && !r.fingerprint.isEmpty()) {
            m_recusado = r.fingerprint;
            mostraCertificado(m_recusado);
            checkAceitar->setChecked(false);
            mostraStatus(QStringLiteral("O certificado do servidor não foi verificado. Confira a impressão digital "
                                        "abaixo com a do servidor e marque \"Aceitar este certificado\"."));
        } else if (r.outcome == sync::Outcome::Refused) {
            mostraStatus(QStringLiteral("Usuário ou senha recusados"));
        } else {
            mostraStatus(r.text);
        }
        return;
    }
    // A home from an earlier answer is kept when this answer has none.
    if (!r.home.isEmpty())
        m_home = r.home;
    const QString antes = comboCalendario->currentData().toString();
    comboCalendario->clear();
    int escolhido = -1;
    for (const sync::CalendarInfo &c : r.calendars) {
        comboCalendario->addItem(c.name, c.url);
        // The calendar chosen before wins, even over an earlier "Avisora"; otherwise the first
        // named "Avisora" in any case is picked; with neither, the first item, or none when the
        // list is empty.
        if (c.url == antes || (escolhido < 0 && c.name.compare(QStringLiteral("Avisora"), Qt::CaseInsensitive) == 0))
            escolhido = comboCalendario->count() - 1;
    }
    comboCalendario->setCurrentIndex(escolhido >= 0 ? escolhido : (comboCalendario->count() ? 0 : -1));
    buttonCriar->setEnabled(!m_home.isEmpty());
    mostraStatus(r.calendars.isEmpty() ? QStringLiteral("O servidor não tem calendários de eventos: crie um.")
                                       : QStringLiteral("%1 calendário(s) encontrado(s).").arg(r.calendars.size()));
}

// Uses the fields as typed, not the stored settings, so a server can be tried before it is saved.
void TformSincronizacao::buttonProcurarClick()
{
    sync::SyncModule *module = sync::SyncModuleLoader::module();
    if (!module) {
        mostraStatus(sync::SyncModuleLoader::error());
        return;
    }
    sync::SyncSettings s = settingsFromFields();
    if (s.servidor.isEmpty()) {
        mostraStatus(QStringLiteral("Informe o endereço do servidor."));
        return;
    }
    // The typed password is handed over before discover so that the module's job can use it; an
    // empty field leaves whatever the module already knows.
    if (!editSenha->text().isEmpty()) {
        const QString aviso = module->setPassword(s.servidor, s.usuario, editSenha->text());
        editSenha->clear();
        editSenha->setPlaceholderText(QStringLiteral("(guardada)"));
        if (!aviso.isEmpty())
            mostraStatus(aviso);
    }
    espera(true);
    mostraStatus(QStringLiteral("Procurando calendários…"));
    QPointer<TformSincronizacao> self(this);
    module->discover(s, [self](const sync::DiscoveryResult &r) {
        if (self)
            self->calendarios(r);
    });
}

void TformSincronizacao::buttonCriarClick()
{
    sync::SyncModule *module = sync::SyncModuleLoader::module();
    if (!module || m_home.isEmpty())
        return;
    espera(true);
    mostraStatus(QStringLiteral("Criando o calendário Avisora…"));
    QPointer<TformSincronizacao> self(this);
    // Current fields are used, so the calendar is made with the server and user as typed.
    module->makeCalendar(settingsFromFields(), m_home, [self](const sync::DiscoveryResult &r) {
        if (!self)
            return;
        // On success the new calendar is added and selected; any other answer, Done with no
        // calendar included, goes through calendarios, which shows the failure or fills the list
        // from the answer.
        if (r.outcome == sync::Outcome::Done && !r.calendars.isEmpty()) {
            self->comboCalendario->addItem(r.calendars.first().name, r.calendars.first().url);
            self->comboCalendario->setCurrentIndex(self->comboCalendario->count() - 1);
            self->espera(false);
            self->mostraStatus(QStringLiteral("Calendário Avisora criado."));
            return;
        }
        self->calendarios(r);
    });
}

void TformSincronizacao::buttonSincronizarClick()
{
    // No sync without a calendar URL; the settings are saved first so the sync runs with what the
    // window shows.
    if (comboCalendario->currentData().toString().isEmpty()) {
        mostraStatus(QStringLiteral("Escolha o calendário: \"Procurar calendários\" ou \"Criar calendário Avisora\"."));
        return;
    }
    if (grava() && m_sincronia)
        m_sincronia->syncNow();
}

void TformSincronizacao::buttonPararClick()
{
    if (!MessageBox::ask(this, kTextoParar))
        return;
    // The stored settings are used, not the fields, so the password forgotten is the one of the
    // server in use.
    sync::SyncSettings s = sync::SyncSettings::read();
    if (sync::SyncModule *module = sync::SyncModuleLoader::module()) {
        // The password is forgotten before the server is cleared below, because it is kept by
        // server and user.
        if (!s.usuario.isEmpty())
            module->forgetPassword(s.servidor, s.usuario);
        QPointer<TformSincronizacao> self(this);
        // leave runs on the module's thread; its error shows only if the window is still open.
        module->leave([self](const QString &erro) {
            if (self && !erro.isEmpty())
                self->mostraStatus(erro);
        });
    }
    // User and interval stay stored, so setting a server up again keeps them.
    s.servidor.clear();
    s.calendario.clear();
    s.certificado.clear();
    try {
        s.write();
    } catch (const std::exception &error) {
        mostraStatus(QString::fromUtf8(error.what()));
        return;
    }
    // With the server cleared, start finds it not configured and stop sets the status to Off.
    if (m_sincronia)
        m_sincronia->settingsChanged();
    editServidor->clear();
    comboCalendario->clear();
    m_recusado.clear();
    mostraCertificado({});
    mostraStatus(QStringLiteral("A sincronização parou; os lembretes ficam como estão."));
}

void TformSincronizacao::buttonOkClick()
{
    // The window stays open when saving fails, with the reason on the status line.
    if (grava())
        setModalResult(ModalResult::Ok);
}

void TformSincronizacao::buttonCancelarClick()
{
    // Nothing is saved, but a password already handed over by "Procurar calendários" stays with
    // the module.
    setModalResult(ModalResult::Cancel);
}

} // namespace avisora
