/*
 * Ties menu actions to commands. SetWindowCommand stores command and entry in the action's data
 * and derives its object name from them; WindowCommandOf reads the pair back, and
 * FindWindowCommand compares it with the wanted one. Lookup goes by the data, not by the name.
 */
#include "ui/window_command.h"

#include <QAction>
#include <QMenu>
#include <QString>
#include <QVariant>

#include "service/service_jobs.h"

namespace pellamar {

const char* WindowCommandName(WindowCommand command) {
  switch (command) {
    case WindowCommand::kAbout: return "about";
    case WindowCommand::kFwParts: return "fwParts";
    case WindowCommand::kDeviceDetails: return "deviceDetails";
    case WindowCommand::kServiceJob: return "serviceJob";
    case WindowCommand::kDataFiles: return "dataFiles";
    case WindowCommand::kRunWizard: return "runWizard";
    case WindowCommand::kRecentPackage: return "recentPackage";
    case WindowCommand::kRecentPart: return "recentPart";
    case WindowCommand::kNoPackages: return "noPackages";
    case WindowCommand::kNoParts: return "noParts";
    case WindowCommand::kAdvancedMode: return "advancedMode";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

void SetWindowCommand(QAction* action, WindowCommand command, int entry) {
  action->setData(QVariant::fromValue(WindowCommandItem{command, entry}));
  QString name = QString::fromUtf8(WindowCommandName(command));
  if (command == WindowCommand::kRecentPackage || command == WindowCommand::kRecentPart) {
    name += QString::number(entry);
  }
  if (command == WindowCommand::kServiceJob) {
    // A kind that FindServiceJob does not know keeps the general name "serviceJob".
    if (const ServiceJob* job = FindServiceJob(static_cast<JobKind>(entry))) {
      name = QString::fromUtf8(job->commandName);
    }
  }
  action->setObjectName(name);
}

std::optional<WindowCommandItem> WindowCommandOf(const QAction* action) {
  const QVariant data = action->data();
  // Without this type check, value() would turn foreign or absent data into a default item, which
  // reads as kAbout with entry 0.
  if (data.metaType() != QMetaType::fromType<WindowCommandItem>()) return std::nullopt;
  return data.value<WindowCommandItem>();
}

QAction* FindWindowCommand(const QMenu* menu, WindowCommand command, int entry) {
  if (menu == nullptr) return nullptr;
  const WindowCommandItem wanted{command, entry};
  for (QAction* action : menu->actions()) {
    // An unmarked action yields an empty optional, which never equals wanted; the entry must match
    // too.
    if (WindowCommandOf(action) == wanted) return action;
  }
  return nullptr;
}

}  // namespace pellamar
