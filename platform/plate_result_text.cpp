/*
 * Decodes a fixed-size engine text field as UTF-8, up to its first NUL or across its whole size
 * when it has none. Any invalid sequence gives an empty string.
 */
#include "platform/plate_result_text.h"

#include <cstring>

#include <QByteArrayView>
#include <QStringDecoder>

namespace kestrune {

QString plateResultText(const char *text, qsizetype size) {
    const void *end = std::memchr(text, 0, static_cast<size_t>(size));
    const qsizetype length = end ? static_cast<const char *>(end) - text : size;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = utf8(QByteArrayView(text, length));
    return utf8.hasError() ? QString() : decoded;
}

} // namespace kestrune
