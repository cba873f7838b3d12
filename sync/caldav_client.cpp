// The CalDAV client: requests over QNetworkAccessManager, answers read by dav_xml.
#include "sync/caldav_client.h"

#include "sync/dav_xml.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>

namespace avisora::sync {

// One finished HTTP exchange as send returns it. The body stays empty when the reply was aborted.
// The URL is the one reached after following same-origin redirects, and callers resolve the hrefs
// in the body against it.
struct CalDavClient::Answer {
    int status = 0;
    QByteArray body;
    QByteArray etag;
    QUrl url; // where the answer came from, after redirects
};

namespace {

// send follows at most this many redirects: the count starts at 0, so the sixth 3xx answer in a
// row ends with BadAnswer instead of a seventh request.
constexpr int kMaxRedirects = 5;
// fetch asks for at most this many members per calendar-multiget REPORT; 600 members become three
// requests of 250, 250 and 100.
constexpr int kMultigetBatch = 250;

const QByteArray kXmlType = "application/xml; charset=utf-8";

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const auto port = [](const QUrl &u) { return u.port(u.scheme() == QLatin1String("https") ? 443 : 80); };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && port(a) == port(b);
}

// The namespace prefixes d: and c: are declared on the root element for the inner XML to use; the
// closing tag keeps only the text before the first space of root, so "d:propfind" closes as
// "</d:propfind>".
QByteArray multistatusRequest(const QByteArray &root, const QByteArray &inner)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<" + root
           + " xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">" + inner + "</"
           + root.split(' ').first() + ">";
}

// Multistatus answers list the collection itself among its members; only paths are compared, with
// trailing slashes dropped, so "/cal/" and "/cal" count as the same while scheme and host are
// ignored.
bool isCollectionItself(const QUrl &member, const QUrl &collection)
{
    const auto norm = [](QString p) {
        while (p.endsWith(u'/'))
            p.chop(1);
        return p;
    };
    return norm(member.path()) == norm(collection.path());
}

// A path that ends in "/", as collections' do.
QUrl asCollection(QUrl url)
{
    if (!url.path().endsWith(u'/'))
        url.setPath(url.path() + u'/');
    return url;
}

} // namespace

// User and password are removed so that no message shown to the user carries credentials.
QString displayAddress(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveUserInfo).toDisplayString();
}

bool allowedAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost"))
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

