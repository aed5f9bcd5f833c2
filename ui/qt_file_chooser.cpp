#include "ui/qt_file_chooser.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace pellamar {
namespace {

// "*.*" names every file, as on the system the dialogs come from; here it would leave out the
// files without a dot in their names.
QString FilterPattern(const std::string& pattern) {
  return pattern == "*.*" ? QStringLiteral("*") : QString::fromStdString(pattern);
}

}  // namespace

std::vector<std::string> QtFileChooser::ChooseFiles(QWidget* owner,
                                                    const FileChoiceRequest& request) {
  QFileDialog dialog(owner, QString::fromStdString(request.title));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  dialog.setNameFilter(QString::fromStdString(request.filterName) + QStringLiteral(" (") +
                       FilterPattern(request.filterPattern) + QLatin1Char(')'));
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  if (!request.defaultSuffix.empty()) {
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultSuffix));
  }
  // A start that no longer exists leaves the dialog where it starts by default.
  const QFileInfo start(QFile::decodeName(QByteArray::fromStdString(request.start)));
  if (!request.start.empty() && start.isDir()) {
    dialog.setDirectory(start.absoluteFilePath());
  } else if (!request.start.empty() && start.exists()) {
    dialog.setDirectory(start.absolutePath());
    dialog.selectFile(start.fileName());
  }
  std::vector<std::string> chosen;
  if (dialog.exec() != QDialog::Accepted) return chosen;
  // File names are bytes: as the file system takes them, not as UTF-8 text.
  for (const QString& path : dialog.selectedFiles()) {
    chosen.push_back(QFile::encodeName(path).toStdString());
  }
  return chosen;
}

}  // namespace pellamar
