#include "platform/alert_view.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/overlay_host.h"
#include "platform/theme.h"

namespace kestrune {

namespace {

constexpr int kBoxWidth = 270;
constexpr int kButtonHeight = 44;
const char kButtonStyle[] =
    "QPushButton { border: none; border-top: 1px solid #dbdbdf; background: transparent;"
    " color: #007aff; } QPushButton:pressed { background: #e6e6ea; }";

QList<QPointer<AlertView>> &alerts() {
    static QList<QPointer<AlertView>> list;
    return list;
}

} // namespace

AlertView::AlertView(const QString &title, const QString &message, const QString &cancelButtonTitle,
                     const QStringList &otherButtonTitles)
    : m_title(title), m_message(message) {
    if (!cancelButtonTitle.isNull()) {
        m_hasCancel = true;
        m_buttonTitles << cancelButtonTitle;
    }
    m_buttonTitles << otherButtonTitles;
    hide();
}

AlertView::~AlertView() {
    alerts().removeAll(this);
}

int AlertView::addButtonWithTitle(const QString &title) {
    m_buttonTitles << title;
    return int(m_buttonTitles.size()) - 1;
}

QList<AlertView *> AlertView::visibleAlerts() {
    QList<AlertView *> result;
    for (const QPointer<AlertView> &alert : std::as_const(alerts())) {
        if (alert && !alert->m_closing)
            result << alert;
    }
    return result;
}

QAbstractButton *AlertView::buttonAtIndex(int index) const {
    return m_buttons.value(index);
}

void AlertView::show(QWidget *host) {
    if (!host)
        host = overlayHost();
    build();
    if (host) {
        addOverlayTo(host, this);
        host->installEventFilter(this);
    } else {
        resize(320, 480);
        QWidget::show();
    }
    layoutBox();
    alerts() << this;
}

void AlertView::build() {
    if (m_box)
        return;
    setAttribute(Qt::WA_NoMousePropagation);
    m_box = new QWidget(this);
    auto *layout = new QVBoxLayout(m_box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *text = new QWidget(m_box);
    auto *textLayout = new QVBoxLayout(text);
    textLayout->setContentsMargins(16, 20, 16, 18);
    textLayout->setSpacing(4);
    if (!m_title.isEmpty()) {
        auto *title = new QLabel(m_title, text);
        title->setFont(boldSystemFont(17));
        title->setAlignment(Qt::AlignCenter);
        title->setWordWrap(true);
        title->setStyleSheet(QStringLiteral("color: black;"));
        textLayout->addWidget(title);
    }
    if (!m_message.isEmpty()) {
        auto *message = new QLabel(m_message, text);
        message->setFont(systemFont(13));
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        message->setStyleSheet(QStringLiteral("color: black;"));
        textLayout->addWidget(message);
    }
    layout->addWidget(text);

    for (int i = 0; i < m_buttonTitles.size(); ++i) {
        auto *button = new QPushButton(m_buttonTitles[i], m_box);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedHeight(kButtonHeight);
        button->setFont(i == cancelButtonIndex() ? boldSystemFont(17) : systemFont(17));
        button->setStyleSheet(QString::fromLatin1(kButtonStyle));
        connect(button, &QPushButton::clicked, this, [this, i] { clickButtonAtIndex(i); });
        m_buttons << button;
    }
    if (m_buttons.size() == 2) {
        // Two buttons sit side by side, cancel on the left.
        auto *row = new QWidget(m_box);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(0);
        rowLayout->addWidget(m_buttons[0]);
        m_buttons[1]->setStyleSheet(
            QString::fromLatin1(kButtonStyle) +
            QStringLiteral("QPushButton { border-left: 1px solid #dbdbdf; }"));
        rowLayout->addWidget(m_buttons[1]);
        layout->addWidget(row);
    } else {
        // Stacked: the further buttons first, the cancel button last.
        for (int i = 0; i < m_buttons.size(); ++i) {
            if (i != cancelButtonIndex())
                layout->addWidget(m_buttons[i]);
        }
        if (m_hasCancel)
            layout->addWidget(m_buttons[0]);
    }
}

void AlertView::layoutBox() {
    if (!m_box)
        return;
    m_box->setFixedWidth(kBoxWidth);
    m_box->adjustSize();
    const int h = m_box->sizeHint().height();
    m_box->setGeometry((width() - kBoxWidth) / 2, (height() - h) / 2, kBoxWidth, h);
    update();
}

void AlertView::clickButtonAtIndex(int index) {
    if (m_closing || index < 0 || index >= m_buttonTitles.size())
        return;
    m_closing = true; // one report per alert, however fast the taps come
    QPointer<AlertView> self(this);
    emit clickedButtonAtIndex(index);
    if (m_handler && self) {
        const auto handler = m_handler; // the handler may drop this alert's copy
        handler(index);
    }
    if (self)
        dismiss();
}

void AlertView::dismiss() {
    m_closing = true;
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    hide();
    deleteLater();
}

void AlertView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0, 0, 0, 100));
    if (m_box) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(248, 248, 250));
        p.drawRoundedRect(QRectF(m_box->geometry()), 12, 12);
    }
}

void AlertView::mousePressEvent(QMouseEvent *event) {
    event->accept(); // the alert is modal: nothing below takes touches
}

bool AlertView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        layoutBox();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kestrune
