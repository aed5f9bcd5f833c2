/*
 * Lays out the connect page, a picture beside a column of instructions, and prepares the sheet
 * whenever the page becomes active. The constructor creates the picture label without an image;
 * OnSetActive passes that label to the sheet.
 */
#include "wizard/connect_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "wizard/wizard_sheet.h"

namespace pellamar {
namespace {

constexpr int kPictureWidth = 132;

QLabel* MakeLabel(const char* name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Only labels that are to be found by object name get one; the others pass null.
  if (name != nullptr) label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

}  // namespace

ConnectPage::ConnectPage(WizardSheet* sheet)
    : WizardPage(sheet, WizardPageId::kConnect,
                 QStringLiteral("Connect the scanner to your computer")) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(fontMetrics().averageCharWidth() * 3);

  // The picture keeps its width whether or not it has been loaded yet; a tall picture in a short
  // page shows its top.
  picture_ = new QLabel(this);
  picture_->setObjectName(QString::fromLatin1(kPicture));
  picture_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  picture_->setFixedWidth(kPictureWidth);
  // Ignored keeps the picture's own height out of the layout's size calculation, so a tall picture
  // cannot force the page to grow.
  picture_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
  row->addWidget(picture_);

  auto* column = new QVBoxLayout();
  column->setSpacing(0);
  column->addWidget(MakeLabel(
      kConnectLine,
      QStringLiteral(
          "Please make sure your scanner is turned on and your PC has connection to the scanner."),
      this));
  column->addSpacing(fontMetrics().height());
  column->addWidget(MakeLabel(
      nullptr,
      QStringLiteral("If your scanner is a network connected scanner, the scanner has to be "
                     "registered on this PC using the Orvalis application, before you can update "
                     "the firmware."),
      this));
  // The stretch takes the spare height and so pushes the last sentence to the bottom of the page.
  column->addStretch(1);
  column->addWidget(
      MakeLabel(nullptr, QStringLiteral("To continue and search for scanners, click Next."), this));
  // Stretch factor 1 gives the text all the width the picture leaves.
  row->addLayout(column, 1);
}

void ConnectPage::OnSetActive() {
  sheet->SetTopmost(false);
  sheet->SetWizardButtons(WizardSheet::kBack | WizardSheet::kNext);
  sheet->SetPagePicture(picture_);
}

}  // namespace pellamar
