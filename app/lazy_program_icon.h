// The program icon as the application's window icon, painted only when first needed.
#pragma once

#include <QIcon>

namespace pellamar {

// ProgramIcon() (ui/artwork.h), painted at its first use and kept: the windows with an icon of
// their own (the main dialog among them) never use it, so the program's start does not wait for
// it; a message box or file dialog shown later paints it once.
QIcon LazyProgramIcon();

}  // namespace pellamar
