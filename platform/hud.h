#pragma once

// A HUD laid over a view: either a spinner (the rest of the view dimmed, input
// swallowed, shown until its owner hides it) or a text tip (a dark rounded box with a
// label and a detail line, hidden by itself after a delay; taps go through it to what lies
// beneath, so none is lost while a tip shows). Shown and hidden with a fade;
// once hidden it removes itself from the view tree and is destroyed.

#include <QString>
#include <QWidget>

class QVariantAnimation;
class QTimer;

namespace kestrune {

class Hud : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
public:
    enum class Mode { Spinner, Text };

    static constexpr int kFadeMs = 300;
    static constexpr int kTipMargin = 10;
    static constexpr int kSpinnerMargin = 20;

    // A spinner over `view` (the key window when null), fading in when animated.
    static Hud *showSpinner(QWidget *view, bool animated = true);
    // A text tip over `view` (the key window when null): `details` in the bold 15-point
    // system font, a 10-point margin; hidden, animated, after `durationMs`.
    static Hud *showTip(QWidget *view, const QString &details, int durationMs = 1000);

    // The HUDs over `view`, oldest first (a later one lies over an earlier one).
    static QList<Hud *> hudsIn(const QWidget *view);

    Mode mode() const { return m_mode; }
    QString labelText() const { return m_label; }
    void setLabelText(const QString &text);
    QString detailsText() const { return m_details; }
    void setDetailsText(const QString &text);
    QFont labelFont() const;
    QFont detailsFont() const;

    // Hides (fading when animated), then removes and destroys itself. Safe to call more
    // than once.
    void hideAnimated(bool animated = true);
    void hideAfter(int ms);
    bool isHiding() const { return m_hiding; }

    // The rounded box in the HUD's own coordinates.
    QRect bezelRect() const;
    int margin() const { return m_margin; }
    void setMargin(int margin);

    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);

signals:
    void hidden();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Hud(QWidget *view, Mode mode);
    void showAnimated(bool animated);
    void finishHide();
    QSize contentSize() const;

    Mode m_mode;
    QString m_label;
    QString m_details;
    qreal m_opacity = 1.0;
    int m_spinnerStep = 0;
    int m_margin = kSpinnerMargin;
    bool m_hiding = false;
    QTimer *m_spinTimer = nullptr;
    QTimer *m_hideTimer = nullptr;
    QVariantAnimation *m_fade = nullptr;
};

} // namespace kestrune
