#include "wizard/welcome_page.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>
#include <span>

#include "engine/messages.h"
#include "wizard/wizard_sheet.h"

namespace pellamar {
namespace {

constexpr int kFlashTemplate = 143;
constexpr int kWelcomeTemplate = 137;
constexpr int kScannerPageTemplate = 139;
constexpr int kScannerPageIndex = 2;
constexpr int kTitlePixels = 22;
constexpr int kTitleHeightDlu = 43;

// Groups of lines of the flash image warning: the lines of a group stand together, the groups
// apart. The first line is the heading.
struct Line {
  int id;
  const char* text;
  bool groupStart;
};
constexpr Line kFlashLines[] = {
    {1045, "WARNING:", true},
    {1046, "Downloading a flash image will erase all configuration data,", false},
    {1047, "activation data and calibration data from the scanner!", false},
    {1048, "Interrupting the download process in any way may leave", true},
    {1050, "the scanner in an unrecoverable state!", false},
    {1051, "Do NOT turn off the scanner during the download process!", true},
};
constexpr Line kWelcomeLines[] = {
    {1045, "This wizard will help you to update firmware in your scanner.", true},
};

QLabel* MakeLabel(int id, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  if (id > 0) label->setObjectName(QString::number(id));
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

WelcomePage::WelcomePage(WizardSheet* sheet)
    : WizardPage(sheet, sheet->engine()->flashImageMode ? kFlashTemplate : kWelcomeTemplate,
                      QString()) {
  BuildControls();
}

void WelcomePage::BuildControls() {
  const bool flash = TemplateId() == kFlashTemplate;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  title_ = MakeLabel(kTitleId,
                     flash ? QStringLiteral("Welcome to the Scanner Flash Image Wizard")
                           : QStringLiteral("Welcome to the Scanner Firmware Wizard"),
                     this);
  title_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  title_->setMinimumHeight(kTitleHeightDlu * fontMetrics().height() / 8);
  column->addWidget(title_);

  column->addSpacing(fontMetrics().height() / 2);
  bool first = true;
  for (const Line& line : flash ? std::span<const Line>(kFlashLines)
                                : std::span<const Line>(kWelcomeLines)) {
    if (!first && line.groupStart) column->addSpacing(fontMetrics().height());
    QLabel* label = MakeLabel(line.id, QString::fromUtf8(line.text), this);
    if (flash && first) {
      QFont bold = label->font();
      bold.setBold(true);
      label->setFont(bold);
    }
    column->addWidget(label);
    first = false;
  }
  column->addStretch(1);
  column->addWidget(MakeLabel(0, QStringLiteral("To continue, click Next."), this));
}

QFont WelcomePage::TitleFont(const QStringList& families) {
  QFont font;
  if (families.contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive)) {
    font.setFamily(QStringLiteral("Tahoma"));
  } else {
    font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
  }
  font.setPixelSize(kTitlePixels);
  font.setWeight(QFont::Normal);
  return font;
}

intptr_t WelcomePage::DispatchMessage(uint32_t message, WParam wparam, LParam lparam,
                                       bool& handled) {
  static const MessageMapEntry<WelcomePage> kMessageMap[] = {
      {UM_AUTOSTART, &WelcomePage::OnAutostart},
  };
  return Dispatch<WelcomePage>(this, kMessageMap, message, wparam, lparam, handled);
}

void WelcomePage::OnSetActive() {
  sheet->SetWizardButtons(WizardSheet::kNext);
  title_->setFont(TitleFont(QFontDatabase::families()));
  PostToSelf(UM_AUTOSTART);
}

intptr_t WelcomePage::OnAutostart(WParam, LParam) {
  // A part file run has nothing to welcome to: straight to the scanner page.
  if (engine->commandLineParts && !engine->flashImageMode) sheet->SetActivePage(kScannerPageIndex);
  return 1;
}

int WelcomePage::OnWizardNext() {
  return engine->flashImageMode ? kScannerPageTemplate : 0;
}

}  // namespace pellamar
