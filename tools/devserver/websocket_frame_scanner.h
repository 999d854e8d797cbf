#pragma once

// Follows the frame boundaries of one direction of a WebSocket byte stream, a few bytes at
// a time, without keeping payloads: the relay in front of the push gateway uses it to find
// each frame header a client sends and check that the frame is masked, as every client
// frame must be.

#include <QByteArray>
#include <QtGlobal>

namespace kestrune::devserver {

class WebSocketFrameScanner {
public:
    enum class Masking { Required, Ignored };
    enum class Result { Ok, UnmaskedFrame, BadLength };

    explicit WebSocketFrameScanner(Masking masking) : m_masking(masking) {}

    // Scans the next bytes of the stream. After a result other than Ok the stream is broken
    // and the scanner must not be fed again.
    Result scan(const QByteArray &bytes);

    // True between frames (no header or payload partly seen).
    bool atFrameBoundary() const { return m_header.isEmpty() && m_payloadLeft == 0; }

private:
    // Bytes of the whole header once its first two bytes are known; 0 before.
    qsizetype headerSize() const;

    Masking m_masking;
    QByteArray m_header;       // the header of the current frame read so far
    quint64 m_payloadLeft = 0; // payload bytes of the current frame still to come
};

} // namespace kestrune::devserver