// The network manager is owned by the client and lives as long as it does.
CalDavClient::CalDavClient(Account account, Limits limits)
    : m_account(std::move(account)), m_limits(limits), m_nam(std::make_unique<QNetworkAccessManager>())
{
    // Credentials live in the account alone, never in a cache Qt keeps across calls.
    m_account.address = m_account.address.adjusted(QUrl::RemoveUserInfo);
    // Redirects are handled by send itself, so every hop is checked for origin and address before
    // it is followed.
    m_nam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

CalDavClient::~CalDavClient() = default;

// Records the error and returns false, so boolean callers can return it directly; callers that
// return optionals call it and then return nullopt.
bool CalDavClient::fail(Failure kind, const QString &text, int status, const QByteArray &fingerprint)
{
    m_error = {kind, status, text, fingerprint};
    return false;
}

// 401 becomes Authentication, 412 (an If-Match or If-None-Match from put or remove that no longer
// holds) becomes PreconditionFailed, and every other status becomes Server; what names the request
// in the message.
bool CalDavClient::failStatus(int status, const QString &what)
{
    if (status == 401)
        return fail(Failure::Authentication,
                    QStringLiteral("O servidor recusou o usuário ou a senha (%1).").arg(what), status);
    if (status == 412)
        return fail(Failure::PreconditionFailed,
                    QStringLiteral("O lembrete mudou no servidor desde a última sincronização (%1).").arg(what),
                    status);
    return fail(Failure::Server, QStringLiteral("O servidor respondeu %1 a %2.").arg(status).arg(what), status);
}

// m_error is cleared first, so after a call it describes only this call. Any non-redirect HTTP
// status, 4xx and 5xx included, comes back as an Answer for the caller to judge; nullopt means a
// refusal, certificate, size, timeout, connection or redirect failure already recorded by fail.
std::optional<CalDavClient::Answer> CalDavClient::send(const QByteArray &verb, QUrl url, const QByteArray &body,
                                                       const QList<std::pair<QByteArray, QByteArray>> &headers)
{
    m_error = {};
    for (int redirects = 0;; ++redirects) {
        if (!allowedAddress(url)) {
            fail(Failure::Refused,
                 QStringLiteral("O endereço %1 não é aceito: use https:// (http:// só para este computador).")
                     .arg(displayAddress(url)));
            return std::nullopt;
        }
        QNetworkRequest request(url);
        // The transfer timeout aborts when no data moves for idleMs; the deadline timer below caps
        // the whole exchange at totalMs.
        request.setTransferTimeout(m_limits.idleMs);
        // Each request goes to the network, stores no cookies and makes Qt reuse no credentials,
        // so only the header below authenticates.
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
        // Basic credentials are rebuilt for every request, redirect hops included: user "a" and
        // password "b" send "Basic " plus the base64 of "a:b". An empty user sends no
        // Authorization header.
        if (!m_account.user.isEmpty())
            request.setRawHeader("Authorization",
                                 "Basic " + (m_account.user + u':' + m_account.password).toUtf8().toBase64());
        // Caller headers come after Authorization; setRawHeader replaces a header of the same
        // name.
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);

        // Counts every request sent, each redirect hop included.
        ++m_requests;
        QNetworkReply *reply = m_nam->sendCustomRequest(request, verb, body);
        bool tooLarge = false, timedOut = false, certificate = false;
        QByteArray fingerprint;
        // Aborts once the bytes received, or the size the server announces, pass maxAnswerBytes.
        // An unknown total arrives as -1 and never trips this check.
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64 total) {
            if (received > m_limits.maxAnswerBytes || total > m_limits.maxAnswerBytes) {
                tooLarge = true;
                reply->abort();
            }
        });
        // The SHA-256 hex fingerprint of the peer certificate is kept for the error. The TLS
        // errors are ignored only when it equals the account's accepted fingerprint, compared in
        // lower case; otherwise the certificate flag is set.
        QObject::connect(reply, &QNetworkReply::sslErrors, reply, [&](const QList<QSslError> &errors) {
            const QSslCertificate peer = reply->sslConfiguration().peerCertificate();
            fingerprint = peer.digest(QCryptographicHash::Sha256).toHex();
            if (!m_account.acceptedFingerprint.isEmpty() && !peer.isNull()
                && fingerprint == m_account.acceptedFingerprint.toLower()) {
                reply->ignoreSslErrors(errors);
            } else {
                certificate = true;
            }
        });
        // A local event loop blocks the caller until the reply finishes, without processing user
        // input meanwhile. The isFinished check keeps it from waiting on a reply that finished
        // before the connection was made.
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, reply, [&] {
            timedOut = true;
            reply->abort();
        });
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        deadline.start(m_limits.totalMs);
        if (!reply->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        deadline.stop();

        const auto error = reply->error();
        Answer answer;
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.etag = reply->rawHeader("ETag");
        answer.url = url;
        const QByteArray location = reply->rawHeader("Location");
        // The body is read only when nothing aborted the reply. A body that turns out longer than
        // the limit once read still counts as too large.
        if (!tooLarge && !timedOut && !certificate && reply->isOpen())
            answer.body = reply->readAll();
        if (answer.body.size() > m_limits.maxAnswerBytes)
            tooLarge = true;
        reply->deleteLater();

        // Certificate and size are checked before timeout, because their aborts also leave the
        // reply cancelled with status 0, which the timeout check would otherwise claim.
        if (certificate) {
            fail(Failure::Certificate,
                 QStringLiteral("O certificado do servidor %1 não é confiável (SHA-256 %2). Aceite-o só se for "
                                "o do seu servidor.")
                     .arg(url.host(), QString::fromLatin1(fingerprint)),
                 0, fingerprint);
            return std::nullopt;
        }
        if (tooLarge) {
            // The limit is shown in whole MB by integer division: 5242880 bytes shows as 5.
            fail(Failure::TooLarge, QStringLiteral("A resposta do servidor %1 passou de %2 MB.")
                                        .arg(url.host())
                                        .arg(m_limits.maxAnswerBytes / (1024 * 1024)));
            return std::nullopt;
        }
        // A cancelled reply with no HTTP status, whose abort none of the flags above set, is also
        // reported as a timeout.
        if (timedOut || error == QNetworkReply::TimeoutError
            || (error == QNetworkReply::OperationCanceledError && answer.status == 0)) {
            fail(Failure::TimedOut, QStringLiteral("O servidor %1 não respondeu a tempo.").arg(url.host()));
            return std::nullopt;
        }
        // Status 0 means no HTTP answer arrived. A failed TLS handshake is reported as a
        // certificate failure; anything else as unreachable.
        if (answer.status == 0) {
            if (error == QNetworkReply::SslHandshakeFailedError)
                fail(Failure::Certificate,
                     QStringLiteral("Não foi possível estabelecer a conexão segura com %1.").arg(url.host()));
            else
                fail(Failure::Unreachable,
                     QStringLiteral("Sem conexão com o servidor %1.").arg(displayAddress(url)));
            return std::nullopt;
        }
        // Any 3xx except 304 is a redirect. A relative Location is resolved against the current
        // URL. A missing Location, which leaves next equal to url, or a different origin is
        // refused.
        if (answer.status >= 300 && answer.status < 400 && answer.status != 304) {
            const QUrl next = url.resolved(QUrl::fromEncoded(location));
            if (location.isEmpty() || !sameOrigin(next, url)) {
                fail(Failure::Refused,
                     QStringLiteral("O servidor redirecionou para outro endereço (%1), o que não é aceito.")
                         .arg(displayAddress(next)),
                     answer.status);
                return std::nullopt;
            }
            if (redirects >= kMaxRedirects) {
                fail(Failure::BadAnswer, QStringLiteral("Redirecionamentos demais a partir de %1.")
                                             .arg(displayAddress(url)));
                return std::nullopt;
            }
            // The next pass checks allowedAddress again and resends the same verb, body and
            // headers to the new URL; answer.url then records where the answer came from.
            url = next;
            continue;
        }
        return answer;
    }
}

