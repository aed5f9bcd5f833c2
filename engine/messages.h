// The private notification messages between workers and windows.
#pragma once

#include <cstdint>

namespace pellamar {

constexpr uint32_t WM_USER_BASE = 1024;

constexpr uint32_t UM_START_SEARCH = 1025;
constexpr uint32_t UM_SEARCH_DONE = 1026;
constexpr uint32_t UM_DOWNLOAD_DONE = 1027;
constexpr uint32_t UM_PROGRESS = 1028;
constexpr uint32_t UM_PROGRESS_STEP = 1029;
constexpr uint32_t UM_ENABLE_CANCEL = 1030;
constexpr uint32_t UM_SHOW_MESSAGE = 1031;
constexpr uint32_t UM_SHOW_WINDOW = 1032;
constexpr uint32_t UM_AUTOSTART = 1033;
// 1034 is not used.
constexpr uint32_t UM_LIBRARY_OPENED = 1035;
constexpr uint32_t UM_WIZARD_BUTTONS = 1036;
constexpr uint32_t UM_WIZARD_START = 1037;

// A readable name for logs and test failures ("UM_PROGRESS"), or the number as text.
const char* MessageName(uint32_t message);

}  // namespace pellamar
