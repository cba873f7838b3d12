// Real CalDAV servers for the sync tests.
#include "tests/sync/server/caldav_server.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace avisora::test {

// Port 0 lets the system choose a free port. The server closes when the function returns, which
// releases the port. Returns 0 when listen fails.
int freePort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

// Input is written first and the write channel is then closed, so a program reading standard input
// sees its end. The run counts as done only if it finishes within 30 s, exits normally and returns
// code 0; otherwise its standard error is logged and an empty array is returned.
QByteArray runProgram(const QString &program, const QStringList &args, bool *ok, const QByteArray &input)
{
    QProcess p;
    p.start(program, args);
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    const bool done = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!done)
        qWarning("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
    if (ok)
        *ok = done;
    return done ? p.readAllStandardOutput() : QByteArray();
}

namespace {

// Tries to connect about every 250 ms (a 200 ms wait plus 50 ms of sleep) for up to 30 s. It
// returns false at once when the process has ended, e.g. over a bad config or a port already
// taken.
bool waitForPort(QProcess &process, int port)
{
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        if (process.state() != QProcess::Running)
            return false;
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(200))
            return true;
        QThread::msleep(50);
    }
    return false;
}

// Asks the process to end, waits 5 s, then kills it and waits again. The QProcess is deleted only
// after that. A null pointer is a no-op, so stop() can be called any number of times.
void endProcess(std::unique_ptr<QProcess> &process)
{
    if (!process)
        return;
    process->terminate();
    if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished(5000);
    }
    process.reset();
}

} // namespace

CalDavServer::CalDavServer(ServerKind kind, bool tls) : m_kind(kind), m_tls(tls)
{
    // The password file holds one plain "user:password" line. The radicale config names this file
    // with htpasswd_encryption = plain, and the xandikos script gets the same path.
    QFile users(m_dir.filePath(QStringLiteral("usuarios")));
    if (users.open(QIODevice::WriteOnly))
        users.write((user() + u':' + password() + u'\n').toUtf8());
}

CalDavServer::~CalDavServer()
{
    stop();
}

QString CalDavServer::name() const
{
    return m_kind == ServerKind::Radicale ? QStringLiteral("radicale") : QStringLiteral("xandikos");
}

QUrl CalDavServer::root() const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/").arg(m_tls ? QStringLiteral("https") : QStringLiteral("http")).arg(m_port));
}

QUrl CalDavServer::home() const
{
    return root().resolved(QUrl(m_kind == ServerKind::Radicale ? QStringLiteral("/ana/") : QStringLiteral("/ana/calendars/")));
}

