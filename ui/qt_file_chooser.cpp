#include "ui/qt_file_chooser.h"

#include <QFileDialog>
#include <QFileInfo>

namespace pellamar {

std::vector<std::string> QtFileChooser::ChooseFiles(QWidget* owner,
                                                    const FileChoiceRequest& request) {
  QFileDialog dialog(owner, QString::fromStdString(request.title));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  dialog.setNameFilter(QString::fromStdString(request.filterName + " (" + request.filterPattern +
                                              ")"));
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  if (!request.defaultSuffix.empty()) {
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultSuffix));
  }
  if (!request.start.empty()) {
    const QFileInfo start(QString::fromStdString(request.start));
    if (start.isDir()) {
      dialog.setDirectory(start.absoluteFilePath());
    } else {
      dialog.setDirectory(start.absolutePath());
      dialog.selectFile(start.fileName());
    }
  }
  std::vector<std::string> chosen;
  if (dialog.exec() != QDialog::Accepted) return chosen;
  for (const QString& path : dialog.selectedFiles()) chosen.push_back(path.toStdString());
  return chosen;
}

}  // namespace pellamar
