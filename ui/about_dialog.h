// "About Scanner Firmware Download": the program's icon and version.
#pragma once

#include <QDialog>

namespace pellamar {

// Dialog 100; no data exchange and no handlers of its own. User-interface thread only.
class AboutDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kOkButton = "okButton";

  explicit AboutDialog(QWidget* parent = nullptr);
};

}  // namespace pellamar
