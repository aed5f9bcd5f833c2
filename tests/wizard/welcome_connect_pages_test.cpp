// The welcome page in both templates and the connect page, on a real sheet over the simulator.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QLabel>
#include <QLayout>
#include <QWindow>
#include <string>
#include <utility>
#include <vector>

#include "wizard/connect_page.h"
#include "wizard/welcome_page.h"
#include "wizard/wizard_fixture.h"

namespace pellamar {
namespace {

using test::WizardTest;

// The page's texts in the order they are laid out, each with its object name ("": none).
std::vector<std::pair<std::string, std::string>> Texts(QWidget* page) {
  std::vector<std::pair<std::string, std::string>> texts;
  for (const QLabel* label : page->findChildren<QLabel*>()) {
    if (label->text().isEmpty()) continue;
    texts.emplace_back(label->objectName().toStdString(), label->text().toStdString());
  }
  return texts;
}

bool Topmost(WizardSheet& sheet) {
  return sheet.windowHandle() != nullptr &&
         sheet.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
}

class WizardWelcomeTest : public WizardTest {};

TEST_F(WizardWelcomeTest, BothTemplatesShowTheirTexts) {
  struct Row {
    const char* name;  // of the picture
    bool flashImage;
    WizardPageId id;
    std::vector<std::pair<std::string, std::string>> texts;
  };
  const Row rows[] = {
      {"page1_welcome",
       false,
       WizardPageId::kWelcome,
       {{"title", "Welcome to the Scanner Firmware Wizard"},
        {"line1", "This wizard will help you to update firmware in your scanner."},
        {"", "To continue, click Next."}}},
      {"page1_flash",
       true,
       WizardPageId::kFlashWelcome,
       {{"title", "Welcome to the Scanner Flash Image Wizard"},
        {"line1", "WARNING:"},
        {"line2", "Downloading a flash image will erase all configuration data,"},
        {"line3", "activation data and calibration data from the scanner!"},
        {"line4", "Interrupting the download process in any way may leave"},
        {"line5", "the scanner in an unrecoverable state!"},
        {"line6", "Do NOT turn off the scanner during the download process!"},
        {"", "To continue, click Next."}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ResetEngine();
    if (row.flashImage) {
      UseFlashImage();
    } else {
      UsePackage();
    }
    RunWizard(0, [&](WizardSheet& sheet) {
      WizardPage* page = sheet.Page(0);
      EXPECT_EQ(page->Id(), row.id);
      EXPECT_TRUE(page->IsExterior());
      EXPECT_EQ(Texts(page), row.texts);
      EXPECT_TRUE(Offered(sheet, kNext));
      EXPECT_FALSE(Offered(sheet, kBack));
      EXPECT_TRUE(Topmost(sheet)) << "the welcome page leaves the sheet topmost";
      // Nothing of the page is cut off: every text fits the page.
      for (const QLabel* label : page->findChildren<QLabel*>()) {
        const QRect inPage(label->mapTo(page, QPoint(0, 0)), label->size());
        EXPECT_TRUE(page->rect().contains(inPage)) << label->text().toStdString();
        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
            << label->text().toStdString();
      }
      Grab(sheet, row.name);
    });
  }
}

TEST_F(WizardWelcomeTest, TitleFontIsTahomaWhereInstalledElseThePlatformsSansFont) {
  const QString platform = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  struct Row {
    QStringList families;
    QString family;
  };
  const Row rows[] = {
      {{"DejaVu Sans", "Tahoma", "Noto Serif"}, "Tahoma"},
      {{"tahoma"}, "Tahoma"},
      {{"DejaVu Sans", "Noto Serif"}, platform},
      {{}, platform},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.families.join(',').toStdString());
    const QFont font = WelcomePage::TitleFont(row.families);
    EXPECT_EQ(font.family(), row.family);
    EXPECT_EQ(font.pixelSize(), 22);
    EXPECT_EQ(font.weight(), QFont::Normal);
    EXPECT_FALSE(font.italic());
  }

  // The page's title gets the font for the fonts of this machine.
  UsePackage();
  RunWizard(0, [&](WizardSheet& sheet) {
    auto* title = PageControl<QLabel>(sheet, 0, WelcomePage::kTitle);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->font(), WelcomePage::TitleFont(QFontDatabase::families()));
    EXPECT_EQ(title->font().pixelSize(), 22);
  });
}

// Where the welcome page leads: a part file run passes on to the scanner page by itself, a flash
// image run's Next skips the connect page, a package run goes through it.
TEST_F(WizardWelcomeTest, RunsLeaveThePageTheirOwnWay) {
  enum Run { kPackage, kPartFiles, kFlashImage };
  struct Row {
    const char* what;
    Run run;
    int byItself;    // the page active once the welcome page's own messages are handled
    int afterNext;   // the page Next on the welcome page leads to (-1: Next not offered)
  };
  const Row rows[] = {
      {"package", kPackage, 0, 1},
      {"part files", kPartFiles, 2, -1},
      {"flash image", kFlashImage, 0, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ResetEngine();
    if (row.run == kPackage) UsePackage();
    if (row.run == kPartFiles) UsePartFiles();
    if (row.run == kFlashImage) UseFlashImage();
    RunWizard(row.byItself, [&](WizardSheet& sheet) {
      auto* picture = PageControl<QLabel>(sheet, 1, ConnectPage::kPicture);
      ASSERT_NE(picture, nullptr);
      if (row.afterNext < 0) {
        EXPECT_TRUE(picture->pixmap().isNull()) << "the connect page was never shown";
        EXPECT_TRUE(WaitForWorkers());
        return;
      }
      // Nothing more happens by itself.
      QApplication::processEvents();
      QApplication::processEvents();
      EXPECT_EQ(sheet.ActiveIndex(), 0);
      ASSERT_TRUE(Click(sheet, kNext));
      EXPECT_EQ(sheet.ActiveIndex(), row.afterNext);
      EXPECT_EQ(picture->pixmap().isNull(), row.afterNext != 1);
      EXPECT_TRUE(WaitForWorkers());
    });
  }
}

// In a flash image run page 3 leads back to the welcome page (over the connect page).
TEST_F(WizardWelcomeTest, FlashImageRunGoesFromTheScannerPageBackToTheWelcomePage) {
  UseFlashImage();
  RunWizard(0, [&](WizardSheet& sheet) {
    ASSERT_TRUE(Click(sheet, kNext));
    ASSERT_EQ(sheet.ActiveIndex(), 2);
    ASSERT_TRUE(WaitForWorkers());
    ASSERT_TRUE(Click(sheet, kBack));
    EXPECT_EQ(sheet.ActiveIndex(), 0);
    EXPECT_EQ(sheet.Page(0)->Id(), WizardPageId::kFlashWelcome);
    EXPECT_TRUE(Offered(sheet, kNext));
    ASSERT_TRUE(Click(sheet, kNext));
    EXPECT_EQ(sheet.ActiveIndex(), 2) << "and on again";
    EXPECT_TRUE(WaitForWorkers());
  });
}

class WizardConnectTest : public WizardTest {};

TEST_F(WizardConnectTest, ShowsItsTextsAndTheSidePictureAndLeavesTopmost) {
  UsePackage();
  RunWizard(0, [&](WizardSheet& sheet) {
    ASSERT_TRUE(Topmost(sheet));
    ASSERT_TRUE(Click(sheet, kNext));
    ASSERT_EQ(sheet.ActiveIndex(), 1);
    WizardPage* page = sheet.Page(1);
    EXPECT_EQ(page->Id(), WizardPageId::kConnect);
    EXPECT_EQ(page->HeaderTitle().toStdString(), "Connect the scanner to your computer");
    EXPECT_EQ(Texts(page),
              (std::vector<std::pair<std::string, std::string>>{
                  {ConnectPage::kConnectLine,
                   "Please make sure your scanner is turned on and your PC has connection to the "
                   "scanner."},
                  {"",
                   "If your scanner is a network connected scanner, the scanner has to be "
                   "registered on this PC using the Orvalis application, before you can update "
                   "the firmware."},
                  {"", "To continue and search for scanners, click Next."}}));
    EXPECT_FALSE(Topmost(sheet));
    EXPECT_TRUE(Offered(sheet, kBack));
    EXPECT_TRUE(Offered(sheet, kNext));
    EXPECT_FALSE(Offered(sheet, kFinish));

    auto* picture = PageControl<QLabel>(sheet, 1, ConnectPage::kPicture);
    ASSERT_NE(picture, nullptr);
    const QSize size = picture->pixmap().deviceIndependentSize().toSize();
    EXPECT_EQ(size, QSize(132, sheet.height() <= 400 ? 230 : 300));
    EXPECT_TRUE(picture->isVisible());
    EXPECT_EQ(picture->mapTo(page, QPoint(0, 0)), QPoint(0, 0)) << "top left";
    Grab(sheet, "page2_connect");

    // Back and forth after a resize across the height that chooses the picture: the same one.
    ASSERT_TRUE(Click(sheet, kBack));
    ASSERT_EQ(sheet.ActiveIndex(), 0);
    const int otherHeight = size.height() == 230 ? 600 : 300;
    sheet.layout()->setSizeConstraint(QLayout::SetNoConstraint);  // the user may resize it now
    sheet.setMinimumSize(0, 0);
    sheet.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    sheet.resize(sheet.width(), otherHeight);
    ASSERT_TRUE(Click(sheet, kNext));
    ASSERT_EQ(sheet.ActiveIndex(), 1);
    ASSERT_EQ(sheet.height(), otherHeight) << "resized when the page became active again";
    EXPECT_EQ(picture->pixmap().deviceIndependentSize().toSize(), size);
    EXPECT_TRUE(Offered(sheet, kBack));
  });
}

}  // namespace
}  // namespace pellamar
