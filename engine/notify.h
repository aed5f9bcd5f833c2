// How a worker reaches the window that receives its notifications (the engine's notifyWindow).
#pragma once

#include <cstdint>
#include <string>

#include "engine/download_engine.h"

namespace pellamar {

// Worker thread. Each does nothing (and Send answers 0) while notifyWindow is null.
void PostToWindow(DownloadEngine& engine, uint32_t message, WParam wparam, LParam lparam);
intptr_t SendToWindow(DownloadEngine& engine, uint32_t message, WParam wparam, LParam lparam = 0);

// Sets messageText and sends UM_SHOW_MESSAGE (sticky, 0): sticky 1 keeps the text, so that the
// next one is appended below it.
void ShowMessage(DownloadEngine& engine, std::string text, WParam sticky);

}  // namespace pellamar
