// The main dialog's window menu: the service and convenience commands.
#pragma once

#include <QObject>
#include <functional>

#include "ui/window_command.h"

class QAction;
class QMenu;
class QPoint;
class QWidget;

namespace pellamar {

class RecentFileList;

// Holds exactly the items the main dialog appends to its window menu, in their order, each
// marked with its command (SetWindowCommand). User-interface thread only.
class WindowMenu : public QObject {
  Q_OBJECT

 public:
  // Which of the conditional groups the menu holds.
  struct Groups {
    bool runWizard = false;        // "Run Download Wizard"
    bool recentPackages = false;   // the packages popup (no package beside the program)
    bool fwParts = false;          // the part command and the parts popup
    bool productId = false;        // the product identity commands are enabled
    bool fwPartsEnabled = false;   // the firmware part commands are enabled
  };

  // The menu is a child of owner; it is built by Build.
  explicit WindowMenu(QWidget* owner);

  // Appends the items (once). The popups start empty: fill them with the Refresh functions.
  void Build(const Groups& groups);

  QMenu* menu() const { return menu_; }
  // The popups; null when the menu does not hold them.
  QMenu* recentPackagesMenu() const { return recentPackagesMenu_; }
  QMenu* recentPartsMenu() const { return recentPartsMenu_; }
  // The item of a command, in the menu or its popups (entry: a recent item's list index, a
  // service job's kind); null when the menu does not hold it.
  QAction* Action(WindowCommand command, int entry = 0) const;

  // Enables or greys the commands that act on a scanner (device details, data files, parts, the
  // model settings, erase and the recent items); the other items and the placeholders keep their
  // state.
  void EnableScannerCommands(bool on);
  // The popup of the list shows its non-empty entries, or its greyed placeholder when it has none.
  // Entry i is the recent item with entry i; its text is the path with each '&' doubled.
  void RefreshRecentPackages(const RecentFileList& list);
  void RefreshRecentParts(const RecentFileList& list);

  // Opens the menu at a global position; returns at once.
  void Popup(const QPoint& globalPosition);

  // Called with the command of a chosen item and its entry (a recent item's list index, else 0).
  std::function<void(WindowCommand command, int entry)> onCommand;

 private:
  QAction* AddCommand(QMenu* menu, const char* text, WindowCommand command, bool greyed,
                      int entry = 0);
  void RefreshPopup(QMenu* popup, const RecentFileList& list, WindowCommand item,
                    WindowCommand placeholder, const char* placeholderText);

  QMenu* menu_;
  QMenu* recentPackagesMenu_ = nullptr;
  QMenu* recentPartsMenu_ = nullptr;
  bool built_ = false;
};

}  // namespace pellamar
