/*
 * Paints a navigation bar across the status strip and the bar row, and lays out a centred title, a
 * back button and two buttons borrowed from the shown NavigationItem. showItem switches items and
 * re-subscribes to the item's changed signal. refresh takes new buttons into the bar and hands
 * back old ones through releaseButtons, and layoutContent then places everything in the row below
 * the status strip.
 */
#include "platform/navigation_bar.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include "platform/navigation_item.h"
#include "platform/theme.h"

namespace kestrune {

namespace {

constexpr int kSideMargin = 8;

QIcon backChevron() {
    // Drawn at three times the logical size with a device pixel ratio of 3, so the path, given in
    // 24-point coordinates, stays sharp on dense screens.
    QPixmap pixmap(QSize(24, 24) * 3);
    pixmap.setDevicePixelRatio(3);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(NavigationBar::tintColor(), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    path.moveTo(15, 4);
    path.lineTo(7, 12);
    path.lineTo(15, 20);
    p.drawPath(path);
    return QIcon(pixmap);
}

} // namespace

QColor NavigationBar::barColor() {
    return themeColor();
}

QColor NavigationBar::tintColor() {
    return Qt::white;
}

QFont NavigationBar::titleFont() {
    QFont font = QApplication::font();
    font.setPixelSize(20);
    font.setBold(true);
    return font;
}

NavigationBar::NavigationBar(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("navigationBar"));
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("navigationTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFont(titleFont());
    QPalette pal = m_title->palette();
    pal.setColor(QPalette::WindowText, tintColor());
    m_title->setPalette(pal);

    // The back button carries no title, only the chevron.
    m_back = new QToolButton(this);
    m_back->setObjectName(QStringLiteral("navigationBack"));
    m_back->setIcon(backChevron());
    m_back->setIconSize(QSize(24, 24));
    m_back->setAutoRaise(true);
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    m_back->hide();
    connect(m_back, &QToolButton::clicked, this, &NavigationBar::backTapped);
}

void NavigationBar::showItem(NavigationItem *item, bool backAllowed) {
    // The same item only refreshes, because backAllowed may have changed.
    if (m_item != item) {
        if (m_item)
            disconnect(m_item, nullptr, this, nullptr);
        releaseButtons();
        m_item = item;
        if (item)
            connect(item, &NavigationItem::changed, this, &NavigationBar::refresh);
    }
    m_backAllowed = backAllowed;
    refresh();
}

void NavigationBar::releaseButtons() {
    // Back to the item, which owns them.
    for (QPointer<QWidget> *slot : {&m_left, &m_right}) {
        // These are guarded pointers, so a button deleted elsewhere is null here and is skipped.
        if (*slot) {
            (*slot)->hide();
            (*slot)->setParent(nullptr);
        }
        *slot = nullptr;
    }
}

void NavigationBar::refresh() {
    QWidget *left = m_item ? m_item->leftBarButton() : nullptr;
    QWidget *right = m_item ? m_item->rightBarButton() : nullptr;
    // Buttons are reparented only when the item hands out different ones.
    if (left != m_left || right != m_right) {
        releaseButtons();
        m_left = left;
        m_right = right;
        for (QWidget *button : {left, right}) {
            if (button) {
                button->setParent(this);
                button->show();
            }
        }
    }
    m_title->setText(m_item ? m_item->title() : QString());
    // A left button takes the back button's place.
    m_back->setVisible(m_backAllowed && !left && !(m_item && m_item->hidesBackButton()));
    layoutContent();
}

void NavigationBar::layoutContent() {
    const int top = kStatusHeight;
    const int w = width();
    int leftEdge = 0;
    int rightEdge = w;
    if (m_back->isVisibleTo(this)) {
        m_back->setGeometry(0, top, kBarHeight, kBarHeight);
        leftEdge = kBarHeight;
    }
    if (m_left) {
        const int bw = qMin(m_left->sizeHint().width(), w / 3);
        // The width is the size hint capped at a third of the bar, but never below the 44-point
        // row height.
        m_left->setGeometry(kSideMargin, top, qMax(bw, kBarHeight), kBarHeight);
        leftEdge = m_left->geometry().right() + 1;
    }
    if (m_right) {
        const int bw = qMax(qMin(m_right->sizeHint().width(), w / 3), kBarHeight);
        m_right->setGeometry(w - kSideMargin - bw, top, bw, kBarHeight);
        rightEdge = m_right->geometry().left();
    }
    // The title stays centred on the bar, clear of the buttons on both sides.
    const int side = qMax(leftEdge, w - rightEdge) + kSideMargin;
    m_title->setGeometry(side, top, qMax(0, w - 2 * side), kBarHeight);
}

void NavigationBar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // The whole widget, status strip included, is filled with the bar colour.
    p.fillRect(rect(), barColor());
}

void NavigationBar::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layoutContent();
}

} // namespace kestrune