// depth 0 asks for the resource alone, 1 for it and its immediate members. Only 207 is accepted.
// finalUrl receives the URL after redirects, which callers resolve hrefs against.
std::optional<Multistatus> CalDavClient::propfind(const QUrl &url, int depth, const QByteArray &props, QUrl *finalUrl)
{
    const auto answer = send("PROPFIND", url, multistatusRequest("d:propfind", "<d:prop>" + props + "</d:prop>"),
                             {{"Depth", QByteArray::number(depth)}, {"Content-Type", kXmlType}});
    if (!answer)
        return std::nullopt;
    if (answer->status != 207) {
        failStatus(answer->status, QStringLiteral("PROPFIND %1").arg(answer->url.path()));
        return std::nullopt;
    }
    Multistatus ms;
    QString error;
    if (!parseMultistatus(answer->body, ms, error)) {
        fail(Failure::BadAnswer, error);
        return std::nullopt;
    }
    if (finalUrl)
        *finalUrl = answer->url;
    return ms;
}

// Tries the address itself, then the well-known address or the root for the principal, then the
// principal for the calendar home, and finally lists the home at depth 1. An address that is
// itself a calendar yields just that calendar with an empty home.
std::optional<Discovery> CalDavClient::discover()
{
    const QByteArray props = "<d:resourcetype/><d:displayname/><d:current-user-principal/>"
                             "<c:supported-calendar-component-set/><c:calendar-home-set/>";
    const QUrl address = m_account.address;
    // A response counts as a calendar only when its resourcetype children include "<CalDAV
    // namespace> calendar". Its URL comes from the first href, resolved against base and given a
    // trailing slash.
    const auto calendarOf = [](const DavResponse &r, const QUrl &base) -> std::optional<Calendar> {
        const DavProperty *type = r.property(kDav, "resourcetype");
        if (!type || !type->children.contains(QStringLiteral("%1 calendar").arg(QLatin1String(kCalDav))))
            return std::nullopt;
        Calendar c;
        c.url = asCollection(base.resolved(QUrl::fromEncoded(r.hrefs.value(0).toUtf8())));
        if (const DavProperty *name = r.property(kDav, "displayname"))
            c.displayName = name->text.trimmed();
        if (const DavProperty *comps = r.property(kCalDav, "supported-calendar-component-set"))
            c.components = comps->components;
        return c;
    };

    // The address itself: a calendar, or where the principal is named.
    QUrl principal;
    QUrl home;
    // An address with no path, or just "/", cannot be a calendar or a principal, so it goes
    // straight to the well-known lookup.
    if (!address.path().isEmpty() && address.path() != QLatin1String("/")) {
        QUrl at;
        auto ms = propfind(address, 0, props, &at);
        if (!ms) {
            // A Server or BadAnswer failure (a 404, an unparsable body) falls through to the
            // well-known lookup. Connection, authentication, certificate and refusal failures end
            // discovery.
            if (m_error.kind != Failure::Server && m_error.kind != Failure::BadAnswer)
                return std::nullopt;
        } else {
            for (const DavResponse &r : ms->responses) {
                if (auto c = calendarOf(r, at)) {
                    // A depth-0 answer may also describe other resources; only a calendar at the
                    // address asked for counts.
                    if (!isCollectionItself(c->url, at))
                        continue;
                    return Discovery{{}, {*c}};
                }
                if (const DavProperty *p = r.property(kCalDav, "calendar-home-set"); p && !p->hrefs.isEmpty())
                    home = at.resolved(QUrl::fromEncoded(p->hrefs.first().toUtf8()));
                if (const DavProperty *p = r.property(kDav, "current-user-principal"); p && !p->hrefs.isEmpty())
                    principal = at.resolved(QUrl::fromEncoded(p->hrefs.first().toUtf8()));
            }
        }
    }
    // Reached only when the address named neither a principal nor a calendar home.
    if (principal.isEmpty() && home.isEmpty()) {
        QUrl wellKnown = address.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
        wellKnown.setPath(QStringLiteral("/.well-known/caldav"));
        QUrl at;
        auto ms = propfind(wellKnown, 0, "<d:current-user-principal/>", &at);
        if (!ms && (m_error.kind == Failure::Server || m_error.kind == Failure::BadAnswer)) {
            // No well-known address: the server's root may still name the principal.
            wellKnown.setPath(QStringLiteral("/"));
            ms = propfind(wellKnown, 0, "<d:current-user-principal/>", &at);
        }
        if (!ms)
            return std::nullopt;
        for (const DavResponse &r : ms->responses)
            if (const DavProperty *p = r.property(kDav, "current-user-principal"); p && !p->hrefs.isEmpty())
                principal = at.resolved(QUrl::fromEncoded(p->hrefs.first().toUtf8()));
        if (principal.isEmpty()) {
            fail(Failure::BadAnswer,
                 QStringLiteral("O servidor %1 não indicou a conta do usuário (current-user-principal): "
                                "informe o endereço do calendário.")
                     .arg(displayAddress(address)));
            return std::nullopt;
        }
    }
    // The principal is asked for its calendar home only when the address did not already name one.
    if (home.isEmpty()) {
        QUrl at;
        auto ms = propfind(principal, 0, "<c:calendar-home-set/>", &at);
        if (!ms)
            return std::nullopt;
        for (const DavResponse &r : ms->responses)
            if (const DavProperty *p = r.property(kCalDav, "calendar-home-set"); p && !p->hrefs.isEmpty())
                home = at.resolved(QUrl::fromEncoded(p->hrefs.first().toUtf8()));
        if (home.isEmpty()) {
            fail(Failure::BadAnswer, QStringLiteral("O servidor %1 não indicou onde ficam os calendários "
                                                    "(calendar-home-set).")
                                         .arg(displayAddress(address)));
            return std::nullopt;
        }
    }
    // The home gets a trailing slash so relative hrefs resolve inside it: "a" against "/home/" is
    // "/home/a", against "/home" it would be "/a".
    home = asCollection(home);
    QUrl at;
    auto ms = propfind(home, 1, "<d:resourcetype/><d:displayname/><c:supported-calendar-component-set/>", &at);
    if (!ms)
        return std::nullopt;
    Discovery found{home, {}};
    for (const DavResponse &r : ms->responses) {
        auto c = calendarOf(r, at);
        if (!c || isCollectionItself(c->url, home))
            continue;
        // Calendars that list no components are kept, as are those listing VEVENT; a calendar
        // listing only VTODO is skipped.
        if (c->components.isEmpty() || c->components.contains(QLatin1String("VEVENT")))
            found.calendars << *c;
    }
    return found;
}

