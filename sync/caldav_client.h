// A CalDAV client (RFC 4791) for one calendar collection, over Qt Network.
//
// Every call sends its requests and waits for their answers in a local event loop, so
// it belongs on a thread (or in a program) that may wait: never the minute check's.
// A call that fails returns nothing (or false) and leaves the failure in error().
//
// Safety, for every request, redirects included:
// - https://, or http:// to this computer only (127.0.0.1, ::1, "localhost"): a
//   password never crosses a network in the clear. Decided on the address's text, so
//   no name is looked up for a refused address.
// - Redirects are followed (at most 5) only within the same origin (scheme, host,
//   port); any other is refused.
// - TLS is verified against the system's certificates; a certificate that does not
//   verify is refused unless its SHA-256 fingerprint is the one the user accepted
//   (Account::acceptedFingerprint). The refusal carries the fingerprint to show.
// - Answers are bounded: Limits::maxAnswerBytes per answer, Limits::idleMs without a
//   byte and Limits::totalMs per request.
// - The password goes out as HTTP Basic authentication and appears in no error text.
//
// Discovery (RFC 6764): an address that is itself a calendar is used as is; otherwise
// its current-user-principal, or that of /.well-known/caldav on its origin, leads to
// the calendar home, whose calendars that take VEVENT are listed.
#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

namespace avisora::sync {

struct Account {
    QUrl address;  // the server's address or a collection's, as the user gave it
    QString user;  // empty: no authentication
    QString password;
    QByteArray acceptedFingerprint; // SHA-256 of an accepted certificate, hex; empty: none
};

struct Limits {
    qint64 maxAnswerBytes = 256ll * 1024 * 1024;
    int idleMs = 30000;
    int totalMs = 300000;
};

enum class Failure {
    None,
    Unreachable,        // no connection, or it broke before an answer
    TimedOut,           // Limits::idleMs or totalMs passed
    Refused,            // an address or a redirect the rules above do not allow
    Authentication,     // 401 / 403 on the account's own data
    Certificate,        // a certificate that does not verify and was not accepted
    PreconditionFailed, // 412: the resource changed on the server (or exists, for a new one)
    SyncTokenRefused,   // sync-collection refused or unsupported: list the collection instead
    TooLarge,           // an answer over Limits::maxAnswerBytes
    BadAnswer,          // an answer that could not be read
    Server,             // any other HTTP failure
};

struct ClientError {
    Failure kind = Failure::None;
    int status = 0;          // the HTTP status, when an answer came
    QString text;            // in Portuguese, for the user; never holds the password
    QByteArray fingerprint;  // Failure::Certificate: the refused certificate's SHA-256, hex
};

struct Calendar {
    QUrl url;
    QString displayName;
    QStringList components; // empty when the server does not say (all of them)
};

struct Discovery {
    QUrl home; // the calendar home, where MKCALENDAR makes a new one; empty when unknown
    QList<Calendar> calendars;
};

// One member of the collection: its URL and ETag (as the server quotes it).
struct Member {
    QUrl url;
    QByteArray etag;
};

struct Resource {
    QUrl url;
    QByteArray etag;
    QByteArray data; // the iCalendar text
};

struct Changes {
    QList<Member> changed;
    QList<QUrl> removed;
    QString token;
    bool truncated = false; // the server sent part of them (507): ask again with the token
};

class CalDavClient {
public:
    explicit CalDavClient(Account account, Limits limits = {});
    ~CalDavClient();
    CalDavClient(const CalDavClient &) = delete;
    CalDavClient &operator=(const CalDavClient &) = delete;

    const ClientError &error() const { return m_error; }
    // Requests sent, redirects included.
    int requestCount() const { return m_requests; }

    std::optional<Discovery> discover();
    // A calendar that takes VEVENT, named displayName, made in home at a free path
    // derived from slug; returns its URL.
    std::optional<QUrl> makeCalendar(const QUrl &home, const QString &displayName,
                                     const QString &slug = QStringLiteral("avisora"));

    // RFC 6578: the changes since token (empty: every member). Fails with
    // Failure::SyncTokenRefused when the server refuses the token or the report.
    std::optional<Changes> syncCollection(const QUrl &collection, const QString &token);
    // Every member with its ETag (PROPFIND, depth 1).
    std::optional<QList<Member>> listMembers(const QUrl &collection);
    // The members asked for, with their data (calendar-multiget, in batches); a member
    // gone from the server is left out.
    std::optional<QList<Resource>> fetch(const QUrl &collection, const QList<QUrl> &members);

    // Writes data at url: over the version etag, or as a new resource when etag is
    // empty (If-None-Match: *). Returns the new ETag, empty when the server sent none.
    std::optional<QByteArray> put(const QUrl &url, const QByteArray &data, const QByteArray &etag);
    // Deletes url if it is still the version etag (any version when etag is empty).
    // A resource already gone counts as deleted.
    bool remove(const QUrl &url, const QByteArray &etag);

    // The URL of a member named by an iCalendar UID: collection/<uid>.ics.
    static QUrl memberUrl(const QUrl &collection, const QString &uid);

private:
    struct Answer;
    std::optional<Answer> send(const QByteArray &verb, QUrl url, const QByteArray &body,
                               const QList<std::pair<QByteArray, QByteArray>> &headers);
    std::optional<struct Multistatus> propfind(const QUrl &url, int depth, const QByteArray &props,
                                               QUrl *finalUrl = nullptr);
    bool fail(Failure kind, const QString &text, int status = 0, const QByteArray &fingerprint = {});
    bool failStatus(int status, const QString &what);

    Account m_account;
    Limits m_limits;
    std::unique_ptr<QNetworkAccessManager> m_nam;
    ClientError m_error;
    int m_requests = 0;
};

// The text of an address for messages: without user or password.
QString displayAddress(const QUrl &url);
// Whether url may be asked: https, or http to this computer.
bool allowedAddress(const QUrl &url);

} // namespace avisora::sync
