// The wizard run that the main dialog hands its wizard runs to.
#pragma once

namespace pellamar {

class MainDialog;

// Runs a wizard sheet modally on the dialog's engine, with the dialog's window as the main window
// the engine notifies again afterwards; answers the sheet's outcome. User-interface thread.
int RunWizardSheet(MainDialog& dialog);

}  // namespace pellamar
