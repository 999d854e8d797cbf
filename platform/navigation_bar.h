#pragma once

// The bar of a NavigationController: 64 points high, the theme colour "#2aacff" behind
// the status-bar strip and the 44-point bar itself; a bold 20-point white title, a white
// back chevron without a title, and the top screen's left and right bar buttons.

#include <QPointer>
#include <QWidget>

#include "platform/navigation_item.h"

class QLabel;
class QToolButton;

namespace kestrune {

class NavigationBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStatusHeight = 20;
    static constexpr int kBarHeight = 44;
    static constexpr int kTotalHeight = kStatusHeight + kBarHeight;
    static QColor barColor();  // "#2aacff"
    static QColor tintColor(); // white
    static QFont titleFont();  // bold 20-point system font

    explicit NavigationBar(QWidget *parent = nullptr);

    // Shows the item's title and bar buttons (borrowing the buttons from the item) and a
    // back button when asked and the item has no left button nor hides the back button.
    void showItem(NavigationItem *item, bool backAllowed);
    NavigationItem *item() const { return m_item; }

    QLabel *titleLabel() const { return m_title; }
    QToolButton *backButton() const { return m_back; }

signals:
    void backTapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void releaseButtons();
    void layoutContent();

    QLabel *m_title = nullptr;
    QToolButton *m_back = nullptr;
    QPointer<NavigationItem> m_item;
    QPointer<QWidget> m_left;
    QPointer<QWidget> m_right;
    bool m_backAllowed = false;
};

} // namespace kestrune
