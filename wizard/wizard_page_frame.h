// The frame a wizard page stands in: a header band above an interior page, the watermark beside
// an exterior one.
#pragma once

class QWidget;

namespace pellamar {

class WizardPage;

// Builds the frame around page (which it takes as a child) in the page's size: 370 x 142 dialog
// units for an interior page below its header band, 370 x 190 for an exterior page, dialog units
// taken from the frame's font. User-interface thread.
QWidget* MakeWizardPageFrame(WizardPage* page, QWidget* parent);

}  // namespace pellamar
