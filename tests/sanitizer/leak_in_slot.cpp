// A program that loses bytes where application code running in Qt's event loop could, then
// quits: with no argument 256 bytes inside a timer's slot, with "event" 512 bytes inside a
// widget's mouse handler (under the widget library's own event frames). The sanitizer test
// expects the leak checker to report each with the suppressions the test run uses.

#include <cstring>

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

namespace {

[[gnu::noinline]] void loseBytes(size_t size) {
    char *lost = new char[size];
    std::memset(lost, 1, size);
    asm volatile("" : : "r"(lost) : "memory"); // kept, then forgotten
}

[[gnu::noinline]] void loseBytesInSlot() {
    loseBytes(256);
}

class LeakyWidget : public QWidget {
protected:
    void mousePressEvent(QMouseEvent *) override { loseBytesInEventHandler(); }

private:
    [[gnu::noinline]] static void loseBytesInEventHandler() { loseBytes(512); }
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const bool inEvent = app.arguments().contains(QStringLiteral("event"));
    LeakyWidget widget;
    QTimer::singleShot(0, &app, [inEvent, &widget] {
        if (inEvent) {
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&widget, &press);
        } else {
            loseBytesInSlot();
        }
        QApplication::quit();
    });
    return app.exec();
}
