// WebDAV multistatus answers read without DTDs or entities.
#include "sync/dav_xml.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace avisora::sync {

namespace {

// Joins namespace and local name with a space, the form used as the key of DavResponse::properties
// and in DavProperty::children, e.g. "DAV: getetag".
QString key(QAnyStringView ns, QAnyStringView local)
{
    return ns.toString() + u' ' + local.toString();
}

bool isDav(const QXmlStreamReader &xml, const char *local)
{
    return xml.namespaceUri() == QLatin1String(kDav) && xml.name() == QLatin1String(local);
}

// Reads the element the reader stands on up to its end into prop.
void readProperty(QXmlStreamReader &xml, DavProperty &prop)
{
    // Depth counts the elements open since the property's own start (1), so its direct children
    // sit at depth 2. The loop ends once the property's end element brings depth back to 0.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 2)
                prop.children << key(xml.namespaceUri(), xml.name());
            // readElementText consumes the href through its end element, so no EndElement token
            // comes for it. The decrement undoes the increment above. Hrefs at any depth inside
            // the property are collected.
            if (isDav(xml, "href")) {
                prop.hrefs << xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                --depth;
            } else if (xml.name() == QLatin1String("comp")
                       && xml.namespaceUri() == QLatin1String(kCalDav)) {
                // Upper-cased so that "vevent" and "VEVENT" compare alike.
                prop.components << xml.attributes().value(QLatin1String("name")).toString().toUpper();
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            // Only text lying directly in the property element counts (getetag, displayname,
            // calendar-data), not text inside its children.
            if (depth == 1)
                prop.text += xml.text();
            break;
        default:
            break;
        }
    }
}

// Properties are gathered first and kept only afterwards, because the status element may come
// after the prop element.
void readPropstat(QXmlStreamReader &xml, DavResponse &response)
{
    QHash<QString, DavProperty> props;
    int status = 0;
    while (xml.readNextStartElement()) {
        if (isDav(xml, "prop")) {
            while (xml.readNextStartElement()) {
                DavProperty prop;
                const QString name = key(xml.namespaceUri(), xml.name());
                readProperty(xml, prop);
                props.insert(name, prop);
            }
        } else if (isDav(xml, "status")) {
            status = statusOfLine(xml.readElementText());
        } else {
            xml.skipCurrentElement();
        }
    }
    // A propstat with a non-2xx or unreadable status (0) is dropped whole, e.g. a 404 for
    // properties the server lacks. insert merges, so two 2xx propstats both contribute.
    if (status >= 200 && status < 300)
        response.properties.insert(props);
}

} // namespace

const DavProperty *DavResponse::property(const char *ns, const char *local) const
{
    auto it = properties.constFind(key(QLatin1String(ns), QLatin1String(local)));
    return it == properties.constEnd() ? nullptr : &*it;
}

int statusOfLine(const QString &line)
{
    // Leading whitespace is allowed. Anything not shaped like a status line gives 0, which callers
    // treat as no 2xx.
    static const QRegularExpression re(QStringLiteral("^\\s*HTTP/\\S+\\s+(\\d{3})"));
    const auto m = re.match(line);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString xmlEscaped(const QString &text)
{
    return text.toHtmlEscaped();
}

bool parseMultistatus(const QByteArray &body, Multistatus &out, QString &error)
{
    // Cleared first so nothing from an earlier parse survives a failure or a short answer.
    out = {};
    QXmlStreamReader xml(body);
    bool seenRoot = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        // Refused on sight, so parsing never goes on to a document whose entities could be
        // expanded.
        if (token == QXmlStreamReader::DTD) {
            error = QStringLiteral("A resposta do servidor traz uma declaração de tipo de documento (DTD), que não é aceita.");
            return false;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        // The first start element must be DAV:multistatus. Any other root ends the parse.
        if (!seenRoot) {
            if (!isDav(xml, "multistatus")) {
                error = QStringLiteral("A resposta do servidor não é uma lista WebDAV (multistatus).");
                return false;
            }
            seenRoot = true;
            continue;
        }
        // Other elements are skipped whole, so a response or sync-token is found only as a direct
        // child of the root.
        if (isDav(xml, "response")) {
            DavResponse response;
            while (xml.readNextStartElement()) {
                if (isDav(xml, "href"))
                    response.hrefs << xml.readElementText().trimmed();
                else if (isDav(xml, "status"))
                    response.status = statusOfLine(xml.readElementText());
                else if (isDav(xml, "propstat"))
                    readPropstat(xml, response);
                else
                    xml.skipCurrentElement();
            }
            // A response is kept even when it has no hrefs or no 2xx properties.
            out.responses << response;
        } else if (isDav(xml, "sync-token")) {
            out.syncToken = xml.readElementText().trimmed();
        } else {
            xml.skipCurrentElement();
        }
    }
    // !seenRoot covers an empty body or one with no element at all. In that case the message says
    // "documento vazio" instead of the reader's error.
    if (xml.hasError() || !seenRoot) {
        error = QStringLiteral("A resposta do servidor não é XML válido: %1 (linha %2).")
                    .arg(seenRoot ? xml.errorString() : QStringLiteral("documento vazio"))
                    .arg(xml.lineNumber());
        // Cleared so the caller never sees a partly read list.
        out = {};
        return false;
    }
    return true;
}

} // namespace avisora::sync
