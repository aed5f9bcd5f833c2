// The main dialog's window menu: the service and convenience commands, by command number.
#pragma once

#include <QObject>
#include <functional>

class QAction;
class QMenu;
class QPoint;
class QWidget;

namespace pellamar {

class RecentFileList;

// Holds exactly the items the main dialog appends to its window menu, in their order, each with
// its command number as the action's data. User-interface thread only.
class WindowMenu : public QObject {
  Q_OBJECT

 public:
  // Command numbers.
  static constexpr int kAbout = 16;
  static constexpr int kFwParts = 32;
  static constexpr int kDeviceDetails = 48;
  static constexpr int kModelSettings = 64;
  static constexpr int kDataFiles = 80;
  static constexpr int kMoreModelSettings = 96;
  static constexpr int kErase = 128;
  static constexpr int kRunWizard = 144;
  static constexpr int kRecentPackageFirst = 256;  // + 16 x entry index
  static constexpr int kRecentPartFirst = 512;     // + 16 x entry index
  static constexpr int kNoPackages = 768;
  static constexpr int kNoParts = 784;

  // Which of the conditional groups the menu holds.
  struct Groups {
    bool runWizard = false;        // "Run Download Wizard"
    bool recentPackages = false;   // the packages popup (no package beside the program)
    bool fwParts = false;          // the part command and the parts popup
    bool modelSettings = false;    // commands 64 and 96
    bool erase = false;            // command 128
  };

  // The menu is a child of owner; it is built by Build.
  explicit WindowMenu(QWidget* owner);

  // Appends the items (once). The popups start empty: fill them with the Refresh functions.
  void Build(const Groups& groups);

  QMenu* menu() const { return menu_; }
  // The popups; null when the menu does not hold them.
  QMenu* recentPackagesMenu() const { return recentPackagesMenu_; }
  QMenu* recentPartsMenu() const { return recentPartsMenu_; }
  // The item of a command number; null when the menu does not hold it.
  QAction* Action(int command) const;

  // Enables or greys the commands that act on a scanner (48, 80, 32, 64, 96, 128 and the recent
  // items); the other items and the placeholders keep their state.
  void EnableScannerCommands(bool on);
  // The popup of the list shows its non-empty entries, or its greyed placeholder when it has none.
  // Entry i is the item (first command) + 16 x i; its text is the path with each '&' doubled.
  void RefreshRecentPackages(const RecentFileList& list);
  void RefreshRecentParts(const RecentFileList& list);

  // Opens the menu at a global position; returns at once.
  void Popup(const QPoint& globalPosition);

  // Called with the command number of a chosen item.
  std::function<void(int command)> onCommand;

 private:
  QAction* AddCommand(QMenu* menu, const char* text, int command, bool greyed);
  void RefreshPopup(QMenu* popup, const RecentFileList& list, int firstCommand, int placeholder,
                    const char* placeholderText);

  QMenu* menu_;
  QMenu* recentPackagesMenu_ = nullptr;
  QMenu* recentPartsMenu_ = nullptr;
  bool built_ = false;
};

}  // namespace pellamar
