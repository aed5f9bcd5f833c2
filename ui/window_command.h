// The commands of the window menus (the main dialog's and the wizard's), and how a menu item
// carries one.
#pragma once

#include <QMetaType>
#include <optional>

class QAction;
class QMenu;

namespace pellamar {

enum class WindowCommand {
  kAbout,
  kFwParts,
  kDeviceDetails,
  kServiceJob,  // a service job: the entry is its JobKind (service/service_jobs.h)
  kDataFiles,
  kRunWizard,
  kRecentPackage,  // an entry of the recent packages
  kRecentPart,     // an entry of the recent parts
  kNoPackages,     // the greyed placeholder of an empty recent list
  kNoParts,
  kAdvancedMode,  // the wizard's hand-over to the main dialog
};

// What a menu item stands for: its command and, for a recent item, the list entry's index
// (0 the most recent), for a service job its JobKind as a number; 0 for the other commands.
struct WindowCommandItem {
  WindowCommand command = WindowCommand::kAbout;
  int entry = 0;

  friend bool operator==(const WindowCommandItem&, const WindowCommandItem&) = default;
};

// The command's name, as in "about", "fwParts", "recentPackage".
const char* WindowCommandName(WindowCommand command);

// Makes action the item of command (entry: a recent item's index, a service job's kind) and names
// the action after it: the command's name, followed by the entry for a recent item
// ("recentPart0"); a service job by its own command name ("modelSettings").
void SetWindowCommand(QAction* action, WindowCommand command, int entry = 0);
// The item an action stands for; empty for an action SetWindowCommand has not marked.
std::optional<WindowCommandItem> WindowCommandOf(const QAction* action);
// The item of menu itself (not of its popups) for command and entry; null when it has none.
QAction* FindWindowCommand(const QMenu* menu, WindowCommand command, int entry = 0);

}  // namespace pellamar

Q_DECLARE_METATYPE(pellamar::WindowCommandItem)