// Tries the names slug, slug-2 and so on up to slug-20 under home, returning the first URL the
// server creates. A name already taken moves on to the next; any other status fails at once; 20
// taken names fail as Server. The display name is XML-escaped into the body.
std::optional<QUrl> CalDavClient::makeCalendar(const QUrl &home, const QString &displayName, const QString &slug)
{
    const QByteArray body = multistatusRequest(
        "c:mkcalendar",
        "<d:set><d:prop><d:displayname>" + xmlEscaped(displayName).toUtf8()
            + "</d:displayname><c:supported-calendar-component-set><c:comp name=\"VEVENT\"/>"
              "</c:supported-calendar-component-set></d:prop></d:set>");
    for (int n = 1; n <= 20; ++n) {
        QUrl url = asCollection(home);
        const QString name = n == 1 ? slug : QStringLiteral("%1-%2").arg(slug).arg(n);
        // The existing path is kept fully encoded and the name is percent-encoded before both are
        // set tolerantly, so home's escapes are not encoded twice: slug "meus lembretes" adds
        // "meus%20lembretes/".
        url.setPath(url.path(QUrl::FullyEncoded) + QString::fromLatin1(QUrl::toPercentEncoding(name)) + u'/',
                    QUrl::TolerantMode);
        const auto answer = send("MKCALENDAR", url, body, {{"Content-Type", kXmlType}});
        if (!answer)
            return std::nullopt;
        if (answer->status == 201 || answer->status == 200 || answer->status == 204)
            return url;
        // Something is already there (405; 409, or a 207 naming the precondition
        // resource-must-be-null, on some servers): try the next name.
        const bool taken = answer->status == 405 || answer->status == 409
                           || (answer->status == 207 && answer->body.contains("resource-must-be-null"));
        if (!taken) {
            failStatus(answer->status, QStringLiteral("MKCALENDAR %1").arg(url.path()));
            return std::nullopt;
        }
    }
    fail(Failure::Server, QStringLiteral("Não foi possível criar o calendário em %1.").arg(displayAddress(home)));
    return std::nullopt;
}

