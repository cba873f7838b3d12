// avisora_sincroniza: the sync commands of avisora's command line, in a program of their
// own so that avisora itself never maps Qt Network or the secret store.
//
//   avisora --sincroniza [--servidor URL] [--usuario NOME] [--calendario URL-OU-NOME]
//                        [--senha-stdin] [--aceita-certificado SHA-256]
//   avisora --parar-sincronia
//
// --servidor (with the others) first stores the settings in the registry key
// \SOFTWARE\Avisora 2.0\Sincronizacao ("Servidor", "Usuario", "Calendario" once found,
// "Intervalo", "Certificado"); --senha-stdin reads the password from the first line of
// standard input into the secret store, or for this run alone when there is none.
// Without --calendario the calendar "Avisora" is used, made when the server has none.
//
// Exit codes: 0 done (conflicts included), 1 bad arguments or a refusal that needs the
// user (password, certificate, address), 2 database failure, 3 server unreachable.
#include "store/database.h"
#include "sync/caldav_client.h"
#include "sync/secret_store.h"
#include "sync/sync_engine.h"
#include "sync/sync_state.h"
#include "sync_resident/sync_settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <QTimeZone>

#include <cstdio>

using namespace avisora;
using namespace avisora::sync;

namespace {

// NeedsUser is also the result when main gets no command it knows.
enum Exit { Done = 0, NeedsUser = 1, DatabaseFailure = 2, Unreachable = 3 };

using Settings = SyncSettings;

Settings readSettings()
{
    return SyncSettings::read();
}

void writeSettings(const Settings &s)
{
    s.write();
}

// Failures on the network or server side (no connection, timeout, server error, a bad or oversized
// answer) give 3, so the run can simply be tried again later. Every other kind, such as
// authentication or certificate, gives 1, because the user has to act first.
int exitFor(Failure f)
{
    switch (f) {
    case Failure::Unreachable:
    case Failure::TimedOut:
    case Failure::Server:
    case Failure::BadAnswer:
    case Failure::TooLarge:
        return Unreachable;
    default:
        return NeedsUser;
    }
}

// Reads at most 4096 bytes of the first line of standard input and strips every trailing CR and
// LF, so "abc\r\n" gives "abc". If standard input cannot be opened, the result is an empty string.
QString readLine()
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return {};
    QByteArray line = in.readLine(4096);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

// The steps run in order: parse the options into the stored settings, get the password, find or
// make the calendar when none is stored, then join the sync state and run the engine. Every early
// return before writeSettings leaves the registry as it was.
int sincroniza(const QStringList &args, QTextStream &out, QTextStream &err)
{
    Settings s = readSettings();
    bool senhaStdin = false;
    bool changed = false;
    QString calendarioPedido;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        // Moves i past the option's value so the loop does not read that value as an option. At
        // the end of args it yields nothing, and that is reported as a missing value.
        const auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };
        if (a == u"--senha-stdin") {
            senhaStdin = true;
            continue;
        }
        std::optional<QString> v;
        if (a == u"--servidor" || a == u"--usuario" || a == u"--calendario" || a == u"--aceita-certificado")
            v = value();
        else {
            err << QStringLiteral("avisora: argumento desconhecido: %1 (veja avisora --ajuda)\n").arg(a);
            return NeedsUser;
        }
        if (!v || v->isEmpty()) {
            err << QStringLiteral("avisora: %1 pede um valor\n").arg(a);
            return NeedsUser;
        }
        // Only options that carry a value mark the settings for writing, so --senha-stdin alone
        // does not rewrite the registry.
        changed = true;
        if (a == u"--servidor") {
            const QUrl url = QUrl::fromUserInput(*v);
            if (!url.isValid() || !allowedAddress(url)) {
                err << QStringLiteral("avisora: o endereço %1 não é aceito: use https:// (http:// só para este "
                                      "computador)\n")
                           .arg(displayAddress(url));
                return NeedsUser;
            }
            // A stored calendar URL belongs to its server, so changing the server clears it and
            // forces discovery below.
            if (s.servidor != url.toString())
                s.calendario.clear();
            s.servidor = url.toString();
        } else if (a == u"--usuario") {
            s.usuario = *v;
        } else if (a == u"--calendario") {
            calendarioPedido = *v;
        } else {
            // The fingerprint is lowercased and its colons removed, so "AB:CD" is stored as
            // "abcd".
            s.certificado = v->toLower().remove(u':');
        }
    }
    if (s.servidor.isEmpty()) {
        err << QStringLiteral("avisora: a sincronização não está configurada: use avisora --sincroniza --servidor "
                              "URL [--usuario NOME] [--senha-stdin]\n");
        return NeedsUser;
    }
    // A value whose scheme starts with "http" (which also covers https) is used directly as the
    // calendar URL. Any other value clears the stored calendar, so discovery below matches it by
    // name.
    if (!calendarioPedido.isEmpty())
        s.calendario = QUrl(calendarioPedido).scheme().startsWith(QLatin1String("http")) ? calendarioPedido : QString();

    QString password;
    // A password read from standard input is used for this run even when the secret store fails to
    // keep it; that failure only gives a warning.
    if (senhaStdin) {
        password = readLine();
        const SecretResult stored = storePassword(s.servidor, s.usuario, password);
        if (!stored.available)
            err << QStringLiteral("avisora: %1; a senha vale só para esta sincronização.\n").arg(stored.error);
        else if (!stored.error.isEmpty())
            err << QStringLiteral("avisora: %1\n").arg(stored.error);
    } else if (!s.usuario.isEmpty()) {
        // With no user, the password stays empty and the account has no credentials.
        SecretResult looked;
        const auto found = lookupPassword(s.servidor, s.usuario, &looked);
        if (!found) {
            err << QStringLiteral("avisora: não há senha guardada para %1 em %2%3: use --senha-stdin\n")
                       .arg(s.usuario, s.servidor, looked.available ? QString() : QStringLiteral(" (") + looked.error + u')');
            return NeedsUser;
        }
        password = *found;
    }
    if (changed)
        writeSettings(s);

    // Until a calendar is known, the client is pointed at the server address so that discover can
    // start there.
    Account account{QUrl(s.calendario.isEmpty() ? s.servidor : s.calendario), s.usuario, password,
                    s.certificado.toLatin1()};
    CalDavClient client(account);
    // Prints the client's last error. For a certificate refusal that came with a fingerprint, it
    // also prints the exact command that accepts it. The exit code then follows from the failure
    // kind.
    const auto failed = [&]() {
        err << QStringLiteral("avisora: %1\n").arg(client.error().text);
        if (client.error().kind == Failure::Certificate && !client.error().fingerprint.isEmpty())
            err << QStringLiteral("avisora: para aceitar este certificado: avisora --sincroniza --aceita-certificado %1\n")
                       .arg(QString::fromLatin1(client.error().fingerprint));
        return exitFor(client.error().kind);
    };
    if (s.calendario.isEmpty()) {
        const auto found = client.discover();
        if (!found)
            return failed();
        const QString wanted = calendarioPedido.isEmpty() ? QStringLiteral("Avisora") : calendarioPedido;
        // A calendar matches by display name (ignoring case) or by exact URL. When several match,
        // the last one wins.
        for (const Calendar &c : found->calendars)
            if (c.displayName.compare(wanted, Qt::CaseInsensitive) == 0 || c.url.toString() == wanted)
                s.calendario = c.url.toString();
        // When nothing matched, the calendar list is taken to be the address itself under three
        // conditions: the server address has a path beyond "/", discovery found no home, and it
        // found exactly one calendar.
        if (s.calendario.isEmpty() && found->calendars.size() == 1 && QUrl(s.servidor).path().length() > 1
            && found->home.isEmpty())
            s.calendario = found->calendars.first().url.toString(); // the address was the calendar itself
        if (s.calendario.isEmpty()) {
            // A calendar is made only when none was named and discovery found a home to make it
            // in.
            if (!calendarioPedido.isEmpty() || found->home.isEmpty()) {
                err << QStringLiteral("avisora: o calendário «%1» não existe no servidor\n").arg(wanted);
                return NeedsUser;
            }
            const auto made = client.makeCalendar(found->home, QStringLiteral("Avisora"));
            if (!made)
                return failed();
            s.calendario = made->toString();
        }
        // The calendar that was found is written even when no option changed, so later runs skip
        // discovery.
        writeSettings(s);
    }

    try {
        Connection &db = Database::connection();
        const QTimeZone local = QTimeZone::systemTimeZone();
        // The sync state is bound to the calendar before the engine runs.
        SyncState(db, local).join(QUrl(s.calendario));
        SyncEngine engine(db, client, local, SyncEngine::conflictsFolderFor(Database::aliasPath()));
        SyncReport report;
        // A run that fails as a whole adds one failure to the count printed below.
        const bool ok = engine.run(report);
        out << QStringLiteral("Enviados: %1; recebidos: %2; apagados aqui: %3; apagados no servidor: %4; "
                              "conflitos: %5; falhas: %6\n")
                   .arg(report.sent)
                   .arg(report.received)
                   .arg(report.removedHere)
                   .arg(report.removedThere)
                   .arg(report.conflicts.size())
                   .arg(report.failures.size() + (ok ? 0 : 1));
        for (const QString &c : report.conflicts)
            out << QStringLiteral("Conflito guardado em %1\n").arg(c);
        for (const QString &f : report.failures)
            err << QStringLiteral("avisora: %1\n").arg(f);
        if (!ok)
            return failed();
    } catch (const EngineError &e) {
        err << QStringLiteral("avisora: %1\n").arg(e.message());
        return DatabaseFailure;
    }
    return Done;
}

