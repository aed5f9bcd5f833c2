// The application: start-up, the main dialog's modal run, and shut-down.
#pragma once

#include <string>

namespace pellamar {

class MainDialog;
class DownloadEngine;

// Lives for the whole process, on the main thread.
class Application {
 public:
  // argv must stay valid for the object's life; it holds the one-letter options and part files
  // (the long options taken out). scannerKey: the automatic mode's --scanner KEY, or empty.
  Application(int argc, char** argv, std::string scannerKey = {});

  // The whole start-up and shut-down sequence; returns the process exit code: the main dialog's
  // end code (0 for a normal close), or 1 when the run needs a display and has none or was cut
  // short by Ctrl-C, SIGTERM or SIGHUP (SignalWatcher, from the dialog's run to its end).
  int InitInstance();

  // Shut-down: writes the recent lists that exist (and drops them), then, unless the package lies
  // beside the program, "Settings"/"Last FW Part" and "Last Data File" when they are not empty.
  static void SaveSettings(MainDialog& dialog);

  // Before the QApplication exists: without DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM, an
  // automatic run is put on the offscreen platform and any other run is refused (false, with a
  // message on standard error).
  static bool PrepareDisplay(const std::string& commandLine);

 private:
  int argc_;
  char** argv_;
  std::string scannerKey_;
};

}  // namespace pellamar
