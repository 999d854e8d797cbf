/*
 * Paints a centred row of fixed-size dots for a page count and a current page, and lets mouse
 * events pass through. Changing the count clamps the current page again, and that emits
 * currentPageChanged only if the clamp moves it.
 */
#include "platform/page_control.h"

#include <QPainter>

namespace kestrune {

namespace {
constexpr qreal kDot = 7;
constexpr qreal kSpacing = 9;
} // namespace

PageControl::PageControl(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PageControl::setNumberOfPages(int pages) {
    // A negative count becomes zero. For example, cutting 5 pages on page 4 down to 3 moves the
    // current page to 2.
    m_pages = std::max(0, pages);
    setCurrentPage(m_current);
    update();
}

void PageControl::setCurrentPage(int page) {
    // With no pages, the current page is held at 0.
    const int kept = m_pages > 0 ? std::clamp(page, 0, m_pages - 1) : 0;
    if (kept == m_current)
        return;
    m_current = kept;
    update();
    emit currentPageChanged(m_current);
}

void PageControl::setPageIndicatorTintColor(const QColor &color) {
    m_other = color;
    update();
}

void PageControl::setCurrentPageIndicatorTintColor(const QColor &color) {
    m_currentColor = color;
    update();
}

void PageControl::setHidesForSinglePage(bool hides) {
    m_hidesForSinglePage = hides;
    update();
}

QList<QPointF> PageControl::dotCentres() const {
    QList<QPointF> centres;
    // For example, 3 pages span 3*7 + 2*9 = 39. In a 100-wide control the first centre is at
    // (100-39)/2 + 3.5 = 34, and the next ones are at 50 and 66.
    const qreal total = m_pages * kDot + std::max(0, m_pages - 1) * kSpacing;
    qreal x = (width() - total) / 2 + kDot / 2;
    for (int i = 0; i < m_pages; ++i, x += kDot + kSpacing)
        centres << QPointF(x, height() / 2.0);
    return centres;
}

void PageControl::paintEvent(QPaintEvent *) {
    // Nothing is drawn for zero pages, or for one page when hidesForSinglePage is set.
    if (m_pages == 0 || (m_pages == 1 && m_hidesForSinglePage))
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QList<QPointF> centres = dotCentres();
    for (int i = 0; i < centres.size(); ++i) {
        p.setBrush(i == m_current ? m_currentColor : m_other);
        p.drawEllipse(centres[i], kDot / 2, kDot / 2);
    }
}

} // namespace kestrune
