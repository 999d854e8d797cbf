#pragma once

// What a screen shows in the navigation bar while it is on top of a navigation stack:
// its title and optional left and right bar buttons (any widget; the bar lays them out).

#include <QObject>
#include <QPointer>
#include <QString>

class QPushButton;
class QWidget;

namespace kestrune {

class NavigationItem : public QObject {
    Q_OBJECT
public:
    explicit NavigationItem(QObject *parent = nullptr);
    ~NavigationItem() override; // deletes the bar buttons it holds

    QString title() const { return m_title; }
    void setTitle(const QString &title);

    // The item owns its bar buttons; setting a new one deletes the old one. The bar
    // borrows them while the screen is on top and gives them back when it leaves.
    QWidget *leftBarButton() const { return m_left; }
    void setLeftBarButton(QWidget *button);
    QWidget *rightBarButton() const { return m_right; }
    void setRightBarButton(QWidget *button);

    // With a left bar button or this flag, the bar shows no back button.
    bool hidesBackButton() const { return m_hidesBackButton; }
    void setHidesBackButton(bool hides);

    // A flat bar button with a white text, sized to fit it.
    static QPushButton *makeTextButton(const QString &text);

signals:
    void changed();

private:
    void replace(QPointer<QWidget> &slot, QWidget *button);

    QString m_title;
    QPointer<QWidget> m_left;
    QPointer<QWidget> m_right;
    bool m_hidesBackButton = false;
};

} // namespace kestrune
