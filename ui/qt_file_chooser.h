// The open-file dialog of Qt Widgets.
#pragma once

#include "ui/file_chooser.h"

namespace pellamar {

// A modal QFileDialog owned by the given window. File names match the filter without regard to
// letter case; the pattern "*.*" matches every file. A start folder or file that does not exist
// is ignored.
class QtFileChooser final : public FileChooser {
 public:
  std::vector<std::string> ChooseFiles(QWidget* owner, const FileChoiceRequest& request) override;
};

}  // namespace pellamar
