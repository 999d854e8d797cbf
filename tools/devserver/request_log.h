#pragma once

// What the server received, for tests to read back (/control/received): per request its
// method, path, content type and sizes, the first bytes of each text field and the names,
// sizes and file names of the first parts; password fields by size only. Whatever clients
// send, it holds at most kMaxEntries requests and about kBudgetBytes: the oldest go first.

#include <deque>

#include <QJsonArray>
#include <QJsonObject>

namespace kestrune::devserver {

struct Request;

class RequestLog {
public:
    static constexpr qsizetype kMaxEntries = 500;
    static constexpr qsizetype kBudgetBytes = 4 * 1024 * 1024;
    static constexpr qsizetype kValuePrefixBytes = 1024;
    static constexpr qsizetype kNamePrefixBytes = 128;
    static constexpr qsizetype kMaxPartsListed = 64;

    // endpoint: the request's key for switches ("User/Login.do").
    void add(const Request &request, const QString &endpoint);
    // Oldest first.
    QJsonArray entries() const;
    void clear();
    // What the kept entries are estimated to take.
    qsizetype bytes() const { return m_bytes; }

private:
    struct Entry {
        QJsonObject json;
        qsizetype bytes = 0;
    };
    std::deque<Entry> m_entries;
    qsizetype m_bytes = 0;
};

} // namespace kestrune::devserver