bool CalDavServer::start()
{
    // stop() first makes start() a restart. The port is chosen only on the first start and then
    // kept, so a restarted server answers at the same URLs over the same folder.
    stop();
    if (!m_port)
        m_port = freePort();
    const QString dir = m_dir.path();
    QString program;
    QStringList args;
    if (m_kind == ServerKind::Radicale) {
        QByteArray ssl;
        if (m_tls) {
            // The certificate is made only when the folder has none, so it is reused on a restart
            // and the fingerprint stays the same.
            if (!QFile::exists(dir + QStringLiteral("/cert.pem"))) {
                bool ok = false;
                runProgram(QStringLiteral("openssl"),
                           {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                            QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                            QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                            QStringLiteral("-keyout"), dir + QStringLiteral("/key.pem"), QStringLiteral("-out"),
                            dir + QStringLiteral("/cert.pem")},
                           &ok);
                if (!ok) {
                    m_error = QStringLiteral("openssl could not make a certificate");
                    return false;
                }
            }
            // The fingerprint is the hex SHA-256 of the first certificate in the file. It is left
            // unchanged when the file holds none.
            const auto certs = QSslCertificate::fromPath(dir + QStringLiteral("/cert.pem"));
            if (!certs.isEmpty())
                m_fingerprint = certs.first().digest(QCryptographicHash::Sha256).toHex();
            ssl = "ssl = True\ncertificate = " + (dir + QStringLiteral("/cert.pem")).toUtf8() + "\nkey = "
                  + (dir + QStringLiteral("/key.pem")).toUtf8() + "\n";
        }
        QFile config(dir + QStringLiteral("/radicale.conf"));
        if (!config.open(QIODevice::WriteOnly)) {
            m_error = config.errorString();
            return false;
        }
        config.write("[server]\nhosts = 127.0.0.1:" + QByteArray::number(m_port) + "\n" + ssl
                     + "max_content_length = 536870912\n"
                       "[auth]\ntype = htpasswd\nhtpasswd_filename = "
                     + (dir + QStringLiteral("/usuarios")).toUtf8()
                     + "\nhtpasswd_encryption = plain\n[rights]\ntype = owner_only\n"
                       "[storage]\nfilesystem_folder = "
                     + (dir + QStringLiteral("/colecoes")).toUtf8()
                     + "\n[web]\ntype = none\n[logging]\nlevel = warning\n");
        config.close();
        program = QStringLiteral("/usr/bin/python3");
        args = {QStringLiteral("-m"), QStringLiteral("radicale"), QStringLiteral("--config"),
                dir + QStringLiteral("/radicale.conf")};
    } else {
        program = QStringLiteral("/usr/bin/python3");
        args = {QStringLiteral(AVISORA_SYNC_SERVER_DIR "/xandikos_senha.py"), dir + QStringLiteral("/xandikos"),
                QString::number(m_port), dir + QStringLiteral("/usuarios")};
    }
    m_process = std::make_unique<QProcess>();
    // Standard output goes to the null device and standard error to the test's own, so server
    // warnings show in the test log.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->start(program, args);
    if (!m_process->waitForStarted(10000)) {
        m_error = QStringLiteral("%1 did not start: %2").arg(name(), m_process->errorString());
        return false;
    }
    // waitForStarted only shows that the process exists; the server counts as up once it accepts a
    // connection on its port.
    if (waitForPort(*m_process, m_port))
        return true;
    m_error = QStringLiteral("%1 did not listen on port %2").arg(name()).arg(m_port);
    return false;
}


HostileServer::HostileServer(const QString &mode) : m_mode(mode) {}

HostileServer::~HostileServer()
{
    endProcess(m_process);
}

// Unlike CalDavServer, no error text is kept; false means the script did not start or never
// listened.
bool HostileServer::start()
{
    m_port = freePort();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(AVISORA_SYNC_SERVER_DIR "/servidor_hostil.py"), m_mode, QString::number(m_port)});
    return m_process->waitForStarted(10000) && waitForPort(*m_process, m_port);
}

QUrl HostileServer::root() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/calendario/").arg(m_port));
}

bool CalDavServer::seed(const QUrl &collection, const QList<QPair<QString, QByteArray>> &resources)
{
    if (m_kind != ServerKind::Radicale) {
        m_error = QStringLiteral("only radicale's storage is seeded");
        return false;
    }
    // The server is stopped before the files are written and started again after, so it answers no
    // request while the storage is half written.
    stop();
    // The folder follows radicale's filesystem layout: colecoes/collection-root followed by the
    // collection's URL path, e.g. a collection at /u/cal/ maps to colecoes/collection-root/u/cal/.
    // The collection must already exist, made through the server.
    const QString folder = m_dir.path() + QStringLiteral("/colecoes/collection-root") + collection.path();
    if (!QFileInfo(folder).isDir()) {
        m_error = QStringLiteral("no collection at %1").arg(folder);
        return false;
    }
    for (const auto &[name, text] : resources) {
        // A name with a slash or a leading dot is refused, so each file lands directly in the
        // collection folder as a visible entry.
        if (name.contains(u'/') || name.startsWith(u'.')) {
            m_error = QStringLiteral("bad resource name %1").arg(name);
            return false;
        }
        QFile f(folder + u'/' + name);
        // A short write counts as a failure. On any failure before the final start() the server is
        // left stopped.
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) {
            m_error = f.errorString();
            return false;
        }
    }
    return start();
}

void CalDavServer::stop()
{
    endProcess(m_process);
}

} // namespace avisora::test
