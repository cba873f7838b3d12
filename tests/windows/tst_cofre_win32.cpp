// The sync password in the Windows Credential Manager (Wine's, in the test run's own
// prefix): stored, found, replaced and forgotten through the secret store, kept as a
// generic credential whose target names the server and the user, and one per server
// and user.
#include "sync/secret_store.h"

#include <QTest>
#include <QUuid>

#include <windows.h>
#include <wincred.h>

using namespace avisora::sync;

namespace {

// The credential as the system holds it, read past the class under test.
struct Held {
    bool found = false;
    DWORD type = 0;
    QString target, user, password;
};

Held held(const QString &target)
{
    Held h;
    PCREDENTIALW cred = nullptr;
    if (!CredReadW(target.toStdWString().c_str(), CRED_TYPE_GENERIC, 0, &cred))
        return h;
    h.found = true;
    h.type = cred->Type;
    h.target = QString::fromWCharArray(cred->TargetName);
    h.user = cred->UserName ? QString::fromWCharArray(cred->UserName) : QString();
    h.password = QString::fromWCharArray(reinterpret_cast<const wchar_t *>(cred->CredentialBlob),
                                         int(cred->CredentialBlobSize / sizeof(wchar_t)));
    CredFree(cred);
    return h;
}

} // namespace

class TestCofreWin32 : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void roundTrip_data();
    void roundTrip();
    void onePerServerAndUser();
    void missingIsNoError();

private:
    QString m_server; // a server of this run alone, so no credential of another run is met
};

void TestCofreWin32::init()
{
    m_server = QStringLiteral("https://cal-%1.exemplo.org/dav/").arg(QUuid::createUuid().toString(QUuid::Id128));
}

void TestCofreWin32::cleanup()
{
    for (const char *user : {"ana", "bia", "José da Silva"})
        clearPassword(m_server, QString::fromUtf8(user));
}

void TestCofreWin32::roundTrip_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("simples") << QStringLiteral("ana") << QStringLiteral("segredo");
    QTest::newRow("acentos, espaços e dois-pontos") << QStringLiteral("José da Silva") << QStringLiteral("s3nh@ forte:çá");
    QTest::newRow("fora do plano básico (emoji)") << QStringLiteral("ana") << QStringLiteral("chave 🔑 de casa");
}

void TestCofreWin32::roundTrip()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    const SecretResult stored = storePassword(m_server, user, password);
    QVERIFY2(stored.available && stored.error.isEmpty(), qPrintable(stored.error));
    SecretResult looked;
    QCOMPARE(lookupPassword(m_server, user, &looked), std::optional<QString>(password));
    QVERIFY(looked.available);

    // A generic credential, its target the server and the user, the password as UTF-16.
    const QString target = QStringLiteral("Avisora Sincronizacao %1 %2").arg(m_server, user);
    const Held h = held(target);
    QVERIFY(h.found);
    QCOMPARE(h.type, DWORD(CRED_TYPE_GENERIC));
    QCOMPARE(h.target, target);
    QCOMPARE(h.user, user);
    QCOMPARE(h.password, password);

    // A new password replaces the old one.
    QVERIFY(storePassword(m_server, user, QStringLiteral("outra")).error.isEmpty());
    QCOMPARE(lookupPassword(m_server, user), std::optional<QString>(QStringLiteral("outra")));

    clearPassword(m_server, user);
    QCOMPARE(lookupPassword(m_server, user, &looked), std::nullopt);
    QVERIFY(looked.available);
    QVERIFY(!held(target).found);
}

void TestCofreWin32::onePerServerAndUser()
{
    const QString other = m_server + QStringLiteral("outro/");
    QVERIFY(storePassword(m_server, QStringLiteral("ana"), QStringLiteral("de ana")).error.isEmpty());
    QVERIFY(storePassword(m_server, QStringLiteral("bia"), QStringLiteral("de bia")).error.isEmpty());
    QVERIFY(storePassword(other, QStringLiteral("ana"), QStringLiteral("de ana no outro")).error.isEmpty());
    QCOMPARE(lookupPassword(m_server, QStringLiteral("ana")), std::optional<QString>(QStringLiteral("de ana")));
    QCOMPARE(lookupPassword(m_server, QStringLiteral("bia")), std::optional<QString>(QStringLiteral("de bia")));
    QCOMPARE(lookupPassword(other, QStringLiteral("ana")), std::optional<QString>(QStringLiteral("de ana no outro")));
    clearPassword(m_server, QStringLiteral("ana"));
    QCOMPARE(lookupPassword(m_server, QStringLiteral("ana")), std::nullopt);
    QCOMPARE(lookupPassword(m_server, QStringLiteral("bia")), std::optional<QString>(QStringLiteral("de bia")));
    QCOMPARE(lookupPassword(other, QStringLiteral("ana")), std::optional<QString>(QStringLiteral("de ana no outro")));
    clearPassword(other, QStringLiteral("ana"));
}

// Nothing stored is an answer of a store that is there, and forgetting it again is
// harmless.
void TestCofreWin32::missingIsNoError()
{
    SecretResult looked{false, QStringLiteral("não lido")};
    QCOMPARE(lookupPassword(m_server, QStringLiteral("ninguém"), &looked), std::nullopt);
    QVERIFY(looked.available);
    QVERIFY(looked.error.isEmpty());
    clearPassword(m_server, QStringLiteral("ninguém"));
}

QTEST_GUILESS_MAIN(TestCofreWin32)
#include "tst_cofre_win32.moc"