// A sync-collection REPORT from token that asks only for ETags. A 401 is reported as
// authentication; any other non-207 as SyncTokenRefused rather than Server.
std::optional<Changes> CalDavClient::syncCollection(const QUrl &collection, const QString &token)
{
    const QByteArray body = multistatusRequest(
        "d:sync-collection", "<d:sync-token>" + xmlEscaped(token).toUtf8()
                                 + "</d:sync-token><d:sync-level>1</d:sync-level><d:prop><d:getetag/></d:prop>");
    const auto answer = send("REPORT", collection, body, {{"Content-Type", kXmlType}});
    if (!answer)
        return std::nullopt;
    if (answer->status == 401) {
        failStatus(401, QStringLiteral("REPORT"));
        return std::nullopt;
    }
    if (answer->status != 207) {
        fail(Failure::SyncTokenRefused,
             QStringLiteral("O servidor não aceitou a sincronização pela ficha (%1).").arg(answer->status),
             answer->status);
        return std::nullopt;
    }
    Multistatus ms;
    QString error;
    if (!parseMultistatus(answer->body, ms, error)) {
        fail(Failure::BadAnswer, error);
        return std::nullopt;
    }
    Changes changes;
    changes.token = ms.syncToken;
    for (const DavResponse &r : ms.responses) {
        const QUrl url = answer->url.resolved(QUrl::fromEncoded(r.hrefs.value(0).toUtf8()));
        // The collection's own response carries no member. A 507 there means the server cut the
        // list short, which is recorded in truncated.
        if (isCollectionItself(url, collection)) {
            if (r.status == 507)
                changes.truncated = true;
            continue;
        }
        // A 404 member was removed. Others count as changed only when they carry an ETag; anything
        // else is dropped.
        if (r.status == 404) {
            changes.removed << url;
        } else if (const DavProperty *etag = r.property(kDav, "getetag")) {
            changes.changed << Member{url, etag->text.trimmed().toUtf8()};
        }
    }
    // A new token is required: without one the call fails even though changes were parsed.
    if (changes.token.isEmpty()) {
        fail(Failure::SyncTokenRefused, QStringLiteral("O servidor não deu uma nova ficha de sincronização."));
        return std::nullopt;
    }
    return changes;
}

// Lists the collection's members with their ETags. The collection itself, any member whose
// resourcetype has children (a subcollection), and members without getetag are left out.
std::optional<QList<Member>> CalDavClient::listMembers(const QUrl &collection)
{
    QUrl at;
    auto ms = propfind(collection, 1, "<d:resourcetype/><d:getetag/>", &at);
    if (!ms)
        return std::nullopt;
    QList<Member> members;
    for (const DavResponse &r : ms->responses) {
        const QUrl url = at.resolved(QUrl::fromEncoded(r.hrefs.value(0).toUtf8()));
        const DavProperty *type = r.property(kDav, "resourcetype");
        if (isCollectionItself(url, collection) || (type && !type->children.isEmpty()))
            continue;
        if (const DavProperty *etag = r.property(kDav, "getetag"))
            members << Member{url, etag->text.trimmed().toUtf8()};
    }
    return members;
}

