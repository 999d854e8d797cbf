#pragma once

// A single-line text field: placeholder, secure entry, a border of a chosen width and
// colour, a custom input view (shown at the window's bottom instead of a keyboard), and the
// editing events. The return key asks shouldReturn (when set) and ends nothing by itself;
// in the last field of a form it then presses the form's main button (form_submit.h).

#include <functional>

#include <QLineEdit>
#include <QPointer>

namespace kestrune {

class TextField : public QLineEdit {
    Q_OBJECT
public:
    enum class BorderStyle { None, Line, Bezel, RoundedRect };
    enum class ReturnKeyType { Default, Done, Next, Search, Send };

    explicit TextField(QWidget *parent = nullptr);

    void setPlaceholder(const QString &text) { setPlaceholderText(text); }
    void setSecureTextEntry(bool secure);
    bool isSecureTextEntry() const { return echoMode() == QLineEdit::Password; }
    void setBorder(qreal width, const QColor &color);
    qreal borderWidth() const { return m_borderWidth; }
    QColor borderColor() const { return m_borderColor; }
    void setBorderStyle(BorderStyle style);
    BorderStyle borderStyle() const { return m_style; }
    void setBackgroundColor(const QColor &color);
    void setTextColor(const QColor &color);
    void setReturnKeyType(ReturnKeyType type) { m_returnKey = type; }
    ReturnKeyType returnKeyType() const { return m_returnKey; }

    // A custom keyboard; the field does not own it.
    void setInputView(QWidget *view);
    QWidget *inputView() const { return m_inputView; }

    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return hasFocus(); }

    // For custom keyboards: types at the cursor or deletes before it, as a user would.
    void insertText(const QString &text);
    void deleteBackward();

    // Asked when the return key is pressed; its answer is only reported.
    std::function<bool(TextField *)> shouldReturn;

signals:
    void editingDidBegin();
    void editingDidEnd();
    void editingChanged(); // every change the user makes
    void returnKeyPressed(bool answered);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyStyle();

    qreal m_borderWidth = 0;
    QColor m_borderColor = Qt::transparent;
    QColor m_background = Qt::transparent;
    QColor m_textColor = Qt::black;
    BorderStyle m_style = BorderStyle::None;
    ReturnKeyType m_returnKey = ReturnKeyType::Default;
    QPointer<QWidget> m_inputView;
};

} // namespace kestrune
