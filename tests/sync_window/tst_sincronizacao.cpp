// The window "Sincronização": every control with its text, "Procurar calendários" and
// "Criar calendário Avisora" against a real radicale, "&OK" storing the settings (the
// password in none of our files), "Sincronizar agora" and its status line, a refused
// password, a certificate that does not verify shown and accepted, "Parar de
// sincronizar" keeping the reminders.
#include "platform/grad_btn.h"
#include "platform/message_box.h"
#include "sync_resident/resident_sync.h"
#include "sync_window/avisora_sincronizacao.h"
#include "tests/support/core/test_alias.h"
#include "tests/support/test_main.h"
#include "tests/sync/server/caldav_server.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

using namespace avisora;
using avisora::test::CalDavServer;
using avisora::test::ServerKind;
using avisora::test::TestAlias;

// Each slot gets a fresh alias, resident sync and window from init(), and they are torn down in
// cleanup(). The radicale server from initTestCase() is shared by every slot, and
// certificadoAceito also starts a TLS server of its own.
class TestSincronizacao : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void controles();
    void procuraCriaEGrava();
    void senhaRecusada();
    void certificadoAceito();
    void pararMantemOsLembretes();

private:
    void preenche(const QUrl &servidor, const QString &senha);
    void procura();

    std::unique_ptr<CalDavServer> m_server;
    std::unique_ptr<TestAlias> m_alias;
    // The sync the window drives. The status line is compared with its statusText(), and its
    // active() state is checked after "Parar de sincronizar".
    std::unique_ptr<sync::ResidentSync> m_sincronia;
    // Built with a raw pointer to m_sincronia, so it must be destroyed before m_sincronia is.
    std::unique_ptr<TformSincronizacao> w;
};

void TestSincronizacao::initTestCase()
{
    // No secret store on this bus: the password typed serves this run alone.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    // Started once for the whole run. If it fails to start, initTestCase fails with the server's
    // own error text and Qt Test runs none of the slots.
    m_server = std::make_unique<CalDavServer>(ServerKind::Radicale);
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
}

void TestSincronizacao::init()
{
    // The alias comes first, then the sync, then the window that is handed the sync, so nothing is
    // built before what it uses.
    m_alias = std::make_unique<TestAlias>();
    m_sincronia = std::make_unique<sync::ResidentSync>();
    w = std::make_unique<TformSincronizacao>(m_sincronia.get());
    w->show();
    // Waits until the window is on screen, so that clicks and geometry checks reach a real,
    // laid-out window.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
}

void TestSincronizacao::cleanup()
{
    // The reverse of init(): the window goes before the sync it points at.
    w.reset();
    m_sincronia.reset();
    // If the sync module was loaded, this waits up to 30 s for it to go idle, so no sync work is
    // still running when the alias is reset.
    if (sync::SyncModule *module = sync::SyncModuleLoader::loaded() ? sync::SyncModuleLoader::module() : nullptr)
        QTRY_VERIFY_WITH_TIMEOUT(!module->busy(), 30000);
    m_alias.reset();
}

void TestSincronizacao::preenche(const QUrl &servidor, const QString &senha)
{
    // Each field is cleared first because keyClicks appends to whatever text is already there.
    w->editServidor->clear();
    QTest::keyClicks(w->editServidor, servidor.toString());
    w->editUsuario->clear();
    QTest::keyClicks(w->editUsuario, CalDavServer::user());
    w->editSenha->clear();
    // Typed as a user types (Qt Test types only ASCII: the rest goes in as text).
    QTest::keyClicks(w->editSenha, QStringLiteral("x"));
    w->editSenha->setText(senha);
}

void TestSincronizacao::procura()
{
    QTest::mouseClick(w->buttonProcurar, Qt::LeftButton);
    QVERIFY(!w->buttonProcurar->isEnabled()); // the answer comes later; the window is not blocked
    // The button is enabled again whether the search worked or failed. senhaRecusada and
    // certificadoAceito read the status line and the calendar list only after this.
    QTRY_VERIFY_WITH_TIMEOUT(w->buttonProcurar->isEnabled(), 30000);
}

