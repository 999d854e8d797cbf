/*
 * Implements the shared drawing helpers: a canvas factory, gradient and bokeh backgrounds, font
 * choice, centred text and vector icons. Each icon saves the painter, translates to the box's
 * top-left and scales every coordinate by s, the box width, then restores the painter. Callers can
 * therefore draw icons of any size one after another without pen, brush or transform changes
 * leaking out. Only the box's width is read, so a taller box does not stretch an icon.
 */
#include "drawing.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRandomGenerator>

namespace kestrune::draw {

QImage canvas(int width, int height, const QColor &fill) {
    // Premultiplied ARGB keeps an alpha channel, so a transparent fill stays transparent and later
    // painting can composite against it.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

void verticalGradient(QPainter &p, const QRectF &rect, const QColor &top, const QColor &bottom) {
    // The gradient runs from the rectangle's top-left to its bottom-left point, so it is vertical
    // and spans exactly the rectangle's height.
    QLinearGradient g(rect.topLeft(), rect.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(rect, g);
}

void bokeh(QPainter &p, const QRectF &rect, int seed, int count, qreal maxRadius) {
    // A fixed seed makes the circle layout identical on every run, so regenerated pictures don't
    // change. Different seeds give different layouts.
    QRandomGenerator rng{quint32(seed)};
    // save and restore keep the NoPen and changing brush from reaching the caller.
    p.save();
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        // The radius lies between 30% and 100% of maxRadius; for example, maxRadius 120 gives
        // radii from 36 to 120.
        const qreal r = maxRadius * (0.3 + 0.7 * rng.generateDouble());
        const QPointF c(rect.left() + rect.width() * rng.generateDouble(),
                        rect.top() + rect.height() * rng.generateDouble());
        // bounded(22) yields 0 to 21, so alpha runs from 10 to 31 and the circles stay faint
        // white.
        p.setBrush(QColor(255, 255, 255, 10 + rng.bounded(22)));
        p.drawEllipse(c, r, r);
    }
    p.restore();
}

QFont font(qreal pixelSize, int weight) {
    QFont f;
    // Families are tried in order, so a later one is used where an earlier one isn't installed.
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                   QStringLiteral("DejaVu Sans")});
    // The pixel size is truncated to an int, so 30.9 becomes 30.
    f.setPixelSize(int(pixelSize));
    f.setWeight(QFont::Weight(weight));
    return f;
}

void centredText(QPainter &p, const QRectF &rect, const QString &text, const QFont &f,
                 const QColor &color) {
    p.save();
    p.setFont(f);
    p.setPen(color);
    // The text is centred both horizontally and vertically, and wraps at word boundaries when it
    // is wider than rect.
    p.drawText(rect, Qt::AlignCenter | Qt::TextWordWrap, text);
    p.restore();
}

namespace {

// Round caps and joins soften stroke ends and corners. With RoundCap, a point drawn with a wide
// pen, as in iconList, shows as a round dot of the pen's width.
QPen strokePen(const QColor &color, qreal width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

} // namespace

void iconCamera(QPainter &p, const QRectF &box, const QColor &color) {
    const qreal s = box.width();
    p.save();
    p.translate(box.topLeft());
    // The stroke is 6% of the box width, so a 220-pixel box strokes 13.2 pixels wide.
    p.setPen(strokePen(color, s * 0.06));
    p.setBrush(Qt::NoBrush);
    QPainterPath body;
    body.addRoundedRect(QRectF(s * 0.08, s * 0.28, s * 0.84, s * 0.58), s * 0.08, s * 0.08);
    p.drawPath(body);
    QPainterPath hump;
    hump.moveTo(s * 0.32, s * 0.28);
    hump.lineTo(s * 0.38, s * 0.16);
    hump.lineTo(s * 0.62, s * 0.16);
    hump.lineTo(s * 0.68, s * 0.28);
    p.drawPath(hump);
    p.drawEllipse(QPointF(s * 0.5, s * 0.57), s * 0.17, s * 0.17);
    // The lens centre and the small dot at the top right are filled, while the outer lens circle
    // above was only stroked.
    p.setBrush(color);
    p.drawEllipse(QPointF(s * 0.5, s * 0.57), s * 0.06, s * 0.06);
    p.drawEllipse(QPointF(s * 0.8, s * 0.4), s * 0.025, s * 0.025);
    p.restore();
}

void iconCar(QPainter &p, const QRectF &box, const QColor &color, const QColor &window) {
    const qreal s = box.width();
    p.save();
    p.translate(box.topLeft());
    // Shapes are filled with no outline. window colours the glass, the two lights and the grille,
    // and color is set again afterwards for the wheels below the body.
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    QPainterPath body;
    body.moveTo(s * 0.10, s * 0.62);
    body.lineTo(s * 0.14, s * 0.46);
    body.lineTo(s * 0.26, s * 0.44);
    body.lineTo(s * 0.34, s * 0.28);
    body.lineTo(s * 0.66, s * 0.28);
    body.lineTo(s * 0.74, s * 0.44);
    body.lineTo(s * 0.86, s * 0.46);
    body.lineTo(s * 0.90, s * 0.62);
    body.lineTo(s * 0.90, s * 0.72);
    body.lineTo(s * 0.10, s * 0.72);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(window);
    QPainterPath glass;
    glass.moveTo(s * 0.30, s * 0.44);
    glass.lineTo(s * 0.37, s * 0.32);
    glass.lineTo(s * 0.63, s * 0.32);
    glass.lineTo(s * 0.70, s * 0.44);
    glass.closeSubpath();
    p.drawPath(glass);
    p.drawEllipse(QPointF(s * 0.22, s * 0.55), s * 0.045, s * 0.045);
    p.drawEllipse(QPointF(s * 0.78, s * 0.55), s * 0.045, s * 0.045);
    p.drawRoundedRect(QRectF(s * 0.38, s * 0.56, s * 0.24, s * 0.08), s * 0.01, s * 0.01);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(s * 0.14, s * 0.70, s * 0.14, s * 0.10), s * 0.03, s * 0.03);
    p.drawRoundedRect(QRectF(s * 0.72, s * 0.70, s * 0.14, s * 0.10), s * 0.03, s * 0.03);
    p.restore();
}

