#pragma once

// Shows an image in one of the content modes the screens use, with an optional corner
// radius (half the width makes it round), border and background. A tap can be reported.

#include <QColor>
#include <QImage>
#include <QWidget>

namespace kestrune {

enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center };

class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(QWidget *parent = nullptr);
    explicit ImageView(const QImage &image, QWidget *parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    ContentMode contentMode() const { return m_mode; }
    void setContentMode(ContentMode mode);
    // Aspect fill draws past the frame unless clipped, as on the phone.
    void setClipsToBounds(bool clips);
    bool clipsToBounds() const { return m_clips; }
    void setCornerRadius(qreal radius);
    qreal cornerRadius() const { return m_radius; }
    void setBorder(qreal width, const QColor &color);
    void setBackgroundColor(const QColor &color);
    // Off by default, as on the phone: touches pass to the view below.
    void setUserInteractionEnabled(bool enabled);

    // Where the image is drawn, in the view's coordinates.
    QRectF imageRect() const;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QImage m_image;
    ContentMode m_mode = ContentMode::ScaleToFill;
    bool m_clips = false;
    qreal m_radius = 0;
    qreal m_borderWidth = 0;
    QColor m_borderColor;
    QColor m_background = Qt::transparent;
    bool m_interactive = false;
    bool m_pressed = false;
};

} // namespace kestrune
