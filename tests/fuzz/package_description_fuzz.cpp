// The package description: text-mode reading, the build text, the window title, the info values,
// and the split of the package path.
//
// Input: a filler length and byte (a first byte below 0x20 takes two more for lengths up to
// 65535, so that the text can cross the reader's 64 KiB buffer; else it is the length plus 0x20);
// a read size and a line piece size; a window title and a package path; the rest is the text
// after the filler.
#include <string>
#include <vector>

#include "firmware/package_info.h"
#include "firmware/package_path.h"
#include "fuzz_engine.h"
#include "platform/text_codec.h"
#include "platform/text_file_reader.h"

namespace pellamar::fuzz {
namespace {

constexpr char kEndOfData = 0x1A;

// The file as text mode reads it: CR LF becomes LF, a 0x1A ends the data, a lone CR stays.
std::string TextMode(const std::string& raw) {
  // A CR LF is folded once and the result is not looked at again: "a\r\r\nb" keeps its first CR,
  // since another CR follows it, and gives "a\r\nb".
  std::string text;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == kEndOfData) break;
    // The bound keeps a CR that is the last byte of the file as it is.
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') {
      text += '\n';
      ++i;
    } else {
      text += raw[i];
    }
  }
  return text;
}

// Reads the whole file in requests of changing size and takes the first answer smaller than its
// request as the end. Read must therefore fill every request before the end; a short answer in the
// middle would leave the collected text incomplete and fail the comparison.
void CheckRead(const std::string& path, const std::string& expected, FuzzInput& input) {
  TextFileReader reader;
  FUZZ_CHECK(reader.Open(path), "cannot open " + path);
  // Sizes run from 1 to 70000, from 1 to 300, and exactly 65536. The 1 + keeps out requests for 0
  // bytes, which could never show the end through n < want. The braces fix the order in which the
  // two values are drawn.
  const size_t sizes[3] = {1 + input.Below(70000), 1 + input.Below(300), 65536};
  std::string read;
  std::vector<uint8_t> buffer(65536 + 70000);
  for (size_t call = 0;; ++call) {
    const size_t want = sizes[call % 3];
    const size_t n = reader.Read(buffer.data(), want);
    FUZZ_CHECK(n <= want, "read more than asked");
    read.append(reinterpret_cast<const char*>(buffer.data()), n);
    if (n < want) break;
  }
  FUZZ_CHECK(reader.Read(buffer.data(), 16) == 0, "data after the end");
  FUZZ_CHECK(read == expected, "Read gives " + std::to_string(read.size()) + " bytes instead of " +
                                   std::to_string(expected.size()));
}

// With maxChars 4, "abcdef\nxy" must come as "abcd", "ef\n" and "xy": only the last piece may be
// short without ending in a line feed.
void CheckLines(const std::string& path, const std::string& expected, size_t maxChars) {
  TextFileReader reader;
  FUZZ_CHECK(reader.Open(path), "cannot open " + path);
  std::string joined;
  std::string piece;
  bool previousFull = true;
  while (reader.ReadLine(piece, maxChars)) {
    FUZZ_CHECK(previousFull, "a short piece that was not the last");
    FUZZ_CHECK(!piece.empty() && piece.size() <= maxChars,
               "piece of " + std::to_string(piece.size()) + " characters");
    const size_t lf = piece.find('\n');
    FUZZ_CHECK(lf == std::string::npos || lf == piece.size() - 1, "a line feed inside a piece");
    // Judged one round later: if ReadLine gives another piece after one that was neither full nor
    // ended by a line feed, the check at the top of the loop fails.
    previousFull = lf != std::string::npos || piece.size() == maxChars;
    joined += piece;
  }
  FUZZ_CHECK(joined == expected, "ReadLine pieces differ from the text");
}

// The build text as the description's lines give it, read in pieces of 1023 characters.
std::string ExpectedBuild(const std::string& text) {
  std::string build, branch, release;
  // Without '=' the earlier value stays; with it the value is replaced, even by an empty one, so
  // the last line of a tag that has '=' wins.
  auto value = [](std::string_view line, std::string& out, size_t room) {
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return;
    size_t start = equals + 1;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    out = std::string(line.substr(start, room));
  };
  for (size_t at = 0; at < text.size();) {
    // Without a further line feed, find gives npos and min picks the last character, so end is
    // always one past the piece. For "ab\ncd" the ends are 3 and 5.
    size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
    // What follows a cut is judged as a line of its own, so a tag that happens to start there
    // counts.
    end = std::min(end, at + TextFileReader::kMaxLineChars);
    std::string_view line(text.data() + at, end - at);
    at = end;
    // The text stops at its first zero byte before the line end is stripped; without one, npos
    // keeps the whole line.
    line = line.substr(0, line.find('\0'));
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.starts_with("#BUILD")) {
      value(line, build, kBuildNumberLength);
    } else if (line.starts_with("#BRANCH")) {
      value(line, branch, kBranchNameLength);
    } else if (line.starts_with("#RELEASE")) {
      value(line, release, kReleaseNameLength);
    }
  }
  // "00012500", "main" and "3.22" give "12500-main-3.22". Zeros are stripped from the joined text,
  // so a build of only zeros leaves "-main-3.22", and a text without tags gives "--".
  std::string joined = build + "-" + branch + "-" + release;
  const size_t first = joined.find_first_not_of('0');
  return Cp1252ToUtf8(first == std::string::npos ? std::string() : joined.substr(first));
}

