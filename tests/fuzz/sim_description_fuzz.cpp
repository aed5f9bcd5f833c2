// The package description as the simulator reads it from what the program sends: any text
// gives well-formed texts, and a plain text (short lines, no zero, CR or 0x1A byte) the build
// the program shows for the same file.
//
// Input: the description's bytes (8-bit text).
#include <string>

#include "firmware/package_info.h"
#include "fuzz_support.h"
#include "platform/text_codec.h"
#include "sim/package_description.h"

namespace pellamar::fuzz {
namespace {

// The value's first `count` 8-bit characters.
std::string Cut(const std::string& utf8, size_t count) {
  return Cp1252ToUtf8(Utf8ToCp1252(utf8).substr(0, count));
}

bool PlainText(const std::string& text) {
  if (text.find_first_of(std::string("\0\r\x1A", 3)) != std::string::npos) return false;
  size_t line = 0;
  for (char c : text) {
    line = c == '\n' ? 0 : line + 1;
    if (line >= 1000) return false;
  }
  return true;
}

bool IsUtf8Everywhere(const qelsim::PackageDescription& d) {
  bool all = IsUtf8(d.buildText) && IsUtf8(d.branch) && IsUtf8(d.release) && IsUtf8(d.suffix);
  for (const std::string& part : d.parts) all = all && IsUtf8(part) && !part.empty();
  for (const std::string& type : d.hardware) all = all && IsUtf8(type) && !type.empty();
  return all;
}

}  // namespace
}  // namespace pellamar::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pellamar;
  using namespace pellamar::fuzz;
  const std::string text(reinterpret_cast<const char*>(data), size);
  static MemoryFile file("release.nfo");
  const qelsim::PackageDescription d = qelsim::ParsePackageDescription(text);
  FUZZ_CHECK(IsUtf8Everywhere(d), "a text of the description is not UTF-8");
  FUZZ_CHECK(IsUtf8(d.BuildId()), "build id is not UTF-8");
  FUZZ_CHECK(d.BuildId().empty() || d.BuildId().front() != '0', "build id starts with 0");
  for (const std::string& part : d.parts) {
    FUZZ_CHECK(part.find(',') == std::string::npos && part.front() != ' ' && part.back() != ' ',
               "part " + Quote(part));
  }
  if (PlainText(text)) {
    file.Write(text);
    std::string build = Cut(d.buildText, kBuildNumberLength) + "-" +
                        Cut(d.branch, kBranchNameLength) + "-" + Cut(d.release, kReleaseNameLength);
    build.erase(0, build.find_first_not_of('0'));
    FUZZ_CHECK(ReadPackageBuild(file.path()) == build,
               "program shows " + Quote(ReadPackageBuild(file.path())) + ", scanner reads " +
                   Quote(build));
  }
  // Every board and variant is supported by a description that names no hardware or "*".
  bool all = d.hardware.empty();
  for (const std::string& type : d.hardware) all = all || type == "*";
  if (all) FUZZ_CHECK(d.Supports('D', 'A') && d.Supports(0, 0), "hardware support");
  // A letter 0 stands for a board the scanner does not know.
  if (d.hardware.size() == 1 && d.hardware[0].size() == 3 && d.hardware[0].starts_with("SU") &&
      d.hardware[0][2] != '\0') {
    const char board = d.hardware[0][2];
    FUZZ_CHECK(d.Supports(board, 'A') && d.Supports(board, 0), "named hardware not supported");
  }
  return 0;
}
