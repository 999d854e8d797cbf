/*
 * Draws a label that either keeps to one line and cuts it with an ellipsis, wraps freely when the
 * line count is 0, or lays out its own lines when a limit above 1 is set. In that last case
 * shownLines() computes the lines and their rectangles on a fixed pitch, and paintEvent draws
 * exactly those lines, so tests and painting share one result. Rich text from setColoredText
 * always goes through QLabel's own painting instead.
 */
#include "platform/label.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "platform/theme.h"

namespace kestrune {

namespace {

// Lines of a limited label lie a whole number of points apart, 1.2 times the font size,
// as on the phone (the CJK font's own spacing is wider and would fit fewer lines).
constexpr qreal kLinePitch = 1.2;
// Where the baseline lies in the font's em box (ideographs sit on it).
constexpr qreal kBaselineInEm = 0.88;

} // namespace

Label::Label(QWidget *parent) : QLabel(parent) {
    setFont(systemFont(17));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextFormat(Qt::PlainText);
    applyPalette();
}

Label::Label(const QString &text, QWidget *parent) : Label(parent) {
    setText(text);
}

void Label::applyPalette() {
    QPalette pal = palette();
    // Both roles are set so that QLabel's own painting uses the colour too.
    pal.setColor(QPalette::WindowText, m_color);
    pal.setColor(QPalette::Text, m_color);
    setPalette(pal);
    update();
}

void Label::setTextColor(const QColor &color) {
    m_color = color;
    applyPalette();
}

void Label::setBackgroundColor(const QColor &color) {
    m_background = color;
    update();
}

void Label::setNumberOfLines(int lines) {
    m_lines = lines;
    setWordWrap(lines != 1);
    update();
}

void Label::setTextAlignment(Qt::Alignment alignment) {
    setAlignment((alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
}

void Label::setColoredText(const QList<QPair<QString, QColor>> &runs) {
    QString html;
    // Each run becomes a span whose colour is written in ARGB hex. The text is HTML-escaped so
    // characters like < show as typed, and newlines become <br/> because rich text would otherwise
    // fold them into spaces.
    for (const auto &run : runs)
        html += QStringLiteral("<span style=\"color:%1\">%2</span>")
                    .arg(run.second.name(QColor::HexArgb), run.first.toHtmlEscaped());
    setTextFormat(Qt::RichText);
    QLabel::setText(html.replace(QLatin1Char('\n'), QStringLiteral("<br/>")));
}

bool Label::drawsOwnLines() const {
    return m_lines > 1 && textFormat() != Qt::RichText;
}

QVector<Label::ShownLine> Label::shownLines() const {
    QVector<ShownLine> shown;
    QString all = text();
    if (!drawsOwnLines() || all.isEmpty())
        return shown;
    all.replace(QLatin1Char('\n'), QChar::LineSeparator); // a hard break for the layout
    const QRectF area = contentsRect();
    const qreal em = QFontInfo(font()).pixelSize();
    // E.g. a 17-pixel font gives a pitch of round(20.4) = 20. A 65-high area then fits floor(3.25)
    // = 3 lines, so a limit of 5 shows at most 3. The small epsilon keeps a height of exactly 60
    // at 3 lines despite rounding in the division.
    const qreal pitch = std::max<qreal>(1, std::round(em * kLinePitch));
    const int fitting = std::max(1, int(std::floor(area.height() / pitch + 1e-6)));
    const int allowed = std::min(m_lines, fitting);

    // Word-wrapped at the label's width; a word longer than a line breaks anywhere.
    QTextLayout layout(all, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QVector<QPair<int, int>> ranges;
    layout.beginLayout();
    // Every line of the whole text is laid out, so the number of ranges tells whether text is left
    // over past the lines shown.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(area.width());
        ranges << qMakePair(line.textStart(), line.textLength());
    }
    layout.endLayout();

    const QFontMetricsF metrics(font());
    const int count = std::min<int>(int(ranges.size()), allowed);
    const qreal block = count * pitch;
    qreal top = area.top();
    // The block of shown lines is centred and never pushed above the top. E.g. 3 lines of 20 in a
    // 65-high area start 2.5 lower.
    if (alignment() & Qt::AlignVCenter)
        top += std::max<qreal>(0, (area.height() - block) / 2);
    else if (alignment() & Qt::AlignBottom)
        top += std::max<qreal>(0, area.height() - block);
    for (int i = 0; i < count; ++i) {
        QString line = all.mid(ranges[i].first, ranges[i].second);
        if (i == count - 1 && count < ranges.size()) {
            // The last line shown takes the rest of the text, cut with "…".
            QString rest = all.mid(ranges[i].first);
            // Hard breaks in the remainder become spaces so that it elides as one line.
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            line = metrics.elidedText(rest, Qt::ElideRight, area.width());
        }
        // Trailing breaks and spaces left over from wrapping would shift right- or centre-aligned
        // lines.
        while (line.endsWith(QChar::LineSeparator) || line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        shown << ShownLine{line, QRectF(area.left(), top + i * pitch, area.width(), pitch)};
    }
    return shown;
}

void Label::paintEvent(QPaintEvent *event) {
    if (m_background.alpha() > 0) {
        QPainter p(this);
        p.fillRect(rect(), m_background);
    }
    if (drawsOwnLines()) {
        QPainter p(this);
        p.setFont(font());
        p.setPen(m_color);
        const QFontMetricsF metrics(font());
        const qreal em = QFontInfo(font()).pixelSize();
        for (const ShownLine &line : shownLines()) {
            // The em box centred in the line.
            const qreal baseline =
                line.rect.top() + (line.rect.height() - em) / 2 + em * kBaselineInEm;
            const qreal textWidth = metrics.horizontalAdvance(line.text);
            qreal x = line.rect.left();
            if (alignment() & Qt::AlignRight)
                x = line.rect.right() - textWidth;
            else if (alignment() & Qt::AlignHCenter)
                x = line.rect.left() + (line.rect.width() - textWidth) / 2;
            p.drawText(QPointF(x, baseline), line.text);
        }
        return;
    }
    if (m_lines != 1 || textFormat() == Qt::RichText) {
        QLabel::paintEvent(event);
        return;
    }
    // One line, cut at the end as the phone does.
    QPainter p(this);
    p.setFont(font());
    p.setPen(m_color);
    // The text is cut to the widget's full width and drawn with the label's alignment.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, width());
    p.drawText(rect(), int(alignment()), shown);
}

} // namespace kestrune
