#pragma once

// One running copy of the application per home folder: two would rewrite each other's
// archives and knock each other's push connection off. A later start hands over to the
// running copy, which comes forward and says so, and ends.

#include <QString>

namespace kestrune {

class SingleInstance;
class AppWindow;

// Where the running copy holds its lock: the folder of the user settings file.
QString runningCopyFolder();

// In a later copy: asks the running one to come forward, tells the user (a note on the
// terminal, and a message box when the running copy did not answer). Returns the exit code.
int handOverToRunningCopy(const SingleInstance &instance);

// In the running copy: a later start brings the window forward with a tip.
void comeForwardWhenStartedAgain(SingleInstance &instance, AppWindow *window);

} // namespace kestrune
