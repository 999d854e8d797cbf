/*
 * Collects the facts that decide whether the web engine can start: the root user, the sandbox
 * switches and where the helper program is. It turns them into a problem text, which is empty when
 * the engine can start, and tests may replace this live check. The sandbox switch edits the
 * engine's flag variable before the application exists. Window preparation adds a hidden OpenGL
 * widget.
 */
#include "shell/web_engine_startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QOpenGLWidget>

#include <unistd.h>

namespace kestrune {

namespace {

Q_LOGGING_CATEGORY(lcWebEngine, "kestrune.webengine")

const char kFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
const char kNoSandbox[] = "--no-sandbox";

std::function<QString()> &startCheck() {
    static std::function<QString()> check;
    return check;
}

bool sandboxSwitchedOff() {
    const QByteArray disabled = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    if (!disabled.isEmpty() && disabled != "0")
        return true;
    // Otherwise the flags, split on single spaces, must contain "--no-sandbox" exactly.
    return qgetenv(kFlagsVariable).split(' ').contains(kNoSandbox);
}

// Where the engine looks for its helper program, in its own order.
bool helperProgramFound() {
    const QString fromEnvironment = qEnvironmentVariable("QTWEBENGINE_PROCESS_PATH");
    // A set path decides alone: if it is not executable, the standard folders are not searched.
    if (!fromEnvironment.isEmpty())
        return QFileInfo(fromEnvironment).isExecutable();
    const QString name = QStringLiteral("QtWebEngineProcess");
    QStringList folders;
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath();
    folders << QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath);
    for (const QString &folder : folders) {
        if (QFileInfo(QDir(folder).filePath(name)).isExecutable())
            return true;
    }
    return false;
}

} // namespace

WebEngineProcessFacts currentWebEngineFacts() {
    return {geteuid() == 0, sandboxSwitchedOff(), helperProgramFound()};
}

QString webEngineStartProblem(const WebEngineProcessFacts &facts) {
    // A missing helper is reported before the root case, so it wins when both apply.
    if (!facts.helperFound)
        return QStringLiteral("the web engine's helper program QtWebEngineProcess is missing");
    if (facts.runningAsRoot && !facts.sandboxSwitchedOff)
        return QStringLiteral("running as root with the web engine's sandbox on");
    return {};
}

QString webEngineStartProblem() {
    // An empty check function tests false here, which is how setting one restores the real facts.
    if (startCheck())
        return startCheck()();
    return webEngineStartProblem(currentWebEngineFacts());
}

void setWebEngineStartCheck(std::function<QString()> check) {
    startCheck() = std::move(check);
}

bool windowsDrawThroughOpenGL() {
    // The web page draws through OpenGL only where the platform offers it; elsewhere (the
    // offscreen platform, a display without it) it paints like every other widget.
    QOpenGLContext probe;
    // The probe context is destroyed on return; only whether it could be created matters.
    return probe.create();
}

bool prepareWindowForWebPages(QWidget *window) {
    if (!window || !webEngineStartProblem().isEmpty() || !windowsDrawThroughOpenGL())
        return false;
    // Never shown, so it never makes a context of its own; being there is enough.
    auto *graphicsView = new QOpenGLWidget(window);
    graphicsView->setObjectName(QStringLiteral("webPagePreparation"));
    graphicsView->setAttribute(Qt::WA_TransparentForMouseEvents);
    graphicsView->hide();
    return true;
}

bool switchOffWebEngineSandboxIfRoot(bool runningAsRoot) {
    // When not root or already switched off, it returns false and leaves the flags alone, so the
    // switch is never added twice.
    if (!runningAsRoot || sandboxSwitchedOff())
        return false;
    QByteArray flags = qgetenv(kFlagsVariable);
    // Example: "--foo" becomes "--foo --no-sandbox"; an empty or blank value becomes
    // "--no-sandbox" alone.
    flags = flags.trimmed().isEmpty() ? QByteArray(kNoSandbox) : flags + ' ' + kNoSandbox;
    qputenv(kFlagsVariable, flags);
    qCInfo(lcWebEngine).noquote() << "running as root: web pages run without the web engine's"
                                  << "sandbox (" + QString::fromLatin1(kNoSandbox) + ")";
    return true;
}

} // namespace kestrune
