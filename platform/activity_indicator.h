#pragma once

// A spinning activity indicator (twelve fading spokes), hidden while stopped by default.

#include <QColor>
#include <QWidget>

#include "platform/theme.h"

class QTimer;

namespace kestrune {

class ActivityIndicatorView : public QWidget {
    Q_OBJECT
public:
    enum class Style { Gray, White, WhiteLarge };

    explicit ActivityIndicatorView(Style style = Style::Gray, QWidget *parent = nullptr);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const;
    void setHidesWhenStopped(bool hides);
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *m_timer = nullptr;
    QColor m_color;
    int m_step = 0;
    bool m_hidesWhenStopped = true;
};

// A thin progress bar: the done part in the tint colour over a light track.
class ProgressView : public QWidget {
    Q_OBJECT
public:
    explicit ProgressView(QWidget *parent = nullptr);

    float progress() const { return m_progress; }
    void setProgress(float fraction); // kept within 0..1; not-a-number counts as 0
    void setProgressTintColor(const QColor &color);
    void setTrackTintColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    float m_progress = 0;
    QColor m_tint = themeColor();
    QColor m_track{0xb7, 0xb7, 0xb7};
};

} // namespace kestrune
