// Keeps one meaningless Qt warning off standard error.
#pragma once

namespace pellamar {

// Qt's offscreen platform, on which automatic runs without a display go, writes "This plugin
// does not support propagateSizeHints()" whenever a window's size limits change: there is no
// window manager to tell. From this call on that message is dropped; every other message goes
// on to the handler that was installed before.
void DropSizeHintWarnings();

}  // namespace pellamar
