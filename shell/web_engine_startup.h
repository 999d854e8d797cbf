#pragma once

// Whether the web engine can start in this process. It runs its pages in helper
// processes inside a sandbox that refuses to start as root, and a refused or missing
// helper ends the whole application. So, before the application object exists, a process
// running as root switches the sandbox off (the engine's documented switch, logged once),
// and the web page screen asks here before it makes a web view.

#include <functional>

#include <QString>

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

} // namespace kestrune
