// Enter moves the focus to the next control, as Tab does, unless the OK button has the focus.
#pragma once

#include <QObject>

class QAbstractButton;
class QWidget;

namespace pellamar {

// An event filter for the controls of one dialog. Install() puts it on every control that
// exists at the time of the call; the filter is a child of the dialog. An open drop-down list
// keeps its own Enter handling. User-interface thread only.
class EnterMovesFocus : public QObject {
 public:
  static void Install(QWidget* dialog, QAbstractButton* okButton);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  EnterMovesFocus(QWidget* dialog, QAbstractButton* okButton);

  QWidget* const dialog_;
  QAbstractButton* const okButton_;
};

}  // namespace pellamar
