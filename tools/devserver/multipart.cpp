/*
 * Splits multipart/form-data bodies into named parts. boundaryOf takes the boundary parameter from
 * a content type, and parseMultipart walks the body from delimiter to delimiter, reading each
 * part's headers and keeping its bytes unchanged. Both rely on headerParameter to read name=value
 * pairs. A body that departs from the expected layout anywhere gives no result at all, not the
 * parts found so far.
 */
#include "tools/devserver/multipart.h"

namespace kestrune::devserver {
namespace {

// The value of a parameter (name="x" or name=x) of a header such as Content-Disposition.
std::optional<QString> headerParameter(const QByteArray &header, const QByteArray &parameter) {
    // Parameter names compare case-insensitively and the first match wins. For `form-data;
    // name="a"; filename="b.txt"` and parameter "name", the piece `filename=...` does not match
    // and `name="a"` gives a.
    const QList<QByteArray> pieces = header.split(';');
    for (const QByteArray &raw : pieces) {
        const QByteArray piece = raw.trimmed();
        const int equals = piece.indexOf('=');
        if (equals < 0 || piece.left(equals).trimmed().toLower() != parameter)
            continue;
        QByteArray value = piece.mid(equals + 1).trimmed();
        // Quotes are stripped only when both ends carry one; `""` yields empty text.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return QString::fromUtf8(value);
    }
    return std::nullopt;
}

} // namespace

QByteArray boundaryOf(const QByteArray &contentType) {
    // The type is compared case-insensitively after trimming. Any other type gives an empty
    // boundary, which parseMultipart refuses.
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data"))
        return QByteArray();
    const std::optional<QString> boundary = headerParameter(contentType, "boundary");
    return boundary ? boundary->toUtf8() : QByteArray();
}

std::optional<QList<FormPart>> parseMultipart(const QByteArray &body, const QByteArray &boundary) {
    if (boundary.isEmpty())
        return std::nullopt;
    // The search starts at the first delimiter, so any preamble before it is skipped.
    const QByteArray delimiter = "--" + boundary;
    QList<FormPart> parts;
    qsizetype position = body.indexOf(delimiter);
    if (position < 0)
        return std::nullopt;
    while (true) {
        position += delimiter.size();
        // Right after a delimiter, "--" ends the body and CRLF starts a part. For boundary XYZ,
        // `--XYZ\r\nContent-Disposition: form-data; name="a"\r\n\r\nhello\r\n--XYZ--` yields one
        // part named a with body hello.
        if (body.mid(position, 2) == "--")
            return parts; // closing delimiter
        if (body.mid(position, 2) != "\r\n")
            return std::nullopt;
        position += 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", position);
        if (headersEnd < 0)
            return std::nullopt;
        // A part ends at the next CRLF followed by the delimiter; that CRLF belongs to the
        // delimiter, not to the body.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headersEnd + 4);
        if (next < 0)
            return std::nullopt;

        FormPart part;
        // Lines are split on '\n' and trimmed, which drops the '\r' of each CRLF. Lines without a
        // colon are ignored.
        const QList<QByteArray> headers = body.mid(position, headersEnd - position).split('\n');
        bool named = false;
        for (const QByteArray &rawHeader : headers) {
            const QByteArray header = rawHeader.trimmed();
            const int colon = header.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray key = header.left(colon).trimmed().toLower();
            const QByteArray value = header.mid(colon + 1).trimmed();
            if (key == "content-disposition") {
                if (const auto name = headerParameter(value, "name")) {
                    part.name = *name;
                    named = true;
                }
                part.fileName = headerParameter(value, "filename");
            } else if (key == "content-type") {
                part.contentType = value;
            }
        }
        // A part without a name parameter makes the whole body malformed.
        if (!named)
            return std::nullopt;
        part.body = body.mid(headersEnd + 4, next - (headersEnd + 4));
        parts.append(part);
        // Skips the CRLF so position lands on the delimiter itself, which the loop then steps
        // over.
        position = next + 2;
    }
}

} // namespace kestrune::devserver
