// The application: start-up, the main dialog's modal run, and shut-down.
#pragma once

#include <string>

#include "app/program_start.h"

namespace pellamar {

class MainDialog;
class DownloadEngine;

// Lives for the whole process, on the main thread.
class Application {
 public:
  // programPath: argv[0], valid for the object's life; start: what ReadProgramStart left for the
  // windows.
  Application(char* programPath, ProgramStart start);

  // The whole start-up and shut-down sequence; returns the process exit code: the main dialog's
  // end code (0 for a normal close) or the automatic run's, or 1 when the run needs a display and
  // has none or was cut short by Ctrl-C, SIGTERM or SIGHUP (from the run's start to its end).
  int InitInstance();

  // Shut-down: writes the recent lists that exist (and drops them), then, unless the package lies
  // beside the program, "Settings"/"Last FW Part" and "Last Data File" when they are not empty.
  static void SaveSettings(MainDialog& dialog);

  // Before the QApplication exists: without DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM, an
  // automatic run is put on the offscreen platform and any other run is refused (false, with a
  // message on standard error).
  static bool PrepareDisplay(const std::string& commandLine);

 private:
  // The automatic mode: no window system at all (-a, -o), or the main window shown while the
  // download runs (-d).
  int RunAutomaticMode(bool window);

  char* programPath_;
  ProgramStart start_;
};

}  // namespace pellamar
