/*
 * Builds a Motion JPEG AVI in memory and writes it in one go. Each frame is JPEG-encoded into a
 * "00dc" chunk of the movi list, and an idx1 entry records its offset and size. Header chunks take
 * the first frame's size, the frame count and the rate. Every chunk goes through Chunk, which
 * prefixes a little-endian length and pads odd data to an even size, and List, which nests chunks
 * under a four-byte kind. Returns false on no frames, a failed JPEG encode or a failed or short
 * write.
 */
#include "tests/engine_video/mjpeg_avi.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>

namespace kestrune::test {
namespace {

// Appends the value as four little-endian bytes; Append16 does the same with two.
void Append32(QByteArray *out, quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out->append(bytes, 4);
}

void Append16(QByteArray *out, quint16 value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out->append(bytes, 2);
}

// The size field counts the data only, and a zero pad byte follows odd data, so a 5-byte payload
// takes 8 + 5 + 1 = 14 bytes.
QByteArray Chunk(const char *tag, const QByteArray &data) {
    QByteArray out(tag, 4);
    Append32(&out, static_cast<quint32>(data.size()));
    out += data;
    if (data.size() % 2 != 0)
        out += '\0';
    return out;
}

QByteArray List(const char *kind, const QByteArray &data) {
    return Chunk("LIST", QByteArray(kind, 4) + data);
}

} // namespace

bool WriteMjpegAvi(const QString &path, const QList<QImage> &frames, int framesPerSecond) {
    if (frames.isEmpty())
        return false;
    const quint32 w = static_cast<quint32>(frames.first().width());
    const quint32 h = static_cast<quint32>(frames.first().height());
    const quint32 n = static_cast<quint32>(frames.size());
    const quint32 fps = static_cast<quint32>(framesPerSecond);

    QByteArray mainHeader; // avih
    // The first value is microseconds per frame: 25 fps gives 40000.
    for (quint32 v : {1000000 / fps, 0u, 0u, 0x10u, n, 0u, 1u, 0u, w, h, 0u, 0u, 0u, 0u})
        Append32(&mainHeader, v);
    QByteArray streamHeader("vidsMJPG", 8); // strh
    Append32(&streamHeader, 0);
    Append16(&streamHeader, 0);
    Append16(&streamHeader, 0);
    for (quint32 v : {0u, 1u, fps, 0u, n, 0u, 0xFFFFFFFFu, 0u})
        Append32(&streamHeader, v);
    for (quint16 v : {quint16(0), quint16(0), quint16(w), quint16(h)})
        Append16(&streamHeader, v);
    QByteArray format; // strf: the bitmap header of the JPEG frames
    Append32(&format, 40);
    Append32(&format, w);
    Append32(&format, h);
    Append16(&format, 1);
    Append16(&format, 24);
    format += "MJPG";
    for (quint32 v : {w * h * 3, 0u, 0u, 0u, 0u})
        Append32(&format, v);
    const QByteArray headers =
        List("hdrl", Chunk("avih", mainHeader) +
                         List("strl", Chunk("strh", streamHeader) + Chunk("strf", format)));

    QByteArray movie;
    QByteArray index;
    // Offsets count from the "movi" kind tag, so the first frame sits at 4. Each step adds the
    // padded chunk size, header included.
    quint32 offset = 4;
    for (const QImage &frame : frames) {
        QBuffer jpeg;
        jpeg.open(QIODevice::WriteOnly);
        if (!frame.save(&jpeg, "JPEG", 95))
            return false;
        const QByteArray chunk = Chunk("00dc", jpeg.data());
        index += "00dc";
        Append32(&index, 0x10); // a key frame
        Append32(&index, offset);
        // The recorded size is the unpadded JPEG length, matching the chunk's size field.
        Append32(&index, static_cast<quint32>(jpeg.data().size()));
        offset += static_cast<quint32>(chunk.size());
        movie += chunk;
    }
    const QByteArray body =
        QByteArray("AVI ") + headers + List("movi", movie) + Chunk("idx1", index);
    QByteArray file("RIFF");
    // The RIFF size counts everything after this field, starting with "AVI ".
    Append32(&file, static_cast<quint32>(body.size()));
    file += body;

    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(file) == file.size();
}

} // namespace kestrune::test
