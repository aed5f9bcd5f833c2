/*
 * Shows the opening page in one of two forms, settled at construction by flashImageMode through
 * the page's id. Each activation posts UM_AUTOSTART, and its handler moves a part file run on to
 * the scanner page without waiting for Next. TitleFont is also used by the result page, so a
 * change to it alters both.
 */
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

constexpr int kTitlePixels = 22;
// A height in dialog units, eight of which are taken as one font height.
constexpr int kTitleHeightDlu = 43;

// Groups of lines of the flash image warning: the lines of a group stand together, the groups
// apart. The first line is the heading.
struct Line {
  const char* name;
  const char* text;
  // Puts a gap above this line, except for the first line, which has none in any case.
  bool groupStart;
};
// The order counts: BuildControls sets whichever line comes first in bold.
constexpr Line kFlashLines[] = {
    {"line1", "WARNING:", true},
    {"line2", "Downloading a flash image will erase all configuration data,", false},
    {"line3", "activation data and calibration data from the scanner!", false},
    {"line4", "Interrupting the download process in any way may leave", true},
    {"line5", "the scanner in an unrecoverable state!", false},
    {"line6", "Do NOT turn off the scanner during the download process!", true},
};
constexpr Line kWelcomeLines[] = {
    {"line1", "This wizard will help you to update firmware in your scanner.", true},
};

// A null name leaves the label without an object name, as for the closing line of the page.
QLabel* MakeLabel(const char* name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  if (name != nullptr) label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

// The id is worked out from the parameter, since the inherited members are not yet set while the
// base is being constructed. BuildControls then reads the form back from Id().
WelcomePage::WelcomePage(WizardSheet* sheet)
    : WizardPage(
          sheet,
          sheet->engine()->flashImageMode ? WizardPageId::kFlashWelcome : WizardPageId::kWelcome,
          QString()) {
  BuildControls();
}

void WelcomePage::BuildControls() {
  const bool flash = Id() == WizardPageId::kFlashWelcome;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  title_ = MakeLabel(kTitle,
                     flash ? QStringLiteral("Welcome to the Scanner Flash Image Wizard")
                           : QStringLiteral("Welcome to the Scanner Firmware Wizard"),
                     this);
  title_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Multiplies before dividing to keep the precision: a font height of 15 gives 645 / 8 = 80
  // pixels, where 15 / 8 first would give only 43.
  title_->setMinimumHeight(kTitleHeightDlu * fontMetrics().height() / 8);
  column->addWidget(title_);

  column->addSpacing(fontMetrics().height() / 2);
  bool first = true;
  // The two arrays differ in length and so in type; as spans they can share one conditional.
  for (const Line& line : flash ? std::span<const Line>(kFlashLines)
                                : std::span<const Line>(kWelcomeLines)) {
    // In the flash image form this puts a gap above line4 and line6, making three groups.
    if (!first && line.groupStart) column->addSpacing(fontMetrics().height());
    QLabel* label = MakeLabel(line.name, QString::fromUtf8(line.text), this);
    if (flash && first) {
      QFont bold = label->font();
      bold.setBold(true);
      label->setFont(bold);
    }
    column->addWidget(label);
    first = false;
  }
  column->addStretch(1);
  column->addWidget(MakeLabel(nullptr, QStringLiteral("To continue, click Next."), this));
}

QFont WelcomePage::TitleFont(const QStringList& families) {
  QFont font;
  if (families.contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive)) {
    font.setFamily(QStringLiteral("Tahoma"));
  } else {
    font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
  }
  // Set after the family is chosen, so that it also replaces the size the system font brings
  // along.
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
  // Goes through the message map instead of changing the page from within its own activation.
  PostToSelf(UM_AUTOSTART);
}

intptr_t WelcomePage::OnAutostart(WParam, LParam) {
  // A part file run has nothing to welcome to: straight to the scanner page.
  if (engine->commandLineParts && !engine->flashImageMode)
    sheet->SetActivePage(WizardPageId::kScannerSelection);
  return 1;
}

WizardTurn WelcomePage::OnWizardNext() {
  // The flash image form names its target because the connect page is not part of that run; the
  // scanner page's Back returns here in the same way.
  return engine->flashImageMode ? WizardTurn::To(WizardPageId::kScannerSelection)
                                : WizardTurn::Neighbour();
}

}  // namespace pellamar
