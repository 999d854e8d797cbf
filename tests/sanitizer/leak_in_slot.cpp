// A program that loses 256 bytes inside a timer's slot, the way application code running in
// Qt's event loop could, then quits. The sanitizer test expects the leak checker to report it
// with the suppressions the test run uses.

#include <cstring>

#include <QCoreApplication>
#include <QTimer>

namespace {

[[gnu::noinline]] void loseBytesInSlot() {
    char *lost = new char[256];
    std::memset(lost, 1, 256);
    asm volatile("" : : "r"(lost) : "memory"); // kept, then forgotten
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTimer::singleShot(0, &app, [] {
        loseBytesInSlot();
        QCoreApplication::quit();
    });
    return app.exec();
}
