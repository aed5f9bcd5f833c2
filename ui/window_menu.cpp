#include "ui/window_menu.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "platform/recent_file_list.h"

namespace pellamar {
namespace {

constexpr int kCommandStep = 16;

// A path as a menu item's text: an '&' shows as itself, not as a mnemonic mark.
QString ItemText(const std::string& path) {
  return QString::fromStdString(path).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

WindowMenu::WindowMenu(QWidget* owner) : QObject(owner), menu_(new QMenu(owner)) {
  menu_->setObjectName(QStringLiteral("windowMenu"));
  // A chosen item of a popup is reported by the popup's parent menu as well.
  connect(menu_, &QMenu::triggered, this, [this](QAction* action) {
    bool numbered = false;
    const int command = action->data().toInt(&numbered);
    if (numbered && onCommand) onCommand(command);
  });
}

QAction* WindowMenu::AddCommand(QMenu* menu, const char* text, int command, bool greyed) {
  QAction* action = menu->addAction(QString::fromUtf8(text));
  action->setData(command);
  action->setEnabled(!greyed);
  return action;
}

void WindowMenu::Build(const Groups& groups) {
  if (built_) return;
  built_ = true;
  if (groups.runWizard) {
    menu_->addSeparator();
    AddCommand(menu_, "Run Download Wizard", kRunWizard, false);
  }
  menu_->addSeparator();
  AddCommand(menu_, "Download data &file(s)", kDataFiles, true);
  if (groups.recentPackages) {
    menu_->addSeparator();
    if (groups.fwParts) {
      AddCommand(menu_, "&Download Firmware Part(s)", kFwParts, false);
      recentPartsMenu_ = menu_->addMenu(QStringLiteral("Recent Firmware &Parts"));
      menu_->addSeparator();
    }
    recentPackagesMenu_ = menu_->addMenu(QStringLiteral("&Recent Firmware Packages"));
  }
  menu_->addSeparator();
  AddCommand(menu_, "&Device Details", kDeviceDetails, true);
  if (groups.modelSettings || groups.erase) {
    menu_->addSeparator();
    if (groups.modelSettings) {
      AddCommand(menu_, "&Change Model Settings", kModelSettings, true);
      AddCommand(menu_, "Change More Model Settings", kMoreModelSettings, true);
    }
    AddCommand(menu_, "Erase Parameter Blocks", kErase, true);
  }
  menu_->addSeparator();
  AddCommand(menu_, "&About Pellamar...", kAbout, false);
}

QAction* WindowMenu::Action(int command) const {
  for (QMenu* menu : {menu_, recentPackagesMenu_, recentPartsMenu_}) {
    if (menu == nullptr) continue;
    for (QAction* action : menu->actions()) {
      bool numbered = false;
      if (action->data().toInt(&numbered) == command && numbered) return action;
    }
  }
  return nullptr;
}

void WindowMenu::EnableScannerCommands(bool on) {
  for (int command : {kDeviceDetails, kDataFiles, kFwParts, kModelSettings, kMoreModelSettings,
                      kErase}) {
    if (QAction* action = Action(command)) action->setEnabled(on);
  }
  for (QMenu* popup : {recentPackagesMenu_, recentPartsMenu_}) {
    if (popup == nullptr) continue;
    for (QAction* action : popup->actions()) {
      const int command = action->data().toInt();
      if (command != kNoPackages && command != kNoParts) action->setEnabled(on);
    }
  }
}

void WindowMenu::RefreshPopup(QMenu* popup, const RecentFileList& list, int firstCommand,
                              int placeholder, const char* placeholderText) {
  if (popup == nullptr) return;
  popup->clear();
  bool any = false;
  for (int i = 0; i < RecentFileList::kMaxEntries; ++i) {
    const std::string& path = list[i];
    if (path.empty()) continue;
    any = true;
    QAction* action = popup->addAction(ItemText(path));
    action->setData(firstCommand + kCommandStep * i);
  }
  if (!any) AddCommand(popup, placeholderText, placeholder, true);
}

void WindowMenu::RefreshRecentPackages(const RecentFileList& list) {
  RefreshPopup(recentPackagesMenu_, list, kRecentPackageFirst, kNoPackages, "- no packages -");
}

void WindowMenu::RefreshRecentParts(const RecentFileList& list) {
  RefreshPopup(recentPartsMenu_, list, kRecentPartFirst, kNoParts, "- no parts -");
}

void WindowMenu::Popup(const QPoint& globalPosition) { menu_->popup(globalPosition); }

}  // namespace pellamar
