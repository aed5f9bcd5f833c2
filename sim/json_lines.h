// Line numbers of the values in a JSON text, for messages about a config file.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace qelsim {

// Maps the JSON pointer of every value ("/scanners/0/name") to the line its text starts on, down to
// 16 levels of nesting. The text should parse; on malformed text the map holds what was seen
// before the fault.
class JsonLineIndex {
 public:
  explicit JsonLineIndex(std::string_view text);
  // The line of the value, else of its nearest enclosing value; 0 when none is known.
  int LineOf(std::string pointer) const;
  // The line of a byte offset (1-based).
  static int LineAtOffset(std::string_view text, size_t offset);

 private:
  std::map<std::string, int> lines_;
};

}  // namespace qelsim