void iconPin(QPainter &p, const QRectF &box, const QColor &color) {
    const qreal s = box.width();
    p.save();
    p.translate(box.topLeft());
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    QPainterPath pin;
    pin.moveTo(s * 0.5, s * 0.92);
    pin.cubicTo(s * 0.30, s * 0.66, s * 0.18, s * 0.52, s * 0.18, s * 0.38);
    // The arc starts at 180 degrees, the left point of the 0.64 circle at y 0.38 where the curve
    // ended. It sweeps -180 degrees clockwise over the top to x 0.82.
    pin.arcTo(QRectF(s * 0.18, s * 0.06, s * 0.64, s * 0.64), 180, -180);
    pin.cubicTo(s * 0.82, s * 0.52, s * 0.70, s * 0.66, s * 0.5, s * 0.92);
    pin.addEllipse(QPointF(s * 0.5, s * 0.38), s * 0.12, s * 0.12);
    // Odd-even filling turns the inner circle, which lies inside the teardrop, into a hole.
    pin.setFillRule(Qt::OddEvenFill);
    p.drawPath(pin);
    p.restore();
}

void iconUpload(QPainter &p, const QRectF &box, const QColor &color) {
    const qreal s = box.width();
    p.save();
    p.translate(box.topLeft());
    p.setPen(strokePen(color, s * 0.07));
    p.setBrush(Qt::NoBrush);
    QPainterPath cloud;
    cloud.moveTo(s * 0.28, s * 0.72);
    // The three arcs run from the cloud's bottom-left over its bumps to the right. arcTo joins
    // each arc to the current point with a straight segment, and the bottom stays open.
    cloud.arcTo(QRectF(s * 0.06, s * 0.42, s * 0.30, s * 0.30), 270, -180);
    cloud.arcTo(QRectF(s * 0.22, s * 0.16, s * 0.48, s * 0.48), 160, -140);
    cloud.arcTo(QRectF(s * 0.62, s * 0.40, s * 0.32, s * 0.32), 90, -180);
    p.drawPath(cloud);
    // The shaft starts below the cloud's base (0.88 against 0.72), and the two head strokes meet
    // it at 0.48.
    p.drawLine(QPointF(s * 0.5, s * 0.88), QPointF(s * 0.5, s * 0.48));
    p.drawLine(QPointF(s * 0.38, s * 0.60), QPointF(s * 0.5, s * 0.48));
    p.drawLine(QPointF(s * 0.62, s * 0.60), QPointF(s * 0.5, s * 0.48));
    p.restore();
}

void iconList(QPainter &p, const QRectF &box, const QColor &color) {
    const qreal s = box.width();
    p.save();
    p.translate(box.topLeft());
    p.setPen(strokePen(color, s * 0.09));
    for (int i = 0; i < 3; ++i) {
        // The rows fall at 25%, 50% and 75% of s.
        const qreal y = s * (0.25 + 0.25 * i);
        p.drawPoint(QPointF(s * 0.14, y));
        p.drawLine(QPointF(s * 0.34, y), QPointF(s * 0.88, y));
    }
    p.restore();
}