void CheckSplit(const std::string& path) {
  // An input of no bytes answers zeros, so the engine built here depends on nothing but the path.
  FuzzInput unused(nullptr, 0);
  FuzzEngine fuzzEngine(unused);
  DownloadEngine& engine = fuzzEngine.Build(nullptr);
  engine.packageFolder = "before";
  engine.packageFileName = "before";
  engine.packagePath = path;
  SplitPackagePath(engine);
  if (path.empty()) {
    FUZZ_CHECK(engine.packageFolder == "before" && engine.packageFileName == "before",
               "an empty path changed the split");
    return;
  }
  const std::string& folder = engine.packageFolder;
  const std::string& name = engine.packageFileName;
  FUZZ_CHECK(folder + name == path, "split " + Quote(folder) + " + " + Quote(name));
  FUZZ_CHECK(folder.empty() || folder.back() == '/' || folder.back() == '\\',
             "folder without its separator: " + Quote(folder));
  // A separator in the name is accepted only as its first character with an empty folder, which
  // lets a path such as "/x" stay whole as the name.
  const size_t separator = name.find_last_of("/\\");
  FUZZ_CHECK(separator == std::string::npos || (separator == 0 && folder.empty()),
             "file name with a separator: " + Quote(name));
}

}  // namespace
}  // namespace pellamar::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pellamar;
  using namespace pellamar::fuzz;
  // Static, so one memory file serves all runs of the process; Write replaces its content each
  // time.
  static MemoryFile file("release.nfo");
  FuzzInput input(data, size);
  const uint8_t fillerKind = input.Byte();
  // First bytes from 0x20 up give lengths 0 to 223, for example 0x25 gives 5.
  const size_t fillerLength = fillerKind < 0x20 ? input.U16() : fillerKind - 0x20u;
  const char filler = static_cast<char>(input.Byte());
  const size_t readSeed = input.U16();
  const size_t maxChars = 1 + input.Below(1100);
  const std::string baseTitle = AsTyped(input.Text(64));
  const std::string packagePath = input.Text(300);
  // Rest takes all that is left, so every other value has to be drawn before it.
  const std::string raw = std::string(fillerLength, filler) + input.Rest();
  file.Write(raw);

  const std::string expected = TextMode(raw);
  // CheckRead gets a reader of its own over these two bytes, because the main input is used up by
  // now and would answer only zeros.
  const uint8_t seedBytes[2] = {static_cast<uint8_t>(readSeed >> 8),
                                static_cast<uint8_t>(readSeed)};
  FuzzInput readSizes(seedBytes, sizeof seedBytes);
  CheckRead(file.path(), expected, readSizes);
  CheckLines(file.path(), expected, maxChars);

  const std::string build = ReadPackageBuild(file.path());
  FUZZ_CHECK(IsUtf8(build), "build text is not UTF-8: " + Quote(build));
  FUZZ_CHECK(build.empty() || build.front() != '0', "build text starts with 0: " + Quote(build));
  // The 2 stands for the two '-' between the fields. Lengths are compared in the 8-bit code page,
  // since one character there can take several bytes in UTF-8.
  FUZZ_CHECK(Utf8ToCp1252(build).size() <=
                 kBuildNumberLength + kBranchNameLength + kReleaseNameLength + 2,
             "build text longer than its fields: " + Quote(build));
  const std::string expectedBuild = ExpectedBuild(expected);
  FUZZ_CHECK(build == expectedBuild, "build " + Quote(build) + " expected " + Quote(expectedBuild));

  FuzzInput unused(nullptr, 0);
  FuzzEngine fuzzEngine(unused);
  DownloadEngine& engine = fuzzEngine.Build(nullptr);
  engine.packagePath = file.path();
  const std::string title = MakeWindowTitle(engine, baseTitle);
  FUZZ_CHECK(title == engine.windowTitle, "title not kept");
  FUZZ_CHECK(title == (build.empty() ? baseTitle : baseTitle + " (Build " + build + ")"),
             "title " + Quote(title));

  CheckSplit(packagePath);
  return 0;
}
