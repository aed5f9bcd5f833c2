/*
 * Recognises control characters in UTF-8 text and shows each as one question mark.
 */
#include "platform/control_characters.h"

namespace pellamar {

size_t ControlCharacterSize(std::string_view text, size_t pos) {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return 1;
  // U+0080 to U+009F are encoded as C2 80 to C2 9F; the length test keeps a final C2 from reading
  // past the end.
  if (byte == 0xC2 && pos + 1 < text.size()) {
    const auto next = static_cast<unsigned char>(text[pos + 1]);
    if (next >= 0x80 && next <= 0x9F) return 2;
  }
  return 0;
}

std::string ShowControlCharacters(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (const size_t size = ControlCharacterSize(text, i); size != 0) {
      shown += '?';
      i += size;
    } else {
      shown += text[i++];
    }
  }
  return shown;
}

}  // namespace pellamar
