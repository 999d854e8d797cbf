#pragma once

// A plain ("custom") phone button: per-state title, title colour, image and stretched
// background image (normal, highlighted while pressed, selected, disabled; a state without
// its own value falls back to normal), a background colour, a border and corner radius, and
// content alignment with a left inset. clicked() is the touch-up-inside event.

#include <QAbstractButton>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QMarginsF>

namespace kestrune {

class Button : public QAbstractButton {
    Q_OBJECT
public:
    enum class State { Normal, Highlighted, Selected, Disabled };

    explicit Button(QWidget *parent = nullptr);

    void setTitle(const QString &title, State state = State::Normal);
    QString title(State state = State::Normal) const;
    void setTitleColor(const QColor &color, State state = State::Normal);
    QColor titleColor(State state = State::Normal) const;
    void setImage(const QImage &image, State state = State::Normal);
    QImage image(State state = State::Normal) const;
    void setBackgroundImage(const QImage &image, State state = State::Normal);
    QImage backgroundImage(State state = State::Normal) const;

    void setBackgroundColor(const QColor &color);
    QColor backgroundColor() const { return m_background; }
    void setTitleFont(const QFont &font);
    void setBorder(qreal width, const QColor &color);
    void setCornerRadius(qreal radius);
    void setContentHorizontalAlignment(Qt::Alignment alignment);
    void setContentEdgeInsets(const QMarginsF &insets);

    // Selected is a lasting state of its own, apart from the press.
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    // The state shown now: disabled, else highlighted while pressed, else selected, else
    // normal.
    State currentState() const;
    QString currentTitle() const { return title(currentState()); }
    QColor currentTitleColor() const { return titleColor(currentState()); }
    QImage currentImage() const { return image(currentState()); }
    QImage currentBackgroundImage() const { return backgroundImage(currentState()); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    template <typename T>
    T forState(const QHash<State, T> &values, State state, const T &fallback) const;

    QHash<State, QString> m_titles;
    QHash<State, QColor> m_titleColors;
    QHash<State, QImage> m_images;
    QHash<State, QImage> m_backgrounds;
    QColor m_background = Qt::transparent;
    qreal m_borderWidth = 0;
    QColor m_borderColor;
    qreal m_radius = 0;
    Qt::Alignment m_alignment = Qt::AlignHCenter;
    QMarginsF m_insets;
    bool m_selected = false;
};

} // namespace kestrune
