#pragma once

// The status-bar banner: one line of text drawn over the status-bar strip of the key
// window, in a success or an error style, with an optional activity indicator and a
// progress bar along its bottom edge. One banner shows at a time; showing a new one
// replaces the old one and its time limit, so an older banner's timer never hides a
// newer banner.

#include <functional>

#include <QObject>
#include <QPointer>
#include <QString>

class QTimer;
class QWidget;

namespace kestrune {

class StatusBannerView;

enum class BannerStyle { Success, Error };

// What the banner shows now; tests read it.
struct BannerState {
    bool showing = false;
    QString text;
    BannerStyle style = BannerStyle::Success;
    bool activityIndicator = false;
    float progress = 0; // 0..1
};

class StatusBanner : public QObject {
    Q_OBJECT
public:
    static constexpr int kSlideMs = 250;

    // The process-wide banner (made on first use, destroyed with the application).
    static StatusBanner &instance();

    // Shows `text` in `style`; a duration of 0 or less keeps it until replaced. The
    // progress bar starts empty.
    void show(const QString &text, BannerStyle style, int durationMs);
    void setActivityIndicator(bool on);
    // Clamped to 0..1; a value that is not a number counts as 0.
    void setProgress(float fraction);
    void dismiss(bool animated = true);

    bool isShowing() const { return m_state.showing; }
    BannerState state() const { return m_state; }

    // A task that must run later even if whoever asked has gone, unless the banner was
    // reset in between (tests reset it between cases).
    void runLater(int ms, std::function<void()> task);
    // Hides the banner at once and drops tasks queued with runLater.
    void reset();

signals:
    void changed();

private:
    explicit StatusBanner(QObject *parent);
    StatusBannerView *viewForKeyWindow();

    BannerState m_state;
    QTimer *m_timer = nullptr;
    QPointer<StatusBannerView> m_view;
    quint64 m_epoch = 0;
};

} // namespace kestrune
