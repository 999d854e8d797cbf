#pragma once

// A phone label: one line by default (cut at the end), any number of lines with
// setNumberOfLines(0), text colour and alignment, the system font; touches pass through.
// A label of at most N lines (N > 1) draws its own lines: no more than N, and only lines
// that fit whole in its height, the last one ended with "…" when text is left over.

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

    // What a label of at most N lines (N > 1) draws: each line with its rectangle.
    struct ShownLine {
        QString text;
        QRectF rect;
    };
    QVector<ShownLine> shownLines() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyPalette();
    bool drawsOwnLines() const;

    QColor m_color = Qt::black;
    QColor m_background = Qt::transparent;
    int m_lines = 1;
};

} // namespace kestrune
