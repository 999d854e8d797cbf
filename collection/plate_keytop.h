#pragma once

// The balloon that shows an enlarged key top above a pressed plate-keyboard key: a rounded
// body 52 points wide over a stem as wide as the key, joined by a curved neck, filled with
// a grey gradient. The stem sits centred (kind 1), flush left (kind 2) or flush right
// (kind 0) under the body, so balloons of edge keys stay on screen.

#include <QImage>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace kestrune {

inline constexpr int kKeytopWidth = 82;
inline constexpr int kKeytopHeight = 124;

// The balloon picture at `scale` pixels per point (82 x 124 points).
QImage createKeytopImageWithKind(int kind, qreal scale);

// Where the balloon's top-left corner lies relative to its key.
QPointF keytopOffset(int kind);

// The balloon with the key's title in large letters.
class PlateKeytopBalloon : public QWidget {
    Q_OBJECT
public:
    PlateKeytopBalloon(int kind, const QString &title, QWidget *parent);

    int kind() const { return m_kind; }
    QString title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_kind;
    QString m_title;
    QImage m_image;
};

} // namespace kestrune
