#pragma once

// A phone label: one line by default (cut at the end), any number of lines with
// setNumberOfLines(0), text colour and alignment, the system font; touches pass through.

#include <QLabel>

namespace kestrune {

class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(QWidget *parent = nullptr);
    explicit Label(const QString &text, QWidget *parent = nullptr);

    void setTextColor(const QColor &color);
    QColor textColor() const { return m_color; }
    void setBackgroundColor(const QColor &color);
    // 1: one line; 0: as many as the text needs; n: at most n.
    void setNumberOfLines(int lines);
    int numberOfLines() const { return m_lines; }
    void setTextAlignment(Qt::Alignment alignment); // vertical centring is kept

    // A text in which every character carries a colour (one colour per run), drawn as rich
    // text; setText() goes back to plain text.
    void setColoredText(const QList<QPair<QString, QColor>> &runs);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyPalette();

    QColor m_color = Qt::black;
    QColor m_background = Qt::transparent;
    int m_lines = 1;
};

} // namespace kestrune
