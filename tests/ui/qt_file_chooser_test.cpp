// The Qt open-file dialog behind FileChooser: what it offers for a request, where it starts, and
// what it answers.
#include "ui/qt_file_chooser.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ui/ui_test_app.h"

namespace pellamar {
namespace {

// Runs ChooseFiles and, once its dialog is up, hands the dialog to act (which must close it).
std::vector<std::string> RunChooser(const FileChoiceRequest& request,
                                    const std::function<void(QFileDialog&)>& act) {
  bool acted = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    acted = true;
    act(*dialog);
  });
  QtFileChooser chooser;
  std::vector<std::string> chosen = chooser.ChooseFiles(nullptr, request);
  EXPECT_TRUE(acted) << "no file dialog came up";
  return chosen;
}

class QtFileChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    for (const char* name : {"one.dat", "README", "main.qel"}) std::ofstream(Path(name)) << name;
  }
  std::string Folder() const { return dir_.path().toStdString(); }
  std::string Path(const std::string& name) const { return Folder() + "/" + name; }

 private:
  QTemporaryDir dir_;
};

// The request's title, filter, default extension and multiple choice; "*.*" offers every file, also
// one without a dot in its name.
TEST_F(QtFileChooserTest, OffersWhatTheRequestSays) {
  struct Row {
    FileChoiceRequest request;
    const char* nameFilter;
    QFileDialog::FileMode mode;
  };
  const Row rows[] = {
      {{"Select Data File(s)", "Data Files", "*.*", "", Folder(), true}, "Data Files (*)",
       QFileDialog::ExistingFiles},
      {{"Select Firmware Part", "FirmwareParts", "*.qel", "qel", Folder(), true},
       "FirmwareParts (*.qel)", QFileDialog::ExistingFiles},
      {{"Select Firmware Package", "FirmwarePackage", "release.nfo", "nfo", "", false},
       "FirmwarePackage (release.nfo)", QFileDialog::ExistingFile},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.request.title);
    RunChooser(row.request, [&](QFileDialog& dialog) {
      EXPECT_EQ(dialog.windowTitle().toStdString(), row.request.title);
      EXPECT_EQ(dialog.nameFilters(), QStringList{QString::fromUtf8(row.nameFilter)});
      EXPECT_EQ(dialog.defaultSuffix().toStdString(), row.request.defaultSuffix);
      EXPECT_EQ(dialog.fileMode(), row.mode);
      EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
      dialog.reject();
    });
  }
}

// A folder to start at is opened; a file to start at is opened in its folder and chosen already;
// a start that no longer exists chooses nothing.
TEST_F(QtFileChooserTest, StartsAtTheGivenFolderOrFileWhenItExists) {
  struct Row {
    std::string start;
    std::string folder;  // empty: not checked
    const char* name;    // in the file name field
  };
  const Row rows[] = {
      {Folder(), Folder(), ""},
      {Path("main.qel"), Folder(), "main.qel"},
      {Folder() + "/gone", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.start);
    FileChoiceRequest request{"Select", "All", "*", "", row.start, true};
    RunChooser(request, [&](QFileDialog& dialog) {
      if (!row.folder.empty()) {
        EXPECT_EQ(dialog.directory().absolutePath().toStdString(), row.folder);
      }
      auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      EXPECT_EQ(name->text().toStdString(), row.name);
      dialog.reject();
    });
  }
}

TEST_F(QtFileChooserTest, AnswersTheChosenFilesAsFullPathsOrNothingWhenCancelled) {
  FileChoiceRequest request{"Select Data File(s)", "Data Files", "*.*", "", Folder(), true};
  EXPECT_EQ(RunChooser(request, [](QFileDialog& dialog) { dialog.reject(); }),
            std::vector<std::string>{});

  const std::vector<std::string> chosen = RunChooser(request, [](QFileDialog& dialog) {
    dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
        ->setText(QStringLiteral("\"one.dat\" \"README\""));
    static_cast<QDialog&>(dialog).accept();  // QFileDialog::accept, through the base
  });
  EXPECT_EQ(chosen, (std::vector<std::string>{Path("one.dat"), Path("README")}));
}

// The answer is the file's name as the file system holds it: it opens that file, also when a
// file whose name differs only in letter case lies beside it.
TEST_F(QtFileChooserTest, AnswersNamesThatOpenTheChosenFile) {
  for (const char* name : {"\xC3\x84pfel.qel", "\xC3\xA4pfel.qel"}) std::ofstream(Path(name)) << name;
  FileChoiceRequest request{"Select Firmware Part", "FirmwareParts", "*.qel", "qel",
                            Path("\xC3\xA4pfel.qel"), true};
  const std::vector<std::string> chosen = RunChooser(request, [](QFileDialog& dialog) {
    static_cast<QDialog&>(dialog).accept();  // the start file, chosen already
  });
  ASSERT_EQ(chosen, std::vector<std::string>{Path("\xC3\xA4pfel.qel")});
  std::string text;
  std::getline(std::ifstream(chosen.front()), text);
  EXPECT_EQ(text, "\xC3\xA4pfel.qel");
}

}  // namespace
}  // namespace pellamar
