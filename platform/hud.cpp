/*
 * Overlays a parent view with a dimming spinner or a word-wrapped tip, drawn centred in a rounded
 * bezel. It follows the parent's size through an event filter on it. Showing fades the opacity in;
 * hiding fades it out, then detaches the Hud, emits hidden() and deletes it later. The spinner
 * swallows pointer input, while a tip lets it pass through.
 */
#include "platform/hud.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>
#include <QtMath>

#include "platform/app_window.h"

namespace kestrune {

namespace {

constexpr int kSpinnerSize = 37;
constexpr int kSpacing = 4;
constexpr int kSpokes = 12;

// The 100000-point height never limits wrapping. Empty text gives an empty rect, which adds no
// height.
QRect textRect(const QFont &font, const QString &text, int maxWidth) {
    if (text.isEmpty())
        return {};
    return QFontMetrics(font).boundingRect(QRect(0, 0, maxWidth, 100000),
                                           Qt::AlignHCenter | Qt::TextWordWrap, text);
}

} // namespace

// Covers the whole parent. The spinner advances one of 12 spokes every 80 ms, a full turn every
// 960 ms.
Hud::Hud(QWidget *view, Mode mode) : QWidget(view), m_mode(mode) {
    setObjectName(QStringLiteral("hud"));
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(view->rect());
    view->installEventFilter(this);
    m_margin = mode == Mode::Text ? kTipMargin : kSpinnerMargin;
    if (mode == Mode::Text)
        setAttribute(Qt::WA_TransparentForMouseEvents);
    if (mode == Mode::Spinner) {
        m_spinTimer = new QTimer(this);
        connect(m_spinTimer, &QTimer::timeout, this, [this] {
            m_spinnerStep = (m_spinnerStep + 1) % kSpokes;
            update();
        });
        m_spinTimer->start(80);
    }
}

Hud *Hud::showSpinner(QWidget *view, bool animated) {
    // Without a view, the Hud goes to the key window, which may be the hidden fallback.
    auto *hud = new Hud(view ? view : AppWindow::keyWindow(), Mode::Spinner);
    hud->showAnimated(animated);
    return hud;
}

Hud *Hud::showTip(QWidget *view, const QString &details, int durationMs) {
    auto *hud = new Hud(view ? view : AppWindow::keyWindow(), Mode::Text);
    hud->m_details = details;
    hud->showAnimated(true);
    hud->hideAfter(durationMs);
    return hud;
}

// Only direct children of the view are returned, not Huds nested deeper.
QList<Hud *> Hud::hudsIn(const QWidget *view) {
    QList<Hud *> huds;
    if (!view)
        return huds;
    // children() keeps the stacking order: later entries lie above earlier ones.
    for (QObject *child : view->children()) {
        if (auto *hud = qobject_cast<Hud *>(child))
            huds.append(hud);
    }
    return huds;
}

void Hud::setLabelText(const QString &text) {
    m_label = text;
    update();
}

void Hud::setDetailsText(const QString &text) {
    m_details = text;
    update();
}

void Hud::setMargin(int margin) {
    m_margin = margin;
    update();
}

QFont Hud::labelFont() const {
    QFont font = QApplication::font();
    font.setPixelSize(16);
    font.setBold(true);
    return font;
}

QFont Hud::detailsFont() const {
    // Tips use the bold 15-point system font for their detail line.
    QFont font = QApplication::font();
    // 15 pixels for tips, 12 under a spinner.
    font.setPixelSize(m_mode == Mode::Text ? 15 : 12);
    font.setBold(true);
    return font;
}

void Hud::showAnimated(bool animated) {
    show();
    raise();
    // Raising the Hud puts it above the strip too, so the strip is raised back over it when the
    // parent is an AppWindow.
    if (auto *window = qobject_cast<AppWindow *>(parentWidget()))
        window->keepStatusBarOnTop();
    if (!animated)
        return;
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(kFadeMs);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { setOpacity(v.toReal()); });
    // Starts fully transparent so nothing flashes before the first animation value arrives.
    setOpacity(0.0);
    m_fade->start();
}

void Hud::hideAfter(int ms) {
    // A single timer is reused; calling again restarts the countdown.
    if (!m_hideTimer) {
        m_hideTimer = new QTimer(this);
        m_hideTimer->setSingleShot(true);
        m_hideTimer->setTimerType(Qt::PreciseTimer);
        connect(m_hideTimer, &QTimer::timeout, this, [this] { hideAnimated(true); });
    }
    m_hideTimer->start(ms);
}

