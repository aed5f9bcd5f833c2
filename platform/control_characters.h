// Control characters in texts that come from scanners and files, and how they are shown.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pellamar {

// Bytes of the control character that starts at text[pos] in a UTF-8 text: a C0 code but the
// tab, DEL, or the two-byte form of a C1 code; 0 when there is none there. pos must lie inside
// text.
size_t ControlCharacterSize(std::string_view text, size_t pos);

// The text with each control character (line ends included) shown as '?': a scanner's or a
// file's text then stays within its own line of a report and carries no command to a terminal.
std::string ShowControlCharacters(std::string_view text);

}  // namespace pellamar
