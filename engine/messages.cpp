/*
 * Maps a private message number to the name of its constant. A known number yields a string
 * literal, any other a per-thread buffer that the caller must copy to keep.
 */
#include "engine/messages.h"

#include <cstdio>

namespace pellamar {

const char* MessageName(uint32_t message) {
  switch (message) {
    case UM_START_SEARCH: return "UM_START_SEARCH";
    case UM_SEARCH_DONE: return "UM_SEARCH_DONE";
    case UM_DOWNLOAD_DONE: return "UM_DOWNLOAD_DONE";
    case UM_PROGRESS: return "UM_PROGRESS";
    case UM_PROGRESS_STEP: return "UM_PROGRESS_STEP";
    case UM_ENABLE_CANCEL: return "UM_ENABLE_CANCEL";
    case UM_SHOW_MESSAGE: return "UM_SHOW_MESSAGE";
    case UM_SHOW_WINDOW: return "UM_SHOW_WINDOW";
    case UM_AUTOSTART: return "UM_AUTOSTART";
    case UM_LIBRARY_OPENED: return "UM_LIBRARY_OPENED";
    case UM_WIZARD_BUTTONS: return "UM_WIZARD_BUTTONS";
    case UM_WIZARD_START: return "UM_WIZARD_START";
    default: break;
  }
  // Each thread keeps its own text, valid until its next call with an unnamed number.
  thread_local char number[16];
  // The largest 32-bit value has 10 digits, so 16 bytes hold it with its terminator; the unused
  // 1034 gives "1034".
  std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(message));
  return number;
}

}  // namespace pellamar
