#pragma once

// Whether the web engine can start in this process. It runs its pages in helper
// processes inside a sandbox that refuses to start as root, and a refused or missing
// helper ends the whole application. So, before the application object exists, a process
// running as root switches the sandbox off (the engine's documented switch, logged once),
// and the web page screen asks here before it makes a web view.

#include <functional>

#include <QString>

class QWidget;

namespace kestrune {

struct WebEngineProcessFacts {
    bool runningAsRoot = false;
    bool sandboxSwitchedOff = false; // QTWEBENGINE_DISABLE_SANDBOX or "--no-sandbox"
    bool helperFound = false;        // the engine's helper program exists
};

WebEngineProcessFacts currentWebEngineFacts();
// Why the engine cannot start with these facts (for the log), or empty when it can.
QString webEngineStartProblem(const WebEngineProcessFacts &facts);
// The problem of this process, or of the check tests put in its place.
QString webEngineStartProblem();
// Tests: a check to use instead of the real one; an empty function restores it.
void setWebEngineStartCheck(std::function<QString()> check);

// Call before the application object: as root, adds "--no-sandbox" to the engine's flags
// and logs it once. Returns whether it did.
bool switchOffWebEngineSandboxIfRoot(bool runningAsRoot);

// A web page draws through the graphics stack. The first such view to join a window made
// for plain painting makes Qt replace the window's native window: a new window id, a black
// moment, and the window manager may place it anew. Called before the window is first shown,
// this gives it a hidden view of that kind, so its native window is made for both from the
// start and stays. Does nothing where the web engine cannot start (no page will come) or
// where windows cannot draw through OpenGL (pages then paint like any widget, and nothing
// is remade). Returns whether it prepared the window.
bool prepareWindowForWebPages(QWidget *window);
// Whether this platform gives windows OpenGL to draw with.
bool windowsDrawThroughOpenGL();

} // namespace kestrune