void TestSincronizacao::controles()
{
    QCOMPARE(w->windowTitle(), QStringLiteral("Sincronização"));
    // Each control is paired with its exact caption, including the "&" mnemonic of OK.
    const QList<std::pair<QWidget *, QString>> textos{
        {w->labelServidor, QStringLiteral("Servidor:")},
        {w->labelUsuario, QStringLiteral("Usuário:")},
        {w->labelSenha, QStringLiteral("Senha:")},
        {w->buttonProcurar, QStringLiteral("Procurar calendários")},
        {w->buttonCriar, QStringLiteral("Criar calendário Avisora")},
        {w->labelCalendario, QStringLiteral("Calendário:")},
        {w->labelIntervalo, QStringLiteral("Sincronizar a cada")},
        {w->labelMinutos, QStringLiteral("minutos")},
        {w->checkAceitar, QStringLiteral("Aceitar este certificado")},
        {w->buttonSincronizar, QStringLiteral("Sincronizar agora")},
        {w->buttonParar, QStringLiteral("Parar de sincronizar")},
        {w->buttonOk, QStringLiteral("&OK")},
        {w->buttonCancelar, QStringLiteral("Cancelar")},
    };
    // Every listed control must be a QLabel or a QAbstractButton, since the caption is read from
    // one or the other.
    for (const auto &[control, texto] : textos) {
        const auto *label = qobject_cast<QLabel *>(control);
        const auto *button = qobject_cast<QAbstractButton *>(control);
        QCOMPARE(label ? label->text() : button->text(), texto);
        QVERIFY2(control->isVisibleTo(w.get()) || control == w->checkAceitar, qPrintable(texto));
        // geometry() is relative to the parent widget, so this checks that each control lies
        // within the window's own rect.
        QVERIFY(w->rect().contains(control->geometry()));
    }
    QVERIFY(qobject_cast<GradBtn *>(w->buttonOk));
    QCOMPARE(w->editSenha->echoMode(), QLineEdit::Password);
    // Nothing set up: the default interval, no certificate, no calendar to make yet.
    QCOMPARE(w->spinIntervalo->value(), 5);
    QVERIFY(!w->checkAceitar->isVisibleTo(w.get()));
    QVERIFY(!w->buttonCriar->isEnabled());
    // The fingerprint is upper-cased and split into groups of four hex digits: "0a1b2c3d4e5f"
    // becomes "0A1B 2C3D 4E5F".
    QCOMPARE(TformSincronizacao::impressaoLegivel("0a1b2c3d4e5f"), QStringLiteral("0A1B 2C3D 4E5F"));
    // "Cancelar" stores nothing.
    QTest::keyClicks(w->editServidor, QStringLiteral("http://127.0.0.1:9/"));
    QTest::mouseClick(w->buttonCancelar, Qt::LeftButton);
    QVERIFY(!w->isVisible());
    // No server and no calendar were saved, so the settings still read as not configured.
    QVERIFY(!sync::SyncSettings::read().configured());
}

