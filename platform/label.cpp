#include "platform/label.h"

#include <QPainter>
#include <QTextDocument>

#include "platform/theme.h"

namespace kestrune {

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
    for (const auto &run : runs)
        html += QStringLiteral("<span style=\"color:%1\">%2</span>")
                    .arg(run.second.name(QColor::HexArgb), run.first.toHtmlEscaped());
    setTextFormat(Qt::RichText);
    QLabel::setText(html.replace(QLatin1Char('\n'), QStringLiteral("<br/>")));
}

void Label::paintEvent(QPaintEvent *event) {
    if (m_background.alpha() > 0) {
        QPainter p(this);
        p.fillRect(rect(), m_background);
    }
    if (m_lines != 1 || textFormat() == Qt::RichText) {
        QLabel::paintEvent(event);
        return;
    }
    // One line, cut at the end as the phone does.
    QPainter p(this);
    p.setFont(font());
    p.setPen(m_color);
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, width());
    p.drawText(rect(), int(alignment()), shown);
}

} // namespace kestrune
