#pragma once

// A row of page dots, centred: the current page's dot in one colour, the others in another.

#include <QColor>
#include <QWidget>

namespace kestrune {

class PageControl : public QWidget {
    Q_OBJECT
public:
    explicit PageControl(QWidget *parent = nullptr);

    int numberOfPages() const { return m_pages; }
    void setNumberOfPages(int pages);
    int currentPage() const { return m_current; }
    void setCurrentPage(int page); // kept within 0..pages-1
    QColor pageIndicatorTintColor() const { return m_other; }
    void setPageIndicatorTintColor(const QColor &color);
    QColor currentPageIndicatorTintColor() const { return m_currentColor; }
    void setCurrentPageIndicatorTintColor(const QColor &color);
    void setHidesForSinglePage(bool hides);

    // The dot centres, in the control's coordinates.
    QList<QPointF> dotCentres() const;

signals:
    void currentPageChanged(int page);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_pages = 0;
    int m_current = 0;
    bool m_hidesForSinglePage = false;
    QColor m_other{255, 255, 255, 128};
    QColor m_currentColor{255, 255, 255};
};

} // namespace kestrune