void TestSincronizacao::procuraCriaEGrava()
{
    preenche(m_server->root(), CalDavServer::password());
    procura();
    // Criar is enabled only after a successful search. On failure, the status line is shown as the
    // failure message.
    QVERIFY2(w->buttonCriar->isEnabled(), qPrintable(w->labelStatus->text()));
    QTest::mouseClick(w->buttonCriar, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(w->labelStatus->text(), QStringLiteral("Calendário Avisora criado."), 30000);
    QCOMPARE(w->comboCalendario->currentText(), QStringLiteral("Avisora"));
    // The item data is the calendar's URL, which lies under the server root.
    const QString calendario = w->comboCalendario->currentData().toString();
    QVERIFY(calendario.startsWith(m_server->root().toString()));
    QVERIFY(w->editSenha->text().isEmpty());

    // "Sincronizar agora": stored, synced, the status line says when.
    m_alias->addReminder(QDate(2027, 12, 24), QTime(20, 0), QStringLiteral("Ceia"), 5);
    QTest::mouseClick(w->buttonSincronizar, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(w->labelStatus->text().startsWith(QStringLiteral("Sincronizado às ")), 30000);
    QCOMPARE(w->labelStatus->text(), m_sincronia->statusText());
    QCOMPARE(m_alias->scalar(QStringLiteral("SELECT count(*) FROM sincronia_recursos")).toInt(), 1);

    QTest::mouseClick(w->buttonOk, Qt::LeftButton);
    QVERIFY(!w->isVisible());
    const sync::SyncSettings s = sync::SyncSettings::read();
    QCOMPARE(s.servidor, m_server->root().toString());
    QCOMPARE(s.usuario, CalDavServer::user());
    QCOMPARE(s.calendario, calendario);
    // The interval is stored in seconds: 5 minutes on the spin box becomes 300.
    QCOMPARE(s.intervalo, 300);
    QFile reg(m_alias->registryPath());
    QVERIFY(reg.open(QIODevice::ReadOnly));
    // The password's UTF-8 bytes must not appear anywhere in the registry file.
    QVERIFY(!reg.readAll().contains(CalDavServer::password().toUtf8()));

    // Shown again: the stored settings; an interval the minutes cannot show is kept
    // while the field is left alone.
    sync::SyncSettings curto = s;
    // 10 seconds is not a whole number of minutes. The spin box shows 1, and OK keeps 10 because
    // the field was not touched.
    curto.intervalo = 10;
    curto.write();
    w->show();
    QCOMPARE(w->editServidor->text(), s.servidor);
    QCOMPARE(w->comboCalendario->currentData().toString(), calendario);
    // The stored password is never shown back; the placeholder only says that one is stored.
    QCOMPARE(w->editSenha->placeholderText(), QStringLiteral("(guardada)"));
    QCOMPARE(w->spinIntervalo->value(), 1);
    QTest::mouseClick(w->buttonOk, Qt::LeftButton);
    QCOMPARE(sync::SyncSettings::read().intervalo, 10);
    w->show();
    w->spinIntervalo->setValue(15);
    QTest::mouseClick(w->buttonOk, Qt::LeftButton);
    // Once the field is changed, the minutes are stored again: 15 × 60 = 900.
    QCOMPARE(sync::SyncSettings::read().intervalo, 900);
}

void TestSincronizacao::senhaRecusada()
{
    preenche(m_server->root(), QStringLiteral("errada"));
    procura();
    // A refused login gives no calendars, and the status line never repeats the password that was
    // typed.
    QCOMPARE(w->labelStatus->text(), QStringLiteral("Usuário ou senha recusados"));
    QCOMPARE(w->comboCalendario->count(), 0);
    QVERIFY(!w->labelStatus->text().contains(QStringLiteral("errada")));
}

void TestSincronizacao::certificadoAceito()
{
    // The second argument asks for a TLS server whose certificate does not verify.
    CalDavServer tls(ServerKind::Radicale, true);
    QVERIFY2(tls.start(), qPrintable(tls.error()));
    preenche(tls.root(), CalDavServer::password());
    procura();
    QVERIFY(w->labelImpressao->isVisibleTo(w.get()));
    QCOMPARE(w->labelImpressao->text(), TformSincronizacao::impressaoLegivel(tls.fingerprint()));
    QVERIFY(w->checkAceitar->isVisibleTo(w.get()));
    QVERIFY(!w->checkAceitar->isChecked());
    // Before the certificate is accepted, the search lists no calendars.
    QCOMPARE(w->comboCalendario->count(), 0);
    // The click lands near the left edge, where the indicator is, rather than at the widget's
    // centre.
    QTest::mouseClick(w->checkAceitar, Qt::LeftButton, {}, QPoint(6, w->checkAceitar->height() / 2));
    QVERIFY(w->checkAceitar->isChecked());
    // A second search with the box checked now gets through to the calendars.
    procura();
    QVERIFY2(w->buttonCriar->isEnabled(), qPrintable(w->labelStatus->text()));
    QTest::mouseClick(w->buttonOk, Qt::LeftButton);
    // The raw fingerprint is stored as Latin-1 bytes, not its grouped readable form.
    QCOMPARE(sync::SyncSettings::read().certificado.toLatin1(), tls.fingerprint());
}

void TestSincronizacao::pararMantemOsLembretes()
{
    m_alias->addReminder(QDate(2027, 12, 24), QTime(20, 0), QStringLiteral("Ceia"), 5);
    preenche(m_server->root(), CalDavServer::password());
    procura();
    QTest::mouseClick(w->buttonCriar, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(w->labelStatus->text(), QStringLiteral("Calendário Avisora criado."), 30000);
    QTest::mouseClick(w->buttonSincronizar, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(w->labelStatus->text().startsWith(QStringLiteral("Sincronizado às ")), 30000);
    QCOMPARE(m_alias->scalar(QStringLiteral("SELECT count(*) FROM sincronia_recursos")).toInt(), 1);

    // Answers "yes" to the confirmation that "Parar de sincronizar" asks for.
    MessageBox::setNextAnswer(true);
    QTest::mouseClick(w->buttonParar, Qt::LeftButton);
    // The sync's resource rows are removed asynchronously, so this waits for the count to reach 0.
    QTRY_COMPARE_WITH_TIMEOUT(m_alias->scalar(QStringLiteral("SELECT count(*) FROM sincronia_recursos")).toInt(), 0, 30000);
    QCOMPARE(w->labelStatus->text(), QStringLiteral("A sincronização parou; os lembretes ficam como estão."));
    // The reminder itself stays; only the sync's bookkeeping and settings go.
    QCOMPARE(m_alias->count(), 1);
    QVERIFY(!sync::SyncSettings::read().configured());
    QVERIFY(!m_sincronia->active());
}

AVISORA_TEST_MAIN(TestSincronizacao)
#include "tst_sincronizacao.moc"
