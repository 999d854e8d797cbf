/*
 * A popup list on a table view. The popup is the table's data source and delegate and forwards
 * sections, rows, heights and taps to its own data source and delegate. The popup widget itself is
 * a full-size backdrop. Below and Above attach to the bound view's parent and open a 180-point
 * list at its edge; other types centre the list on the overlay host, growing it while it fades in.
 * show and dismiss each run an animation group held in m_animation, while m_isShowing and
 * m_closing keep overlapping calls consistent; finishClosing detaches both widgets.
 */
#include "ui/popup_list_view.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

#include "platform/focus_release.h"
#include "platform/overlay_host.h"
#include "platform/theme.h"
#include "ui/view_size.h"

namespace kestrune {

void shadowBorder(QWidget *view) {
    auto *shadow = new QGraphicsDropShadowEffect(view);
    shadow->setColor(lightGreyColor());
    shadow->setOffset(1, 1);
    // With a blur radius of 10, the shadow reaches about 5 points beyond the table.
    shadow->setBlurRadius(10); // a blur radius is twice the shadow radius
    view->setGraphicsEffect(shadow);
}

WQPopupListView::WQPopupListView(QWidget *boundView, WQPopupListViewDataSource *dataSource,
                                 WQPopupListViewDelegate *delegate, int popupType)
    : m_boundView(boundView), m_dataSource(dataSource), m_delegate(delegate),
      m_popupType(popupType) {
    QWidget *host = overlayHost();
    // The backdrop is sized to the overlay host at construction, or 0 by 0 when there is none.
    setFrame(this, QRectF(0, 0, host ? host->width() : 0, host ? host->height() : 0));
    // The table has no parent here: each show places it in a container and each close detaches it,
    // which is why the destructor deletes it by hand.
    m_tableView = new TableView;
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    // The lines end at the last item: a short list shows no empty rows under it.
    m_tableView->setTableFooterView(new QWidget);
    // Resize events of the table are watched so the rounded mask follows its size.
    m_tableView->installEventFilter(this);
    setFocusPolicy(Qt::StrongFocus); // Escape reaches the list
    shadowBorder(m_tableView);
    applyRoundedClip();
    QWidget::hide();
}

WQPopupListView::~WQPopupListView() {
    // Stopping first disconnects any pending finished handler before the pointers it uses are
    // cleared.
    stopAnimation();
    m_dataSource = nullptr;
    m_delegate = nullptr;
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
        // The table may sit in a window that outlives the popup.
        delete m_tableView.data();
    }
}

// An empty rectangle when there is no bound view.
QRectF WQPopupListView::boundFrame() const {
    return m_boundView ? frame(m_boundView) : QRectF();
}

