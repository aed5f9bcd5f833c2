/*
 * Walks a JSON text once, without building values, and notes under each value's JSON pointer the
 * line it starts on. A stack of the open objects and arrays supplies the pointer; a lookup later
 * climbs from the wanted pointer towards the root until it meets a noted one.
 */
#include "sim/json_lines.h"

#include <vector>

namespace qelsim {

namespace {

// Values nested deeper are not indexed: no config value lies that deep, and indexing every level
// of a hostile file would cost time and memory that grow with the square of its nesting.
constexpr size_t kMaxIndexedDepth = 16;

struct Frame {
  bool object;
  std::string key;
  size_t index = 0;
  bool haveKey = false;
};

// A JSON pointer gives '~' and '/' a meaning of their own, so the key "a/b" is stored as "a~1b".
// Pointers handed to LineOf must be escaped the same way.
std::string Escape(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

JsonLineIndex::JsonLineIndex(std::string_view text) {
  std::vector<Frame> stack;
  int line = 1;
  auto pointer = [&stack] {
    std::string p;
    for (const Frame& f : stack) {
      p += '/';
      p += f.object ? Escape(f.key) : std::to_string(f.index);
    }
    return p;
  };
  auto valueStarts = [&] {
    // Containers are noted before they are pushed, so the root gets the empty pointer. When a key
    // is repeated, emplace keeps the line of the first.
    if (stack.size() <= kMaxIndexedDepth) lines_.emplace(pointer(), line);
  };

  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == ':') {
      ++i;
    } else if (c == '{' || c == '[') {
      valueStarts();
      stack.push_back(Frame{c == '{', {}});
      ++i;
    } else if (c == '}' || c == ']') {
      if (!stack.empty()) stack.pop_back();
      ++i;
    } else if (c == ',') {
      if (!stack.empty()) {
        if (stack.back().object) {
          stack.back().haveKey = false;
        } else {
          ++stack.back().index;
        }
      }
      ++i;
    } else if (c == '"') {
      std::string s;
      ++i;
      while (i < text.size() && text[i] != '"') {
        if (text[i] == '\\' && i + 1 < text.size()) {
          s += text[i + 1];  // enough for keys; escapes other than \" \\ \/ are rare there
          i += 2;
        } else {
          if (text[i] == '\n') ++line;
          s += text[i++];
        }
      }
      ++i;
      // In an object the string after '{' or ',' is the key; haveKey then makes the following one
      // a value until the next comma clears it.
      if (!stack.empty() && stack.back().object && !stack.back().haveKey) {
        stack.back().key = s;
        stack.back().haveKey = true;
      } else {
        valueStarts();
      }
    } else {
      valueStarts();
      // Numbers and literals end at a delimiter, which is left unread so that the outer loop
      // counts the newline or closes the container.
      while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']' &&
             text[i] != '\n' && text[i] != ' ' && text[i] != '\t' && text[i] != '\r') {
        ++i;
      }
    }
  }
}

int JsonLineIndex::LineOf(std::string pointer) const {
  while (true) {
    const auto it = lines_.find(pointer);
    if (it != lines_.end()) return it->second;
    const size_t slash = pointer.rfind('/');
    if (slash == std::string::npos) return 0;
    // An unknown "/scanners/0/x" is retried as "/scanners/0", "/scanners" and at last "", the
    // root.
    pointer.resize(slash);
  }
}

int JsonLineIndex::LineAtOffset(std::string_view text, size_t offset) {
  int line = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') ++line;
  }
  return line;
}

}  // namespace qelsim
