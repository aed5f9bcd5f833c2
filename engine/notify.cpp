/*
 * Forwards a worker's messages to the engine's notifyWindow, or drops them while there is none.
 */
#include "engine/notify.h"

#include <utility>

#include "engine/messages.h"

namespace pellamar {

void PostToWindow(DownloadEngine& engine, uint32_t message, WParam wparam, LParam lparam) {
  if (engine.notifyWindow != nullptr) engine.notifyWindow->Post(message, wparam, lparam);
}

intptr_t SendToWindow(DownloadEngine& engine, uint32_t message, WParam wparam, LParam lparam) {
  return engine.notifyWindow != nullptr ? engine.notifyWindow->Send(message, wparam, lparam) : 0;
}

void ShowMessage(DownloadEngine& engine, std::string text, WParam sticky) {
  // Stored before the send, because the handler reads it while the worker waits; it is stored even
  // without a window.
  engine.messageText = std::move(text);
  SendToWindow(engine, UM_SHOW_MESSAGE, sticky);
}

}  // namespace pellamar
