/*
 * Builds the window menu once from a set of group flags, then keeps it current as the scanner
 * state and the recent file lists change. Build marks each command item with a WindowCommand and
 * an entry number, and that mark links the item to its meaning: the triggered handler reads it
 * back for onCommand, and Action searches by it. RefreshPopup replaces a popup's items with new,
 * enabled ones, so a grey state set earlier by EnableScannerCommands does not carry over to them.
 */
#include "ui/window_menu.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "platform/recent_file_list.h"
#include "service/service_jobs.h"

namespace pellamar {
namespace {

// A path as a menu item's text: an '&' shows as itself, not as a mnemonic mark.
QString ItemText(const std::string& path) {
  // Example: "R&D.bin" becomes "R&&D.bin", which the menu draws as "R&D.bin".
  return QString::fromStdString(path).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

// The menu belongs to owner, not to this object. Passing this as the connection's context drops
// the handler if the WindowMenu is destroyed before the menu.
WindowMenu::WindowMenu(QWidget* owner) : QObject(owner), menu_(new QMenu(owner)) {
  menu_->setObjectName(QStringLiteral("windowMenu"));
  // A chosen item of a popup is reported by the popup's parent menu as well.
  connect(menu_, &QMenu::triggered, this, [this](QAction* action) {
    const std::optional<WindowCommandItem> item = WindowCommandOf(action);
    // Calling an empty std::function throws, so a choice made before onCommand is set is ignored.
    if (item && onCommand) onCommand(item->command, item->entry);
  });
}

QAction* WindowMenu::AddCommand(QMenu* menu, const char* text, WindowCommand command, bool greyed,
                                int entry) {
  QAction* action = menu->addAction(QString::fromUtf8(text));
  SetWindowCommand(action, command, entry);
  action->setEnabled(!greyed);
  return action;
}

void WindowMenu::Build(const Groups& groups) {
  // A second call would append the whole set again, so later calls do nothing, even with other
  // groups.
  if (built_) return;
  built_ = true;
  if (groups.runWizard) {
    menu_->addSeparator();
    AddCommand(menu_, "Run Download Wizard", WindowCommand::kRunWizard, false);
  }
  menu_->addSeparator();
  AddCommand(menu_, "Download data &file(s)", WindowCommand::kDataFiles, true);
  if (groups.recentPackages) {
    menu_->addSeparator();
    // fwParts counts only together with recentPackages; alone it adds neither the part command nor
    // the parts popup.
    if (groups.fwParts) {
      AddCommand(menu_, "&Download Firmware Part(s)", WindowCommand::kFwParts, false);
      recentPartsMenu_ = menu_->addMenu(QStringLiteral("Recent Firmware &Parts"));
      menu_->addSeparator();
    }
    recentPackagesMenu_ = menu_->addMenu(QStringLiteral("&Recent Firmware Packages"));
  }
  menu_->addSeparator();
  AddCommand(menu_, "&Device Details", WindowCommand::kDeviceDetails, true);
  bool separated = false;
  for (const ServiceJob& job : ServiceJobs()) {
    // productId offers every job. With only fwPartsEnabled set, just the jobs marked
    // kAnyServiceEnabled pass.
    const bool offered =
        groups.productId ||
        (job.offeredWhen == ServiceJobOffer::kAnyServiceEnabled && groups.fwPartsEnabled);
    if (!offered) continue;
    if (!separated) menu_->addSeparator();
    separated = true;
    // The service jobs share one command, so the job's kind is the entry that tells them apart;
    // EnableScannerCommands looks them up with the same cast.
    AddCommand(menu_, job.menuText, WindowCommand::kServiceJob, true, static_cast<int>(job.kind));
  }
  menu_->addSeparator();
  AddCommand(menu_, "&About Pellamar...", WindowCommand::kAbout, false);
}

QAction* WindowMenu::Action(WindowCommand command, int entry) const {
  for (QMenu* menu : {menu_, recentPackagesMenu_, recentPartsMenu_}) {
    if (QAction* action = FindWindowCommand(menu, command, entry)) return action;
  }
  return nullptr;
}

void WindowMenu::EnableScannerCommands(bool on) {
  for (WindowCommand command :
       {WindowCommand::kDeviceDetails, WindowCommand::kDataFiles, WindowCommand::kFwParts}) {
    // A command whose group was not built has no action and is skipped.
    if (QAction* action = Action(command)) action->setEnabled(on);
  }
  for (const ServiceJob& job : ServiceJobs()) {
    if (QAction* action = Action(WindowCommand::kServiceJob, static_cast<int>(job.kind))) {
      action->setEnabled(on);
    }
  }
  for (QMenu* popup : {recentPackagesMenu_, recentPartsMenu_}) {
    if (popup == nullptr) continue;
    for (QAction* action : popup->actions()) {
      const std::optional<WindowCommandItem> item = WindowCommandOf(action);
      const bool placeholder = item && (item->command == WindowCommand::kNoPackages ||
                                        item->command == WindowCommand::kNoParts);
      if (!placeholder) action->setEnabled(on);
    }
  }
}

void WindowMenu::RefreshPopup(QMenu* popup, const RecentFileList& list, WindowCommand item,
                              WindowCommand placeholder, const char* placeholderText) {
  if (popup == nullptr) return;
  popup->clear();
  bool any = false;
  // The entry is the list index, not the row: with entries 0 and 2 filled and 1 empty, the second
  // row carries entry 2.
  for (int i = 0; i < RecentFileList::kMaxEntries; ++i) {
    const std::string& path = list[i];
    if (path.empty()) continue;
    any = true;
    QAction* action = popup->addAction(ItemText(path));
    SetWindowCommand(action, item, i);
  }
  if (!any) AddCommand(popup, placeholderText, placeholder, true);
}

void WindowMenu::RefreshRecentPackages(const RecentFileList& list) {
  RefreshPopup(recentPackagesMenu_, list, WindowCommand::kRecentPackage, WindowCommand::kNoPackages,
               "- no packages -");
}

void WindowMenu::RefreshRecentParts(const RecentFileList& list) {
  RefreshPopup(recentPartsMenu_, list, WindowCommand::kRecentPart, WindowCommand::kNoParts,
               "- no parts -");
}

void WindowMenu::Popup(const QPoint& globalPosition) { menu_->popup(globalPosition); }

}  // namespace pellamar
