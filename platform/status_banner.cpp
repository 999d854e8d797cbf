/*
 * A single process-wide StatusBanner object keeps the banner's state and a single-shot timer, and
 * draws through a StatusBannerView widget parented to the status-bar strip of the current key
 * window. Each change (show, indicator, progress) updates the state, fetches the view with
 * viewForKeyWindow and hands it the whole state to repaint. When the key window changes, that
 * function rebuilds the view on the new strip. The timer's timeout and explicit calls both end in
 * dismiss, which slides the view up out of the strip. reset bumps an epoch so tasks queued by
 * runLater before it are dropped.
 */
#include "platform/status_banner.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>
#include <QWidget>
#include <QtMath>

#include "platform/app_window.h"

namespace kestrune {

// Draws the banner's state over the status-bar strip.
class StatusBannerView : public QWidget {
public:
    // The view starts one strip-height above the strip, hidden, so sliding it to y 0 brings it
    // down into place; the spinner timer steps through eight spokes.
    explicit StatusBannerView(QWidget *strip) : QWidget(strip) {
        setObjectName(QStringLiteral("statusBanner"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(0, -strip->height(), strip->width(), strip->height());
        hide();
        m_spin = new QTimer(this);
        connect(m_spin, &QTimer::timeout, this, [this] {
            m_step = (m_step + 1) % 8;
            update();
        });
    }

    void present(const BannerState &state) {
        m_state = state;
        // The timer is started only when it is not already running, so repeated presents keep the
        // 100 ms cadence steady.
        if (state.activityIndicator && !m_spin->isActive())
            m_spin->start(100);
        else if (!state.activityIndicator)
            m_spin->stop();
        update();
    }

    // Any running slide is stopped first so two animations never drive the position at once. No
    // start value is set, so a reversed slide continues from wherever the view is now.
    void slide(bool in, bool animated) {
        const QPoint target(0, in ? 0 : -height());
        if (in)
            show();
        if (m_slide)
            m_slide->stop();
        if (!animated) {
            move(target);
            if (!in)
                hide();
            return;
        }
        m_slide = new QPropertyAnimation(this, "pos", this);
        m_slide->setDuration(StatusBanner::kSlideMs);
        m_slide->setEndValue(target);
        // Hiding waits for the slide-out to finish, so the banner stays visible while it moves
        // away.
        if (!in)
            connect(m_slide, &QPropertyAnimation::finished, this, &QWidget::hide);
        m_slide->start(QAbstractAnimation::DeleteWhenStopped);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool error = m_state.style == BannerStyle::Error;
        p.fillRect(rect(), error ? QColor(0xff, 0x3b, 0x30) : QColor(0x4c, 0xd9, 0x64));

        QFont font = this->font();
        font.setPixelSize(12);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        const QFontMetrics fm(font);
        // The text is capped at the width minus 40, leaving room for the spinner; on a 320-wide
        // strip, longer text is elided to 280.
        const int textWidth = qMin(fm.horizontalAdvance(m_state.text), width() - 40);
        QRect textRect(0, 0, textWidth, height());
        textRect.moveCenter(rect().center());
        p.drawText(textRect, Qt::AlignCenter,
                   fm.elidedText(m_state.text, Qt::ElideRight, textWidth));

        if (m_state.activityIndicator) {
            // A small white spinner left of the text.
            const QPointF c(textRect.left() - 12, height() / 2.0);
            for (int i = 0; i < 8; ++i) {
                // The spoke at m_step has age 0 and full alpha; older spokes fade by 25 each. With
                // m_step 3, spoke 2 gets 230 and spoke 4 (age 7) gets 80.
                const int age = (8 + m_step - i) % 8;
                p.setPen(
                    QPen(QColor(255, 255, 255, 255 - age * 25), 1.5, Qt::SolidLine, Qt::RoundCap));
                // Spoke 0 points straight up and the rest follow clockwise every 45°, each drawn
                // from radius 3 to 6.
                const qreal a = qDegreesToRadians(i * 45.0);
                const QPointF d(qSin(a), -qCos(a));
                p.drawLine(c + d * 3, c + d * 6);
            }
        }
        // The bar is 2 high and spans the progress fraction of the width, e.g. 0.5 on 320 gives
        // 160.
        if (m_state.progress > 0) {
            p.fillRect(QRectF(0, height() - 2, width() * m_state.progress, 2),
                       QColor(255, 255, 255, 200));
        }
    }

private:
    BannerState m_state;
    QTimer *m_spin = nullptr;
    int m_step = 0;
    QPointer<QPropertyAnimation> m_slide;
};

StatusBanner::StatusBanner(QObject *parent) : QObject(parent) {
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] { dismiss(true); });
}

StatusBanner &StatusBanner::instance() {
    // The QPointer becomes null if the application object deletes the banner, so a later call
    // makes a new one.
    static QPointer<StatusBanner> banner;
    if (!banner)
        banner = new StatusBanner(QCoreApplication::instance());
    return *banner;
}

// The view is reused only while it sits on the current key window's strip; otherwise a new one is
// built, and a showing banner appears there at once without sliding.
StatusBannerView *StatusBanner::viewForKeyWindow() {
    AppWindow *window = AppWindow::keyWindow();
    if (m_view && m_view->parentWidget() == window->statusBar())
        return m_view;
    // A new key window: the banner moves there, already in place if one is showing.
    delete m_view.data();
    m_view = new StatusBannerView(window->statusBar());
    if (m_state.showing) {
        m_view->present(m_state);
        m_view->slide(true, false);
    }
    return m_view;
}

void StatusBanner::show(const QString &text, BannerStyle style, int durationMs) {
    // A banner that is already shown just changes text; it slides in only when it was hidden, or
    // when its view is a fresh hidden one.
    const bool wasShowing = m_state.showing;
    m_state.showing = true;
    m_state.text = text;
    m_state.style = style;
    m_state.progress = 0;
    // One timer for every banner: restarting it drops the old banner's time limit.
    m_timer->stop();
    // A duration of 0 or less leaves the timer stopped, so only a new show or dismiss ends it.
    if (durationMs > 0)
        m_timer->start(durationMs);
    StatusBannerView *view = viewForKeyWindow();
    view->present(m_state);
    if (!wasShowing || view->isHidden())
        view->slide(true, true);
    emit changed();
}

void StatusBanner::setActivityIndicator(bool on) {
    // The flag is kept while hidden, and show does not clear it, so it carries over to the next
    // banner.
    m_state.activityIndicator = on;
    if (m_state.showing)
        viewForKeyWindow()->present(m_state);
    emit changed();
}

void StatusBanner::setProgress(float fraction) {
    // Progress is ignored while hidden; show resets it to 0 anyway.
    if (!m_state.showing)
        return;
    m_state.progress = qIsNaN(fraction) ? 0.0f : qBound(0.0f, fraction, 1.0f);
    viewForKeyWindow()->present(m_state);
    emit changed();
}

void StatusBanner::dismiss(bool animated) {
    m_timer->stop();
    if (!m_state.showing)
        return;
    m_state.showing = false;
    if (m_view)
        m_view->slide(false, animated);
    emit changed();
}

void StatusBanner::runLater(int ms, std::function<void()> task) {
    // Each task remembers the epoch it was queued in. reset increments the epoch, so older tasks
    // find a mismatch and skip. A destroyed banner, as the context object, cancels them too.
    const quint64 epoch = m_epoch;
    QTimer::singleShot(ms, Qt::PreciseTimer, this, [this, epoch, task = std::move(task)] {
        if (epoch == m_epoch)
            task();
    });
}

void StatusBanner::reset() {
    ++m_epoch;
    dismiss(false);
    // The state is cleared only after dismiss, which needs showing still true to slide the view
    // out. Presenting the empty state stops the spinner.
    m_state = BannerState{};
    if (m_view)
        m_view->present(m_state);
    emit changed();
}

} // namespace kestrune
