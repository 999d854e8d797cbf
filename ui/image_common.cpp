/*
 * Resolves image names to files under the :/images/ resource prefix and loads them. The plain name
 * is tried first, then its @2x and @3x forms, and the device pixel ratio comes from the file name
 * that matched. Results are cached by name. Also builds solid-colour images.
 */
#include "ui/image_common.h"

#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QRegularExpression>
#include <QWidget>

#include <cmath>

#include "ui/view_size.h"

namespace kestrune {

namespace {

const QString kPrefix = QStringLiteral(":/images/");

// "@2x" in a file name gives its scale.
qreal scaleOfFileName(const QString &fileName) {
    static const QRegularExpression scale(QStringLiteral("@([23])x\\.[A-Za-z]+$"));
    const QRegularExpressionMatch m = scale.match(fileName);
    return m.hasMatch() ? m.captured(1).toDouble() : 1.0;
}

} // namespace

QString imageResourcePath(const QString &name) {
    // A name holding '/' is refused, so every lookup stays directly under the prefix.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return QString();
    QStringList candidates;
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("png") || suffix == QLatin1String("jpg") ||
        suffix == QLatin1String("jpeg")) {
        const QString base = name.left(name.size() - suffix.size() - 1);
        const QString ext = name.mid(base.size());
        candidates << name << base + QStringLiteral("@2x") + ext
                   << base + QStringLiteral("@3x") + ext;
    } else {
        // A bare name such as "guide_01" tries guide_01.png, @2x.png and @3x.png, then the same
        // three in .jpg; the first one present wins.
        for (const char *ext : {".png", ".jpg"}) {
            const QString e = QString::fromLatin1(ext);
            candidates << name + e << name + QStringLiteral("@2x") + e
                       << name + QStringLiteral("@3x") + e;
        }
    }
    for (const QString &candidate : std::as_const(candidates)) {
        if (QFileInfo::exists(kPrefix + candidate))
            return kPrefix + candidate;
    }
    return QString();
}

QImage imageNamed(const QString &name) {
    static QHash<QString, QImage> cache;
    const auto hit = cache.constFind(name);
    if (hit != cache.constEnd())
        return *hit;
    const QString path = imageResourcePath(name);
    QImage image;
    if (!path.isEmpty() && image.load(path))
        image.setDevicePixelRatio(scaleOfFileName(path));
    // Misses are cached as null images too, so an unknown name is searched only once.
    cache.insert(name, image);
    return image;
}

QImage imageWithColor(const QColor &color) {
    return imageWithColor(color, QRectF(0, 0, 1, 1));
}

QImage imageWithColor(const QColor &color, const QRectF &frame) {
    // Sizes are rounded up with at least one pixel per side: a 0.5 by 10.2 frame gives a 1 by 11
    // image.
    const int w = std::max(1, int(std::ceil(frame.width())));
    const int h = std::max(1, int(std::ceil(frame.height())));
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The rectangle keeps its origin inside the image: frame (2,2,4,4) gives a 4 by 4 image with
    // only its lower-right 2 by 2 filled.
    painter.fillRect(QRectF(frame.topLeft(), frame.size()), color);
    return image;
}

QImage imageFromColor(const QWidget *view, const QColor &color) {
    const QSizeF s = size(view);
    QImage image(std::max(1, int(std::ceil(s.width()))), std::max(1, int(std::ceil(s.height()))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

} // namespace kestrune
