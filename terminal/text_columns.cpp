/*
 * Pads text cells into columns in two passes, the first measuring the widest cell of each column
 * and the second writing the lines; rows may differ in length.
 */
#include "terminal/text_columns.h"

#include <algorithm>

#include "platform/control_characters.h"
#include "platform/utf8.h"

namespace pellamar {

std::string Columns(std::vector<std::vector<std::string>> rows) {
  for (auto& row : rows) {
    for (std::string& cell : row) cell = ShowControlCharacters(cell);
  }
  std::vector<size_t> widths;
  for (const auto& row : rows) {
    widths.resize(std::max(widths.size(), row.size()), 0);
    for (size_t c = 0; c < row.size(); ++c) {
      widths[c] = std::max(widths[c], Utf8CharacterCount(row[c]));
    }
  }
  std::string text;
  for (const auto& row : rows) {
    std::string line;
    for (size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      // The last cell of a row gets no padding. With width 5, "ab" is followed by 5 - 2 + 2 = 5
      // blanks.
      if (c + 1 < row.size()) line += std::string(widths[c] - Utf8CharacterCount(row[c]) + 2, ' ');
    }
    text += line + "\n";
  }
  return text;
}

}  // namespace pellamar