void Hud::hideAnimated(bool animated) {
    // Later calls do nothing, so finishHide runs once per Hud.
    if (m_hiding)
        return;
    m_hiding = true;
    if (m_hideTimer)
        m_hideTimer->stop();
    // Stops the fade-in so the two animations cannot fight; the fade-out starts from the current
    // opacity.
    if (m_fade)
        m_fade->stop();
    if (!animated) {
        finishHide();
        return;
    }
    auto *fade = new QVariantAnimation(this);
    fade->setDuration(kFadeMs);
    fade->setStartValue(m_opacity);
    fade->setEndValue(0.0);
    connect(fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { setOpacity(v.toReal()); });
    connect(fade, &QVariantAnimation::finished, this, &Hud::finishHide);
    fade->start();
}

void Hud::finishHide() {
    hide();
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    emit hidden();
    // Out of the view tree at once; the object goes from the event loop, since this may
    // run inside one of its own slots.
    setParent(nullptr);
    deleteLater();
}

void Hud::setOpacity(qreal opacity) {
    m_opacity = qBound(0.0, opacity, 1.0);
    update();
}

QSize Hud::contentSize() const {
    // Example: a 375-wide view with a 20-point margin leaves 295 points for text.
    const int maxWidth = qMax(0, width() - 4 * m_margin);
    const QRect label = textRect(labelFont(), m_label, maxWidth);
    const QRect details = textRect(detailsFont(), m_details, maxWidth);
    int w = qMax(label.width(), details.width());
    int h = 0;
    // Spacing is added only between parts that are present.
    auto add = [&h](int part) {
        if (part <= 0)
            return;
        if (h > 0)
            h += kSpacing;
        h += part;
    };
    if (m_mode == Mode::Spinner) {
        w = qMax(w, kSpinnerSize);
        add(kSpinnerSize);
    }
    add(label.height());
    add(details.height());
    return {w, h};
}

QRect Hud::bezelRect() const {
    QSize size = contentSize() + QSize(2 * m_margin, 2 * m_margin);
    // Example: a 100x60 spinner bezel becomes 100x100.
    if (m_mode == Mode::Spinner)
        size = size.expandedTo(QSize(size.height(), size.width())); // square at least
    QRect bezel(QPoint(0, 0), size);
    bezel.moveCenter(rect().center());
    return bezel;
}

void Hud::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    if (m_mode == Mode::Spinner)
        p.fillRect(rect(), QColor(0, 0, 0, 77)); // dims the rest of the view

    const QRect bezel = bezelRect();
    QPainterPath path;
    path.addRoundedRect(bezel, 10, 10);
    p.fillPath(path, QColor(0, 0, 0, 204));

    const int maxWidth = bezel.width() - 2 * m_margin;
    const QSize content = contentSize();
    // The content block is centred vertically in the bezel.
    int y = bezel.top() + (bezel.height() - content.height()) / 2;
    if (m_mode == Mode::Spinner) {
        const QPointF c(bezel.center().x() + 0.5, y + kSpinnerSize / 2.0);
        for (int i = 0; i < kSpokes; ++i) {
            // The spoke at the current step has age 0 and is fully opaque; each step older loses
            // 18 alpha, down to 57 at age 11.
            const int age = (kSpokes + m_spinnerStep - i) % kSpokes;
            QColor spoke(255, 255, 255, 255 - age * 18);
            const qreal angle = qDegreesToRadians(i * 360.0 / kSpokes);
            const QPointF dir(qSin(angle), -qCos(angle));
            p.setPen(QPen(spoke, 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(c + dir * 9, c + dir * 17);
        }
        y += kSpinnerSize + kSpacing;
    }
    p.setPen(Qt::white);
    // The label is drawn first, then the details, each wrapped to the bezel's inner width.
    for (const auto &[font, text] : {std::pair{labelFont(), m_label}, {detailsFont(), m_details}}) {
        if (text.isEmpty())
            continue;
        const QRect r = textRect(font, text, maxWidth);
        p.setFont(font);
        p.drawText(QRect(bezel.left() + m_margin, y, maxWidth, r.height()),
                   Qt::AlignHCenter | Qt::TextWordWrap, text);
        y += r.height() + kSpacing;
    }
}

bool Hud::event(QEvent *event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        // Tips are mouse-transparent anyway, so their events take the normal path.
        if (m_mode == Mode::Text)
            return QWidget::event(event);
        event->accept(); // nothing under the spinner gets the input
        return true;
    default:
        return QWidget::event(event);
    }
}

bool Hud::eventFilter(QObject *watched, QEvent *event) {
    // Follows the parent's resizes, so the dimming and centring stay correct.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

} // namespace kestrune
