/*
 * Serves a byte array as a read-only device that may seek back freely until the first byte is
 * read.
 */
#include "net/one_shot_body.h"

#include <cstring>

namespace kestrune {

OneShotBody::OneShotBody(QByteArray bytes, QObject *parent)
    : QIODevice(parent), m_bytes(std::move(bytes)) {
    open(QIODevice::ReadOnly);
}

bool OneShotBody::seek(qint64 pos) {
    // Seeking to the current position or forward still succeeds after reading has begun.
    if (m_started && pos < this->pos())
        return false;
    return QIODevice::seek(pos);
}

qint64 OneShotBody::readData(char *data, qint64 maxSize) {
    const qint64 at = pos();
    const qint64 count = qMin(maxSize, qint64(m_bytes.size()) - at);
    if (count <= 0)
        return at >= m_bytes.size() ? -1 : 0;
    m_started = true;
    std::memcpy(data, m_bytes.constData() + at, size_t(count));
    return count;
}

} // namespace kestrune
