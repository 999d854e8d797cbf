/*
 * Builds and shows a bottom action sheet as an overlay widget and records each shown sheet in a
 * file-wide list that visibleSheets reads. The button panel is built on the first showInView and
 * slides up from below the bottom edge. A button, Escape and a tap outside all end in
 * clickButtonAtIndex or dismiss. Both set m_closing, which drops the sheet from visibleSheets and
 * blocks further clicks until deleteLater runs.
 */
#include "platform/action_sheet.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/focus_release.h"
#include "platform/overlay_host.h"
#include "platform/theme.h"

namespace kestrune {

namespace {

constexpr int kMargin = 8;
constexpr int kButtonHeight = 57;

// Guarded pointers, so a deleted sheet reads as null; the destructor also removes its own entry.
QList<QPointer<ActionSheet>> &sheets() {
    static QList<QPointer<ActionSheet>> list;
    return list;
}

QString groupStyle() {
    return QStringLiteral("QWidget#group { background: #f8f8fa; border-radius: 12px; }"
                          "QPushButton { border: none; background: transparent; color: #007aff; }"
                          "QPushButton[lined=\"true\"] { border-top: 1px solid #dbdbdf; }"
                          "QPushButton:pressed { background: #e6e6ea; }");
}

} // namespace

ActionSheet::ActionSheet(const QString &title, const QString &cancelButtonTitle,
                         const QStringList &otherButtonTitles)
    : m_title(title), m_buttonTitles(otherButtonTitles) {
    // A null cancel title means no cancel button, but an empty, non-null title still adds one.
    if (!cancelButtonTitle.isNull()) {
        m_hasCancel = true;
        m_buttonTitles << cancelButtonTitle;
    }
    hide();
}

ActionSheet::~ActionSheet() {
    sheets().removeAll(this);
}

QList<ActionSheet *> ActionSheet::visibleSheets() {
    QList<ActionSheet *> result;
    for (const QPointer<ActionSheet> &sheet : std::as_const(sheets())) {
        if (sheet && !sheet->m_closing)
            result << sheet;
    }
    return result;
}

QAbstractButton *ActionSheet::buttonAtIndex(int index) const {
    return m_buttons.value(index);
}

void ActionSheet::build() {
    m_panel = new QWidget(this);
    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(kMargin, 0, kMargin, kMargin);
    layout->setSpacing(kMargin);
    auto makeGroup = [this, layout] {
        auto *group = new QWidget(m_panel);
        group->setObjectName(QStringLiteral("group"));
        group->setAttribute(Qt::WA_StyledBackground);
        group->setStyleSheet(groupStyle());
        auto *groupLayout = new QVBoxLayout(group);
        groupLayout->setContentsMargins(0, 0, 0, 0);
        groupLayout->setSpacing(0);
        layout->addWidget(group);
        return group;
    };
    // The first group takes the title and every further button; the cancel button gets a group of
    // its own from makeGroup.
    QWidget *group = makeGroup();
    bool lined = false;
    if (!m_title.isEmpty()) {
        auto *title = new QLabel(m_title, group);
        title->setFont(systemFont(13));
        title->setAlignment(Qt::AlignCenter);
        title->setWordWrap(true);
        title->setStyleSheet(QStringLiteral("color: #8e8e93; padding: 14px;"));
        group->layout()->addWidget(title);
        lined = true;
    }
    for (int i = 0; i < m_buttonTitles.size(); ++i) {
        const bool cancel = i == cancelButtonIndex();
        QWidget *parent = cancel ? makeGroup() : group;
        auto *button = new QPushButton(m_buttonTitles[i], parent);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedHeight(kButtonHeight);
        button->setFont(cancel ? boldSystemFont(20) : systemFont(20));
        // A line separates a button from whatever sits above it in the same group. With no title,
        // buttons A and B and cancel C give A no line, B a line and C none.
        button->setProperty("lined", !cancel && lined);
        connect(button, &QPushButton::clicked, this, [this, i] { clickButtonAtIndex(i); });
        parent->layout()->addWidget(button);
        m_buttons << button;
        if (!cancel)
            lined = true;
    }
    // With no title and only a cancel button, the first group stays empty and is hidden so that no
    // blank rounded box shows.
    if (group->layout()->count() == 0)
        group->hide();
}

void ActionSheet::showInView(QWidget *host) {
    if (!host)
        host = overlayHost();
    if (!m_panel)
        build();
    if (host)
        addOverlayTo(host, this);
    else {
        // Without any host, the sheet becomes a 320 by 480 window of its own.
        resize(320, 480);
        QWidget::show();
    }
    const int w = width();
    m_panel->setFixedWidth(w);
    m_panel->adjustSize();
    const int h = m_panel->sizeHint().height();
    // The panel starts just below the bottom edge at y = height and rises to height - h over 250
    // ms. For a 480-high sheet with h = 200, it ends at y = 280.
    m_panel->setGeometry(0, height(), w, h);
    auto *rise = new QPropertyAnimation(m_panel, "geometry", m_panel);
    rise->setDuration(250);
    rise->setEasingCurve(QEasingCurve::OutCubic);
    rise->setEndValue(QRect(0, height() - h, w, h));
    rise->start(QAbstractAnimation::DeleteWhenStopped);
    sheets() << this;
    setFocusPolicy(Qt::StrongFocus);
    setFocus(Qt::OtherFocusReason);
}

void ActionSheet::clickButtonAtIndex(int index) {
    if (m_closing || index < 0 || index >= m_buttonTitles.size())
        return;
    // Set before reporting, so a second tap during the signal or the handler is ignored.
    m_closing = true;
    // The signal or the handler may delete the sheet, and the guard keeps dismiss off a deleted
    // object. The handler is copied so that replacing m_handler during the call leaves the running
    // copy intact.
    QPointer<ActionSheet> self(this);
    emit clickedButtonAtIndex(index);
    if (m_handler && self) {
        const auto handler = m_handler;
        handler(index);
    }
    if (self)
        dismiss();
}

void ActionSheet::dismiss() {
    m_closing = true;
    handFocusToWindow(this);
    hide();
    deleteLater();
}

void ActionSheet::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 100));
}

void ActionSheet::keyPressEvent(QKeyEvent *event) {
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (m_hasCancel)
        clickButtonAtIndex(cancelButtonIndex());
    else
        dismiss();
}

void ActionSheet::mousePressEvent(QMouseEvent *event) {
    // A tap outside counts only when both press and release land outside the panel, so a drag that
    // starts on a button does not cancel. Without a cancel button, a tap outside does nothing.
    m_pressedOutside = !m_panel->geometry().contains(event->position().toPoint());
    event->accept();
}

void ActionSheet::mouseReleaseEvent(QMouseEvent *event) {
    const bool outside = !m_panel->geometry().contains(event->position().toPoint());
    if (m_pressedOutside && outside && m_hasCancel)
        clickButtonAtIndex(cancelButtonIndex());
    m_pressedOutside = false;
}

} // namespace kestrune
