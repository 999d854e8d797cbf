#pragma once

// A request body that can be read once, front to back. Qt's HTTP layer sends a request
// again by itself when a kept-alive connection closes before the reply comes, rewinding
// the body to do so; a POST must reach the server once per user action (a second copy of
// an upload is a second record), so this body refuses to rewind once reading has begun,
// and Qt then ends the request with ContentReSendError instead of sending it again.

#include <QByteArray>
#include <QIODevice>

namespace kestrune {

class OneShotBody : public QIODevice {
    Q_OBJECT
public:
    explicit OneShotBody(QByteArray bytes, QObject *parent = nullptr);

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_bytes.size(); }
    // Only forward, or to where it stands; never back once a byte was read.
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    bool m_started = false;
};

} // namespace kestrune
