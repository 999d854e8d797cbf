/*
 * Runs the leak_in_slot helper twice under the address sanitizer's leak checker, once with no
 * argument and once with "event". Each time it checks that the report names the lost size and the
 * function, even with the suppressions file the test run uses. The paths of the helper and of the
 * suppressions come from the KESTRUNE_LEAK_IN_SLOT and KESTRUNE_LSAN_SUPP macros. The test is
 * skipped when the build lacks the sanitizer.
 */
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace kestrune::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeakChecked = true;
#else
constexpr bool kLeakChecked = false;
#endif

// A leak made in a slot or an event handler runs inside Qt's event loop, so frames of Qt's
// libraries lie under it: the suppressions must not hide it.
TEST(LeakChecker, ReportsLeaksMadeInsideTheEventLoop) {
    if (!kLeakChecked)
        GTEST_SKIP() << "built without the leak checker";
    struct Case {
        const char *argument;
        const char *size;
        const char *function;
    };
    for (const Case c : {Case{"", "256 byte(s)", "loseBytesInSlot"},
                         Case{"event", "512 byte(s)", "loseBytesInEventHandler"}}) {
        SCOPED_TRACE(c.function);
        QProcess helper;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Switches leak detection on for the child, whatever the parent's environment holds.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=1"));
        // print_suppressions=0 keeps the list of matched suppressions out of the merged output
        // being searched.
        env.insert(QStringLiteral("LSAN_OPTIONS"),
                   QStringLiteral("suppressions=%1:print_suppressions=0").arg(KESTRUNE_LSAN_SUPP));
        // Lets the helper's QApplication start without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        helper.setProcessEnvironment(env);
        helper.setProcessChannelMode(QProcess::MergedChannels);
        QStringList arguments;
        // An empty argument text means the helper runs with no argument at all, which is the
        // timer-slot case.
        if (*c.argument)
            arguments << QString::fromLatin1(c.argument);
        helper.start(QStringLiteral(KESTRUNE_LEAK_IN_SLOT), arguments);
        ASSERT_TRUE(helper.waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(helper.readAll());
        // A reported leak makes the helper exit with a non-zero code.
        EXPECT_NE(helper.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("ERROR: LeakSanitizer: detected memory leaks")))
            << output.toStdString();
        EXPECT_TRUE(output.contains(QString::fromLatin1(c.size))) << output.toStdString();
        EXPECT_TRUE(output.contains(QString::fromLatin1(c.function))) << output.toStdString();
    }
}

} // namespace
} // namespace kestrune::test
