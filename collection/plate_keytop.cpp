/*
 * Draws the key-top balloon. balloonPath traces the outline for a stem position, and
 * createKeytopImageWithKind fills that outline with a grey gradient in an image scaled to the
 * device. The widget paints that image and then the title over the body. keytopOffset gives where
 * the widget's corner goes relative to the key it enlarges.
 */
#include "collection/plate_keytop.h"

#include <QGraphicsDropShadowEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "platform/theme.h"

namespace kestrune {

namespace {

constexpr qreal kBodyLeft = 15;
constexpr qreal kBodyRight = 67;
constexpr qreal kBodyTop = 10;
constexpr qreal kNeckTop = 64;
constexpr qreal kStemTop = 89;
constexpr qreal kStemBottom = 114;
constexpr qreal kStemWidth = 32;
constexpr qreal kRadius = 7;

// Kind 2 puts the stem at x 15..47, flush with the body's left side. Kind 0 puts it at 35..67,
// flush with the right side. Anything else puts it at 25..57, whose centre, 41, is the body's
// centre.
qreal stemLeft(int kind) {
    switch (kind) {
    case 2:
        return kBodyLeft;
    case 0:
        return kBodyRight - kStemWidth;
    default:
        return 25;
    }
}

// The outline runs clockwise from the body's top-left: round top corners, right side down to y 64,
// neck to the stem, rounded stem bottom, then back up and through the neck to the start.
QPainterPath balloonPath(int kind) {
    const qreal sl = stemLeft(kind);
    const qreal sr = sl + kStemWidth;
    QPainterPath path;
    path.moveTo(kBodyLeft, kBodyTop + kRadius);
    // Angles count counter-clockwise from three o'clock, so a negative sweep turns clockwise,
    // matching the direction of the path.
    path.arcTo(QRectF(kBodyLeft, kBodyTop, 2 * kRadius, 2 * kRadius), 180, -90);
    path.lineTo(kBodyRight - kRadius, kBodyTop);
    path.arcTo(QRectF(kBodyRight - 2 * kRadius, kBodyTop, 2 * kRadius, 2 * kRadius), 90, -90);
    path.lineTo(kBodyRight, kNeckTop);
    // The neck: vertical tangents at both ends.
    path.cubicTo(kBodyRight, kNeckTop + 7, sr, kStemTop - 7, sr, kStemTop);
    path.lineTo(sr, kStemBottom - kRadius);
    path.arcTo(QRectF(sr - 2 * kRadius, kStemBottom - 2 * kRadius, 2 * kRadius, 2 * kRadius), 0,
               -90);
    path.lineTo(sl + kRadius, kStemBottom);
    path.arcTo(QRectF(sl, kStemBottom - 2 * kRadius, 2 * kRadius, 2 * kRadius), 270, -90);
    path.lineTo(sl, kStemTop);
    path.cubicTo(sl, kStemTop - 7, kBodyLeft, kNeckTop + 7, kBodyLeft, kNeckTop);
    path.closeSubpath();
    return path;
}

} // namespace

QImage createKeytopImageWithKind(int kind, qreal scale) {
    // At scale 2 the image is 164 x 248 pixels. The pixel ratio set below lets painting use
    // points.
    QImage image(QSize(qRound(kKeytopWidth * scale), qRound(kKeytopHeight * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A vertical gradient from the body's top (10) to the stem's bottom (114), with stops at 0,
    // 1/3, 2/3 and 1.
    QLinearGradient gradient(0, kBodyTop, 0, kStemBottom);
    const qreal greys[] = {0.95, 0.85, 0.675, 0.8};
    for (int i = 0; i < 4; ++i)
        gradient.setColorAt(i / 3.0,
                            QColor::fromRgbF(float(greys[i]), float(greys[i]), float(greys[i])));
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawPath(balloonPath(kind));
    return image;
}

QPointF keytopOffset(int kind) {
    // A y of -71 puts the stem's top (89) 18 points below the key's top. For kind 1, the x of -27
    // places the stem from 2 points left of the key's left edge.
    const qreal x = kind == 2 ? -16 : kind == 1 ? -27 : -38;
    return {x, -71};
}

PlateKeytopBalloon::PlateKeytopBalloon(int kind, const QString &title, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_title(title),
      m_image(createKeytopImageWithKind(kind, parent ? parent->devicePixelRatioF() : 2)) {
    // Presses pass through to the widgets beneath, so the balloon does not capture the finger.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(kKeytopWidth, kKeytopHeight);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor::fromRgbF(0.1f, 0.1f, 0.1f));
    shadow->setOffset(0, 3);
    shadow->setBlurRadius(5);
    setGraphicsEffect(shadow);
}

void PlateKeytopBalloon::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawImage(QRectF(0, 0, kKeytopWidth, kKeytopHeight), m_image);
    // The label area is the balloon's body, x 15..67, y 10..70.
    const QRectF label(15, 10, 52, 60);
    QFont font = systemFont(44);
    // The named family comes first, and the system font's own family is the fallback.
    font.setFamilies({QStringLiteral("GurmukhiMN"), font.family()});
    p.setFont(font);
    // The title's light shadow, then the title.
    p.setPen(Qt::white);
    p.drawText(label.translated(0, 1), Qt::AlignCenter, m_title);
    p.setPen(Qt::black);
    p.drawText(label, Qt::AlignCenter, m_title);
}

} // namespace kestrune
