#pragma once

// A multi-line editable text view with a border, the system font, the editing events and
// the questions asked before editing begins and ends, and an optional custom input view.

#include <functional>

#include <QPlainTextEdit>
#include <QPointer>

namespace kestrune {

class TextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TextView(QWidget *parent = nullptr);

    QString text() const { return toPlainText(); }
    void setText(const QString &text) { setPlainText(text); }
    void setBorder(qreal width, const QColor &color);
    qreal borderWidth() const { return m_borderWidth; }
    QColor borderColor() const { return m_borderColor; }
    void setBackgroundColor(const QColor &color);
    void setEditable(bool editable) { setReadOnly(!editable); }
    void setInputView(QWidget *view);

    bool becomeFirstResponder();
    bool resignFirstResponder();

    // Asked before editing begins or ends; both default to yes.
    std::function<bool(TextView *)> shouldBeginEditing;
    std::function<bool(TextView *)> shouldEndEditing;

signals:
    void editingDidBegin();
    void editingDidEnd();
    void textDidChange();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_borderWidth = 0;
    QColor m_borderColor = Qt::transparent;
    QColor m_background = Qt::white;
    QPointer<QWidget> m_inputView;
};

} // namespace kestrune
