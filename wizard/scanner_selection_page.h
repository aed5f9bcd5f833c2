// The wizard's scanner selection page.
#pragma once

#include "wizard/wizard_page.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace pellamar {

// Searches for scanners each time it becomes active (and on Refresh), lists them
// with "  **" marking those already at the package's firmware, and lets the user choose up to four
// (exactly one in a flash image run, with the two restore check boxes). User-interface thread.
//
// The page runs the library opening and the search one after the other with its own window as
// notifyWindow; it writes engine fields only between workers and reads the scanner table only once
// the search has reported its end. The list stays disabled while a search runs.
class ScannerSelectionPage : public WizardPage {
  Q_OBJECT

 public:
  static constexpr const char* kListTitle = "listTitle";
  static constexpr const char* kScannerList = "scannerList";
  static constexpr const char* kProgressBar = "progressBar";
  static constexpr const char* kRefreshButton = "refreshButton";
  static constexpr const char* kHint = "hint";
  static constexpr const char* kRestoreMacBox = "restoreMacBox";
  static constexpr const char* kRestoreSerialBox = "restoreSerialBox";
  static constexpr const char* kInfoLine = "infoLine";
  static constexpr int kMaxSelected = 4;

  explicit ScannerSelectionPage(WizardSheet* sheet);

  void OnSetActive() override;
  bool OnQueryCancel() override;
  WizardTurn OnWizardBack() override;
  WizardTurn OnWizardNext() override;

 protected:
  intptr_t DispatchMessage(uint32_t message, WParam wparam, LParam lparam, bool& handled) override;

 private:
  void BuildControls();
  intptr_t OnAutostart(WParam, LParam);
  intptr_t OnLibraryOpened(WParam, LParam);
  intptr_t OnSearchDone(WParam completed, LParam reported);
  // Lists the scanner table with its boxes and info line; false when a flash image run cannot go
  // on and the wizard has ended.
  bool ListScanners();
  void ShowRestoreBoxes();
  void OnRefresh();
  // Ends the wizard as cancelled once the worker of a cancelled search has reported.
  void EndCancelled();
  void ShowSearching();
  void SetListTitle(const QString& title);
  void ShowInfo(const QString& text);

  // The selection rule (scanner_selection_rule.cpp): at most four lines, no already updated
  // scanner, then wizardChecked, selectedScannerCount and the buttons.
  void ApplySelectionRule();
  // Returns the list to the last accepted selection (the entries' wizardChecked).
  void RefuseExtraSelection();
  void OnDoubleClick();

  QLineEdit* listTitle_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton* refresh_ = nullptr;
  QLabel* hint_ = nullptr;
  QCheckBox* restoreMac_ = nullptr;
  QCheckBox* restoreSerial_ = nullptr;
  QLabel* info_ = nullptr;

  bool searchRunning_ = false;    // a library opening or search of this page has not yet reported
  bool cancelRequested_ = false;  // Cancel was pressed while it ran: end when it reports
};

}  // namespace pellamar