void WQPopupListView::applyRoundedClip() {
    QPainterPath path;
    path.addRoundedRect(QRectF(m_tableView->rect()), 10, 10);
    // The table is masked to a rounded rectangle with a radius of 10, built from the path's
    // polygon.
    m_tableView->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

bool WQPopupListView::eventFilter(QObject *watched, QEvent *event) {
    // The type first: other events also come while the table is being destroyed.
    if (event->type() == QEvent::Resize && watched == m_tableView)
        applyRoundedClip();
    return QWidget::eventFilter(watched, event);
}

void WQPopupListView::stopAnimation() {
    if (m_animation) {
        // The disconnect keeps a cancelled group's finished handler from running; the group is
        // deleted later rather than at once.
        m_animation->disconnect(this);
        m_animation->stop();
        m_animation->deleteLater();
    }
    m_animation = nullptr;
}

void WQPopupListView::show() {
    if (m_isShowing)
        return;
    // A show during the closing animation takes the list back at once.
    if (m_closing) {
        stopAnimation();
        m_closing = false;
    }
    // This undoes the mouse transparency set by dismiss.
    m_tableView->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    const QRectF f = boundFrame();
    QWidget *container = nullptr;
    QRectF target;
    switch (m_popupType) {
    case Below:
    case Above: {
        container = m_boundView ? m_boundView->parentWidget() : nullptr;
        if (!container)
            return;
        // Bound frame (20,100,200,40): Below starts as a zero-height strip at y 140 and ends at
        // (20,140,200,180); Above ends at (20,-80,200,180).
        const qreal y = m_popupType == Below ? f.bottom() : f.top();
        setParent(container);
        // The backdrop covers the whole container, so presses outside the list land on it.
        setGeometry(container->rect());
        QWidget::show();
        m_tableView->setParent(container);
        setFrame(m_tableView, QRectF(f.left(), y, f.width(), 0));
        target = m_popupType == Below ? QRectF(f.left(), f.bottom(), f.width(), 180)
                                      : QRectF(f.left(), f.top() - 180, f.width(), 180);
        break;
    }
    default: {
        container = overlayHost();
        if (!container)
            return;
        addOverlayTo(container, this);
        // The list is centred: its left edge is half of what is left after kListWidth, and its top
        // edge half of what is left after kListHeight.
        target = QRectF((container->width() - kListWidth) / 2,
                        (container->height() - kListHeight) / 2, kListWidth, kListHeight);
        m_tableView->setParent(container);
        break;
    }
    }
    m_tableView->show();
    m_tableView->raise();

    // Each show clips the table to its rounded bounds again (the shadow goes with it).
    m_opacity = new QGraphicsOpacityEffect(m_tableView);
    m_tableView->setGraphicsEffect(m_opacity);
    auto *group = new QParallelAnimationGroup(this);
    if (m_popupType == Below || m_popupType == Above) {
        auto *grow = new QPropertyAnimation(m_tableView, "geometry");
        grow->setDuration(kAnimationMs);
        // No start value is set, so the list grows from its current geometry, the zero-height
        // strip.
        grow->setEndValue(target.toRect());
        if (m_popupType == Below)
            group->addAnimation(grow);
        else
            delete grow; // opens at once when the animation ends
    } else {
        // Grows from half size and fades in.
        const QRectF half(target.center() - QPointF(target.width() / 4, target.height() / 4),
                          target.size() / 2);
        setFrame(m_tableView, half);
        m_opacity->setOpacity(0);
        auto *grow = new QPropertyAnimation(m_tableView, "geometry");
        grow->setDuration(kAnimationMs);
        grow->setStartValue(half.toRect());
        grow->setEndValue(target.toRect());
        auto *fade = new QPropertyAnimation(m_opacity, "opacity");
        fade->setDuration(kAnimationMs);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        group->addAnimation(grow);
        group->addAnimation(fade);
    }
    // Above adds no animation, so a constant 1-to-1 opacity run makes finished still arrive after
    // kAnimationMs, and the list then jumps open.
    if (group->animationCount() == 0) {
        auto *wait = new QPropertyAnimation(m_opacity, "opacity");
        wait->setDuration(kAnimationMs);
        wait->setStartValue(1.0);
        wait->setEndValue(1.0);
        group->addAnimation(wait);
    }
    connect(group, &QAbstractAnimation::finished, this, [this, target] {
        setFrame(m_tableView, target);
        // At rest the table draws without an effect (effects misplace it in scaled renders).
        m_tableView->setGraphicsEffect(nullptr);
        m_animation = nullptr;
        // The sender is the finished group, deleted once its signal has returned.
        sender()->deleteLater();
    });
    m_animation = group;
    group->start();
    // This is set at once, not when the animation ends, so a second show while the list is opening
    // returns early.
    m_isShowing = true;
    setFocus(Qt::OtherFocusReason);
    applyRoundedClip();
    // Rows are reloaded on every opening, so they reflect the data at that moment.
    reloadListData();
}

void WQPopupListView::dismiss() {
    if (!m_isShowing)
        return;
    m_isShowing = false; // at once, without waiting for the animation
    m_closing = true;
    handFocusToWindow(this);
    // From now on the list takes no more touches: one choice per opening.
    m_tableView->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    stopAnimation();
    // A finished show removes the effect, so closing may need a fresh one.
    if (!m_opacity) {
        m_opacity = new QGraphicsOpacityEffect(m_tableView);
        m_tableView->setGraphicsEffect(m_opacity);
    }
    const QRectF f = boundFrame();
    auto *group = new QParallelAnimationGroup(this);
    if (m_popupType == Below || m_popupType == Above) {
        // Below and Above hold still for kAnimationMs, then collapse to zero height at the bound
        // view's edge.
        auto *wait = new QPropertyAnimation(m_opacity ? static_cast<QObject *>(m_opacity.data())
                                                      : static_cast<QObject *>(m_tableView),
                                            m_opacity ? "opacity" : "windowOpacity");
        wait->setDuration(kAnimationMs);
        group->addAnimation(wait);
        if (m_opacity) {
            wait->setStartValue(m_opacity->opacity());
            wait->setEndValue(m_opacity->opacity());
        }
        connect(group, &QAbstractAnimation::finished, this, [this, f] {
            const qreal y = m_popupType == Below ? f.bottom() : f.top();
            setFrame(m_tableView, QRectF(f.left(), y, f.width(), 0));
            finishClosing();
        });
    } else {
        // The centred list shrinks to half size while fading out, then is put back to full size
        // while hidden.
        const QRectF full = frame(m_tableView);
        const QRectF half(full.center() - QPointF(full.width() / 4, full.height() / 4),
                          full.size() / 2);
        auto *shrink = new QPropertyAnimation(m_tableView, "geometry");
        shrink->setDuration(kAnimationMs);
        shrink->setEndValue(half.toRect());
        group->addAnimation(shrink);
        if (m_opacity) {
            auto *fade = new QPropertyAnimation(m_opacity, "opacity");
            fade->setDuration(kAnimationMs);
            fade->setEndValue(0.0);
            group->addAnimation(fade);
        }
        connect(group, &QAbstractAnimation::finished, this, [this, full] {
            setFrame(m_tableView, full); // back to full size for the next opening
            finishClosing();
        });
    }
    m_animation = group;
    group->start();
}

void WQPopupListView::finishClosing() {
    // Both the table and the backdrop are hidden and unparented, so nothing of the popup stays in
    // the container or on the host.
    if (m_animation)
        m_animation->deleteLater();
    m_animation = nullptr;
    m_closing = false;
    if (m_tableView) {
        m_tableView->hide();
        m_tableView->setParent(nullptr);
    }
    QWidget::hide();
    setParent(nullptr);
}

void WQPopupListView::reloadListData() {
    m_tableView->reloadData();
}

void WQPopupListView::paintEvent(QPaintEvent *) {
    // The Below and Above backdrop is invisible; the centred type dims what lies beneath with a
    // half-transparent dark fill.
    if (m_popupType == Below || m_popupType == Above)
        return;
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgbF(0.16f, 0.17f, 0.21f, 0.5f));
}

