/*
 * Turns each request into a bounded JSON summary and keeps the summaries in a queue that is
 * trimmed by entry count and by estimated cost. add clips every name and value with prefix,
 * records password-like fields by size only, and sums the cost of each kept text through Cost; it
 * then evicts the oldest entries. entries and clear read and reset that queue.
 */
#include "tools/devserver/request_log.h"

#include "tools/devserver/dev_http_server.h"

namespace kestrune::devserver {
namespace {

// What one kept text costs: its UTF-16 characters and the container around it.
constexpr qsizetype kItemOverhead = 64;

// Password fields ("password", "oldPwd", "newPwd", ...) are logged by size only.
bool isSecretField(const QString &name) {
    // A case-insensitive substring test: "newPwd" lowers to "newpwd" and matches, as does any name
    // that merely contains these letters.
    const QString lower = name.toLower();
    return lower.contains(QLatin1String("password")) || lower.contains(QLatin1String("pwd"));
}

// The first bytes of a value, cut at a character boundary.
QString prefix(const QByteArray &bytes, qsizetype maxBytes) {
    if (bytes.size() <= maxBytes)
        return QString::fromUtf8(bytes);
    qsizetype end = maxBytes;
    // Steps back over UTF-8 continuation bytes (10xxxxxx): if the byte at maxBytes continues a
    // character, the cut moves back to that character's lead byte and the whole character is left
    // out.
    while (end > 0 && (quint8(bytes.at(end)) & 0xC0) == 0x80)
        --end;
    return QString::fromUtf8(bytes.left(end));
}

// Cost starts at 256 (four overheads) for the entry itself, and each text adds 2 bytes per UTF-16
// unit plus 64, so a 10-character value adds 84.
class Cost {
public:
    QString text(const QString &value) {
        m_bytes += 2 * value.size() + kItemOverhead;
        return value;
    }
    qsizetype bytes() const { return m_bytes; }

private:
    qsizetype m_bytes = 4 * kItemOverhead;
};

} // namespace

void RequestLog::add(const Request &request, const QString &endpoint) {
    Cost cost;
    QJsonObject fields;
    QJsonObject secretSizes;
    QJsonArray parts;
    for (const FormPart &part : request.parts) {
        // listed: the part, files included, appears in parts while fewer than 64 have been listed.
        const bool listed = parts.size() < kMaxPartsListed;
        // logged: a text field is recorded while fewer than 64 fields and secrets are kept in
        // total. A name that is already in fields is still recorded and overwrites its earlier
        // value without adding a key.
        const bool logged =
            !part.fileName &&
            (fields.size() + secretSizes.size() < kMaxPartsListed || fields.contains(part.name));
        if (!listed && !logged)
            continue;
        const QString name = cost.text(prefix(part.name.toUtf8(), kNamePrefixBytes));
        if (listed) {
            QJsonObject entry{{"name", name}, {"size", part.body.size()}};
            if (part.fileName) {
                entry.insert("fileName",
                             cost.text(prefix(part.fileName->toUtf8(), kNamePrefixBytes)));
                entry.insert("contentType", cost.text(prefix(part.contentType, kNamePrefixBytes)));
            }
            parts.append(entry);
        }
        if (!logged)
            continue;
        if (isSecretField(part.name))
            secretSizes.insert(name, part.body.size());
        else
            fields.insert(name, cost.text(prefix(part.body, kValuePrefixBytes)));
    }
    QJsonObject query;
    for (const auto &item : request.query.queryItems(QUrl::FullyDecoded)) {
        // Query items share the limit of 64 with secretSizes, which already holds the secrets from
        // parts.
        if (query.size() + secretSizes.size() >= kMaxPartsListed)
            break;
        const QString name = cost.text(prefix(item.first.toUtf8(), kNamePrefixBytes));
        // A secret query value is logged as its decoded UTF-8 byte count.
        if (isSecretField(item.first))
            secretSizes.insert(name, item.second.toUtf8().size());
        else
            query.insert(name, cost.text(prefix(item.second.toUtf8(), kValuePrefixBytes)));
    }
    Entry entry;
    entry.json =
        QJsonObject{{"method", QString::fromLatin1(request.method)},
                    {"path", cost.text(prefix(request.path.toUtf8(), kValuePrefixBytes))},
                    {"endpoint", cost.text(prefix(endpoint.toUtf8(), kValuePrefixBytes))},
                    {"contentType", cost.text(prefix(request.contentType, kNamePrefixBytes))},
                    {"bodySize", request.body.size()},
                    {"partCount", request.parts.size()},
                    {"query", query},
                    {"fields", fields},
                    {"secretSizes", secretSizes},
                    {"parts", parts}};
    entry.bytes = cost.bytes();
    m_bytes += entry.bytes;
    m_entries.push_back(std::move(entry));
    // Evicts the oldest entries until at most 500 remain and the total is within 4 MiB. An entry
    // that alone exceeds the budget is evicted as well, which leaves the log empty.
    while (!m_entries.empty() &&
           (qsizetype(m_entries.size()) > kMaxEntries || m_bytes > kBudgetBytes)) {
        m_bytes -= m_entries.front().bytes;
        m_entries.pop_front();
    }
}

QJsonArray RequestLog::entries() const {
    QJsonArray all;
    for (const Entry &entry : m_entries)
        all.append(entry.json);
    return all;
}

void RequestLog::clear() {
    m_entries.clear();
    // The running cost is reset together with the entries.
    m_bytes = 0;
}

} // namespace kestrune::devserver