// Sends the member paths, with scheme and host removed and XML-escaped, in batches to the
// collection. Responses lacking calendar-data or an ETag are skipped, so out may hold fewer
// entries than members. A failing batch discards the batches already read. An empty members list
// sends nothing.
std::optional<QList<Resource>> CalDavClient::fetch(const QUrl &collection, const QList<QUrl> &members)
{
    QList<Resource> out;
    for (qsizetype start = 0; start < members.size(); start += kMultigetBatch) {
        QByteArray hrefs;
        for (const QUrl &m : members.mid(start, kMultigetBatch))
            hrefs += "<d:href>" + xmlEscaped(QString::fromLatin1(m.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority)))
                                      .toUtf8()
                     + "</d:href>";
        const auto answer = send(
            "REPORT", collection,
            multistatusRequest("c:calendar-multiget", "<d:prop><d:getetag/><c:calendar-data/></d:prop>" + hrefs),
            {{"Depth", "1"}, {"Content-Type", kXmlType}});
        if (!answer)
            return std::nullopt;
        if (answer->status != 207) {
            failStatus(answer->status, QStringLiteral("REPORT calendar-multiget"));
            return std::nullopt;
        }
        Multistatus ms;
        QString error;
        if (!parseMultistatus(answer->body, ms, error)) {
            fail(Failure::BadAnswer, error);
            return std::nullopt;
        }
        for (const DavResponse &r : ms.responses) {
            const DavProperty *data = r.property(kCalDav, "calendar-data");
            const DavProperty *etag = r.property(kDav, "getetag");
            if (!data || !etag)
                continue;
            out << Resource{answer->url.resolved(QUrl::fromEncoded(r.hrefs.value(0).toUtf8())),
                            etag->text.trimmed().toUtf8(), data->text.toUtf8()};
        }
    }
    return out;
}

// An empty etag sends If-None-Match: *, so the PUT only creates; otherwise If-Match, so it only
// replaces an unchanged copy. A mismatch comes back as 412 and PreconditionFailed. Returns the
// answer's ETag header, which is empty when the server sends none.
std::optional<QByteArray> CalDavClient::put(const QUrl &url, const QByteArray &data, const QByteArray &etag)
{
    QList<std::pair<QByteArray, QByteArray>> headers{{"Content-Type", "text/calendar; charset=utf-8"}};
    if (etag.isEmpty())
        headers.append(std::pair<QByteArray, QByteArray>("If-None-Match", "*"));
    else
        headers.append(std::pair<QByteArray, QByteArray>("If-Match", etag));
    const auto answer = send("PUT", url, data, headers);
    if (!answer)
        return std::nullopt;
    if (answer->status < 200 || answer->status >= 300) {
        failStatus(answer->status, QStringLiteral("PUT %1").arg(url.path()));
        return std::nullopt;
    }
    return answer->etag;
}

// If-Match is sent only when an ETag is known. 404 and 410 count as success, since the member is
// gone either way.
bool CalDavClient::remove(const QUrl &url, const QByteArray &etag)
{
    QList<std::pair<QByteArray, QByteArray>> headers;
    if (!etag.isEmpty())
        headers.append(std::pair<QByteArray, QByteArray>("If-Match", etag));
    const auto answer = send("DELETE", url, {}, headers);
    if (!answer)
        return false;
    if (answer->status == 404 || answer->status == 410)
        return true;
    if (answer->status < 200 || answer->status >= 300)
        return failStatus(answer->status, QStringLiteral("DELETE %1").arg(url.path()));
    return true;
}

// The uid is percent-encoded as one path segment plus ".ics": uid "a/b" becomes "a%2Fb.ics" under
// the collection.
QUrl CalDavClient::memberUrl(const QUrl &collection, const QString &uid)
{
    QUrl url = asCollection(collection);
    url.setPath(url.path(QUrl::FullyEncoded) + QString::fromLatin1(QUrl::toPercentEncoding(uid)) + QStringLiteral(".ics"),
                QUrl::TolerantMode);
    return url;
}

} // namespace avisora::sync
