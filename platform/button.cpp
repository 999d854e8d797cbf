/*
 * Draws a push button entirely by hand. Each per-state value lives in its own hash and is resolved
 * by forState: the state's own value, else the Normal value, else a fixed default. currentState
 * decides which state applies. paintEvent stacks the background colour, the stretched background
 * image, a row holding image then title, and finally the border.
 */
#include "platform/button.h"

#include <QPainter>
#include <QPainterPath>

#include "platform/theme.h"

namespace kestrune {

namespace {
// Inserted between the image and the title only when both are present.
constexpr qreal kImageTitleGap = 4;
} // namespace

Button::Button(QWidget *parent) : QAbstractButton(parent) {
    setFont(systemFont(15));
    // The button never takes keyboard focus, so pressing it leaves the focus where it was.
    setFocusPolicy(Qt::NoFocus);
    // The look depends on isDown(), so both press and release repaint.
    connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
}

// Example: with Highlighted unset and Normal set to "OK", the Highlighted lookup gives "OK". With
// nothing set at all, the fallback is returned (an empty title or image, a white colour).
template <typename T>
T Button::forState(const QHash<State, T> &values, State state, const T &fallback) const {
    const auto it = values.constFind(state);
    if (it != values.constEnd())
        return *it;
    const auto normal = values.constFind(State::Normal);
    return normal != values.constEnd() ? *normal : fallback;
}

void Button::setTitle(const QString &title, State state) {
    m_titles.insert(state, title);
    if (state == State::Normal)
        setText(title); // keeps accessibility and tests that read text() working
    update();
}

QString Button::title(State state) const {
    return forState(m_titles, state, QString());
}

void Button::setTitleColor(const QColor &color, State state) {
    m_titleColors.insert(state, color);
    update();
}

QColor Button::titleColor(State state) const {
    // A plain button's title is white unless told otherwise.
    return forState(m_titleColors, state, whiteColor());
}

void Button::setImage(const QImage &image, State state) {
    m_images.insert(state, image);
    update();
}

QImage Button::image(State state) const {
    return forState(m_images, state, QImage());
}

void Button::setBackgroundImage(const QImage &image, State state) {
    m_backgrounds.insert(state, image);
    update();
}

QImage Button::backgroundImage(State state) const {
    return forState(m_backgrounds, state, QImage());
}

void Button::setBackgroundColor(const QColor &color) {
    m_background = color;
    update();
}

// setFont schedules a repaint itself, and the new font feeds both paintEvent and sizeHint.
void Button::setTitleFont(const QFont &font) {
    setFont(font);
}

void Button::setBorder(qreal width, const QColor &color) {
    m_borderWidth = width;
    m_borderColor = color;
    update();
}

void Button::setCornerRadius(qreal radius) {
    m_radius = radius;
    update();
}

void Button::setContentHorizontalAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

void Button::setContentEdgeInsets(const QMarginsF &insets) {
    m_insets = insets;
    update();
}

void Button::setSelected(bool selected) {
    m_selected = selected;
    update();
}

// The order matters: a disabled button never shows pressed, and a selected button shows
// Highlighted while it is held down.
Button::State Button::currentState() const {
    if (!isEnabled())
        return State::Disabled;
    if (isDown())
        return State::Highlighted;
    if (m_selected)
        return State::Selected;
    return State::Normal;
}

QSize Button::sizeHint() const {
    const QFontMetrics metrics(font());
    // Ignores any image. Example: a 40-point-wide title with an 18-point line height gives 60x30.
    return QSize(metrics.horizontalAdvance(currentTitle()) + 20, metrics.height() + 12);
}

void Button::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = rect();
    QPainterPath shape;
    shape.addRoundedRect(bounds, m_radius, m_radius);
    // The clip is used only for rounded corners, so a background image is cut to the shape.
    if (m_radius > 0)
        p.setClipPath(shape);
    if (m_background.alpha() > 0)
        p.fillPath(shape, m_background);
    const QImage background = currentBackgroundImage();
    if (!background.isNull())
        p.drawImage(bounds, background); // stretched over the whole button
    // A plain button without a highlighted look of its own dims its content while pressed.
    const State state = currentState();
    // Dims at opacity 0.6 in two cases: pressed with no highlighted title colour or image of its
    // own, or disabled with no disabled title colour.
    const bool dim = (state == State::Highlighted && !m_titleColors.contains(State::Highlighted) &&
                      !m_images.contains(State::Highlighted)) ||
                     (state == State::Disabled && !m_titleColors.contains(State::Disabled));
    const QImage img = currentImage();
    const QString title = currentTitle();
    const QRectF area = bounds.marginsRemoved(m_insets);
    const QSizeF imageSize =
        img.isNull() ? QSizeF() : img.deviceIndependentSize().boundedTo(area.size());
    const qreal titleWidth = title.isEmpty() ? 0 : QFontMetricsF(font()).horizontalAdvance(title);
    const qreal gap = (!img.isNull() && !title.isEmpty()) ? kImageTitleGap : 0;
    // Example: an area 200 wide holding a 20-point image, the 4-point gap and a 60-point title
    // gives a total of 84. Centred, x starts 58 points from the area's left.
    const qreal total = std::min(area.width(), imageSize.width() + gap + titleWidth);
    qreal x = area.left() + (area.width() - total) / 2;
    // If both flags are set, left wins.
    if (m_alignment & Qt::AlignLeft)
        x = area.left();
    else if (m_alignment & Qt::AlignRight)
        x = area.right() - total;
    p.setOpacity(dim ? 0.6 : 1.0);
    if (!img.isNull()) {
        p.drawImage(QRectF(x, area.center().y() - imageSize.height() / 2, imageSize.width(),
                           imageSize.height()),
                    img);
        x += imageSize.width() + gap;
    }
    if (!title.isEmpty()) {
        p.setPen(currentTitleColor());
        p.setFont(font());
        // The title may use everything from x to the area's right edge, and is drawn left-aligned
        // within it.
        const QRectF titleRect(x, area.top(), std::max<qreal>(0, area.right() - x), area.height());
        const QString shown =
            QFontMetricsF(font()).elidedText(title, Qt::ElideMiddle, titleRect.width() + 0.5);
        p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
    p.setOpacity(1.0);
    if (m_borderWidth > 0) {
        // The border is drawn unclipped and inset by half its width, so the whole stroke lies
        // inside the button.
        p.setClipping(false);
        p.setPen(QPen(m_borderColor, m_borderWidth));
        p.setBrush(Qt::NoBrush);
        const qreal inset = m_borderWidth / 2;
        p.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), m_radius, m_radius);
    }
}

} // namespace kestrune
