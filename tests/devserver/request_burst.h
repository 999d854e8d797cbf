#pragma once

// Requests sent to the local server at once, each on a connection of its own, for tests of
// what the server does while it works through them.

#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QTcpSocket>

namespace kestrune::test {

class RequestBurst {
public:
    // Connects every request first, then sends them all (raw HTTP, as httpPost makes).
    RequestBurst(quint16 port, const QList<QByteArray> &requests);

    bool connected() const { return m_connected; }
    int size() const { return int(m_sockets.size()); }
    // Requests whose whole answer has arrived.
    int answeredCount() const;
    // Waits for the i-th answer on its socket alone (no other events are handled meanwhile).
    bool waitForAnswer(int i, int timeoutMs);
    // Requests whose whole answer has arrived, taking in what the sockets have received.
    int answeredNow();
    // The JSON object of the i-th answer once it has arrived whole.
    std::optional<QJsonObject> answer(int i) const;

private:
    std::vector<std::unique_ptr<QTcpSocket>> m_sockets;
    bool m_connected = true;
};

// Sends the requests at once and, after them, a profile fetch of the demo account; waits
// for every answer. How many of the requests had been answered when the profile fetch was
// (-1 when not every answer came, or the fetch failed); answers gets their JSON objects.
int answeredBeforeAProfileFetch(quint16 port, const QList<QByteArray> &requests,
                                QList<QJsonObject> *answers = nullptr);

} // namespace kestrune::test
