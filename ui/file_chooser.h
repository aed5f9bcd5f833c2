// Asking the user for files to open: the one place the dialogs do it, replaced in tests.
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace pellamar {

// What an open-file dialog offers.
struct FileChoiceRequest {
  std::string title;
  std::string filterName;     // e.g. "FirmwarePackage"
  std::string filterPattern;  // e.g. "release.nfo", "*.qel"; "*.*" for every file
  std::string defaultSuffix;  // without the dot; empty for none
  std::string start;          // the file or folder to start at; empty for the default
  bool multiple = false;      // several files may be chosen
};

// User-interface thread only. The chosen files exist, as do their folders.
class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // The chosen files as full paths, all in one folder, in the order given; empty when the user
  // cancelled.
  virtual std::vector<std::string> ChooseFiles(QWidget* owner, const FileChoiceRequest& request) = 0;
};

}  // namespace pellamar
