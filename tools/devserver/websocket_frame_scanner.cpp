/*
 * Follows WebSocket frame boundaries. It gathers each header in m_header until headerSize reports
 * it complete, then decodes the payload length into m_payloadLeft and skips that many bytes. Both
 * carry over between scan calls, so a header or payload may be split across any chunks.
 */
#include "tools/devserver/websocket_frame_scanner.h"

#include <QtEndian>

namespace kestrune::devserver {
namespace {

constexpr quint8 kMaskBit = 0x80;
constexpr quint8 kLengthBits = 0x7f;
constexpr quint8 kLength16 = 126; // a 16-bit length follows
constexpr quint8 kLength64 = 127; // a 64-bit length follows
constexpr qsizetype kMaskKeySize = 4;

} // namespace

// Only the second byte is needed. For example, 0xFE has the mask bit set and length 126, giving 2
// + 2 + 4 = 8 bytes. Until two bytes have arrived the size is unknown, so 0 is returned.
qsizetype WebSocketFrameScanner::headerSize() const {
    if (m_header.size() < 2)
        return 0;
    const quint8 second = quint8(m_header.at(1));
    const quint8 length = second & kLengthBits;
    const qsizetype extended = length == kLength16 ? 2 : length == kLength64 ? 8 : 0;
    return 2 + extended + ((second & kMaskBit) ? kMaskKeySize : 0);
}

WebSocketFrameScanner::Result WebSocketFrameScanner::scan(const QByteArray &bytes) {
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (m_payloadLeft > 0) {
            const quint64 taken = std::min<quint64>(m_payloadLeft, quint64(bytes.size() - at));
            m_payloadLeft -= taken;
            at += qsizetype(taken);
            continue;
        }
        m_header.append(bytes.at(at++));
        // The check runs as soon as the second byte lands, before any extended length, so an
        // unmasked frame is refused at its earliest byte.
        if (m_header.size() == 2 && m_masking == Masking::Required &&
            !(quint8(m_header.at(1)) & kMaskBit))
            return Result::UnmaskedFrame;
        const qsizetype size = headerSize();
        if (size == 0 || m_header.size() < size)
            continue;
        const quint8 length = quint8(m_header.at(1)) & kLengthBits;
        const uchar *extended = reinterpret_cast<const uchar *>(m_header.constData()) + 2;
        if (length == kLength16)
            m_payloadLeft = qFromBigEndian<quint16>(extended);
        else if (length == kLength64)
            m_payloadLeft = qFromBigEndian<quint64>(extended);
        else
            m_payloadLeft = length;
        // A 64-bit length must leave its top bit clear.
        if (m_payloadLeft >> 63)
            return Result::BadLength;
        m_header.clear();
    }
    return Result::Ok;
}

} // namespace kestrune::devserver