// The sync state is left first. Only when that succeeds is the stored calendar cleared; server,
// user and password stay, so a later --sincroniza runs discovery again.
int paraSincronia(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() > 1) {
        err << QStringLiteral("avisora: --parar-sincronia não leva argumentos\n");
        return NeedsUser;
    }
    try {
        SyncState(Database::connection(), QTimeZone::systemTimeZone()).leave();
    } catch (const EngineError &e) {
        err << QStringLiteral("avisora: %1\n").arg(e.message());
        return DatabaseFailure;
    }
    Settings s = readSettings();
    s.calendario.clear();
    writeSettings(s);
    out << QStringLiteral("A sincronização parou; os lembretes ficam como estão.\n");
    return Done;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("avisora")); // the data folder
    QTextStream out(stdout);
    QTextStream err(stderr);
    // The program name is dropped, so args[0] is the command. sincroniza's loop therefore starts
    // at index 1.
    const QStringList args = app.arguments().mid(1);
    int rc = NeedsUser;
    try {
        if (!args.isEmpty() && args[0] == u"--sincroniza")
            rc = sincroniza(args, out, err);
        else if (!args.isEmpty() && args[0] == u"--parar-sincronia")
            rc = paraSincronia(args, out, err);
        else
            err << QStringLiteral("avisora_sincroniza: use avisora --sincroniza ou avisora --parar-sincronia\n");
    } catch (const Error &e) {
        err << QStringLiteral("avisora: %1\n").arg(e.message());
        rc = NeedsUser;
    }
    // Both streams are flushed before returning, so buffered output is written before the process
    // exits.
    out.flush();
    err.flush();
    return rc;
}