void WQPopupListView::keyPressEvent(QKeyEvent *event) {
    // Only Escape closes the list; every other key goes to QWidget's handling.
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    dismiss();
}

void WQPopupListView::mousePressEvent(QMouseEvent *event) {
    // Both a press and a release on the backdrop are needed; taps on the list itself go to the
    // table, which is a sibling widget.
    m_pressed = true;
    event->accept();
}

void WQPopupListView::mouseReleaseEvent(QMouseEvent *event) {
    // Touch-up-inside on the backdrop closes without a choice.
    const bool inside = rect().contains(event->position().toPoint());
    if (m_pressed && inside)
        dismiss();
    m_pressed = false;
}

int WQPopupListView::numberOfSectionsInTableView(TableView *) {
    // When the data source gives no count, there is one section.
    const std::optional<int> sections =
        m_dataSource ? m_dataSource->numberOfSections() : std::nullopt;
    return sections.value_or(1);
}

int WQPopupListView::numberOfRowsInSection(TableView *, int section) {
    return m_dataSource ? m_dataSource->numberOfRowsInSection(section) : 0;
}

TableViewCell *WQPopupListView::cellForRowAtIndexPath(TableView *, const IndexPath &path) {
    return m_dataSource ? m_dataSource->itemCell(path) : nullptr;
}

qreal WQPopupListView::heightForRowAtIndexPath(TableView *, const IndexPath &path) {
    const std::optional<qreal> height =
        m_dataSource ? m_dataSource->itemCellHeight(path) : std::nullopt;
    // When the data source gives no height, the row height is 0.
    return height.value_or(0);
}

void WQPopupListView::didSelectRowAtIndexPath(TableView *, const IndexPath &path) {
    // Taps while hidden or closing are ignored, so each opening allows only one choice.
    if (!m_isShowing || m_closing)
        return;
    // The delegate may destroy this popup, so dismiss runs only if the popup still exists.
    QPointer<WQPopupListView> self(this);
    if (m_delegate)
        m_delegate->clickedListViewAtIndexPath(path);
    if (self) // the handler may have closed the screen that owns this popup
        dismiss();
}

} // namespace kestrune
