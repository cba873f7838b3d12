// WebDAV answers (RFC 4918 multistatus) read with QXmlStreamReader, and the request
// bodies the client sends.
//
// The reader keeps, for each <response>, its hrefs, its own status (a sync-collection
// answer marks a removed member by a 404 status there) and the properties of its 200
// propstat. A property keeps its text (getetag, displayname, calendar-data, sync-token),
// the names of its child elements (resourcetype), the hrefs inside it
// (current-user-principal, calendar-home-set) and the "name" attributes of its <comp>
// children (supported-calendar-component-set). A document with a DTD is refused: no
// entity, internal or external, is ever expanded.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace avisora::sync {

inline constexpr char kDav[] = "DAV:";
inline constexpr char kCalDav[] = "urn:ietf:params:xml:ns:caldav";

struct DavProperty {
    QString text;
    QStringList children; // "namespace local" of each child element
    QStringList hrefs;
    QStringList components;
};

struct DavResponse {
    QStringList hrefs;
    int status = 0; // the response's own status line, 0 when it has none
    // By "namespace local" name: the properties of the propstat whose status is 2xx.
    QHash<QString, DavProperty> properties;

    const DavProperty *property(const char *ns, const char *local) const;
};

struct Multistatus {
    QList<DavResponse> responses;
    QString syncToken; // the sync-collection answer's new token
};

// Parses a 207 body; on failure returns false and sets error (in Portuguese).
bool parseMultistatus(const QByteArray &body, Multistatus &out, QString &error);

// The status code of an HTTP status line ("HTTP/1.1 404 Not Found" → 404), 0 when unreadable.
int statusOfLine(const QString &line);

// Text escaped for an XML text node.
QString xmlEscaped(const QString &text);

} // namespace avisora::sync