void iconBubble(QPainter &p, const QRectF &box, const QColor &color) {
    const qreal s = box.width();
    p.save();
    p.translate(box.topLeft());
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(s * 0.10, s * 0.16, s * 0.80, s * 0.56), s * 0.14, s * 0.14);
    QPainterPath tail;
    tail.moveTo(s * 0.28, s * 0.66);
    tail.lineTo(s * 0.24, s * 0.88);
    tail.lineTo(s * 0.48, s * 0.70);
    tail.closeSubpath();
    // The bubble and its tail are united and filled as one shape.
    p.drawPath(bubble.united(tail));
    p.setPen(strokePen(Qt::transparent, 1));
    // DestinationOut makes each dot erase what lies beneath it, so the dots become transparent
    // holes rather than black. This relies on the target having an alpha channel.
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    p.setBrush(Qt::black);
    // The dot centres sit at 32%, 50% and 68% of s.
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(s * (0.32 + 0.18 * i), s * 0.44), s * 0.055, s * 0.055);
    p.restore();
}

void iconPerson(QPainter &p, const QRectF &box, const QColor &color) {
    const qreal s = box.width();
    p.save();
    p.translate(box.topLeft());
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QPointF(s * 0.5, s * 0.32), s * 0.18, s * 0.18);
    QPainterPath body;
    body.moveTo(s * 0.14, s * 0.90);
    body.cubicTo(s * 0.14, s * 0.62, s * 0.32, s * 0.54, s * 0.5, s * 0.54);
    body.cubicTo(s * 0.68, s * 0.54, s * 0.86, s * 0.62, s * 0.86, s * 0.90);
    body.closeSubpath();
    p.drawPath(body);
    p.restore();
}

void iconShield(QPainter &p, const QRectF &box, const QColor &color, const QColor &inner) {
    const qreal s = box.width();
    p.save();
    p.translate(box.topLeft());
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    QPainterPath shield;
    shield.moveTo(s * 0.5, s * 0.04);
    shield.cubicTo(s * 0.64, s * 0.14, s * 0.80, s * 0.16, s * 0.90, s * 0.16);
    shield.cubicTo(s * 0.90, s * 0.56, s * 0.78, s * 0.80, s * 0.5, s * 0.96);
    shield.cubicTo(s * 0.22, s * 0.80, s * 0.10, s * 0.56, s * 0.10, s * 0.16);
    shield.cubicTo(s * 0.20, s * 0.16, s * 0.36, s * 0.14, s * 0.5, s * 0.04);
    p.drawPath(shield);
    // The car fills the middle 60% of the shield in the inner colour, and the shield colour is
    // reused for its windows. The painter is already translated, so this box is relative to the
    // shield, and iconCar's own save and restore nest inside this one.
    iconCar(p, QRectF(s * 0.2, s * 0.2, s * 0.6, s * 0.6), inner, color);
    p.restore();
}

void iconBell(QPainter &p, const QRectF &box, const QColor &color) {
    const qreal s = box.width();
    p.save();
    p.translate(box.topLeft());
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    QPainterPath bell;
    bell.moveTo(s * 0.16, s * 0.72);
    bell.cubicTo(s * 0.26, s * 0.62, s * 0.26, s * 0.50, s * 0.26, s * 0.42);
    bell.cubicTo(s * 0.26, s * 0.24, s * 0.38, s * 0.16, s * 0.5, s * 0.16);
    bell.cubicTo(s * 0.62, s * 0.16, s * 0.74, s * 0.24, s * 0.74, s * 0.42);
    bell.cubicTo(s * 0.74, s * 0.50, s * 0.74, s * 0.62, s * 0.84, s * 0.72);
    bell.closeSubpath();
    p.drawPath(bell);
    // The clapper sits below the rim at 0.80, and the small knob on top at 0.14.
    p.drawEllipse(QPointF(s * 0.5, s * 0.80), s * 0.08, s * 0.08);
    p.drawEllipse(QPointF(s * 0.5, s * 0.14), s * 0.05, s * 0.05);
    p.restore();
}

void iconCheck(QPainter &p, const QRectF &box, const QColor &color, qreal width) {
    const qreal s = box.width();
    p.save();
    p.translate(box.topLeft());
    // Unlike the other icons, the stroke width is taken as given and is not scaled by s.
    p.setPen(strokePen(color, width));
    p.setBrush(Qt::NoBrush);
    QPainterPath tick;
    tick.moveTo(s * 0.22, s * 0.52);
    tick.lineTo(s * 0.42, s * 0.72);
    tick.lineTo(s * 0.78, s * 0.30);
    p.drawPath(tick);
    p.restore();
}

} // namespace kestrune::draw
