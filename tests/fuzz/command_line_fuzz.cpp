// The command line: long options, one-letter options, quotes, part files and "flash-".
//
// Input: one byte for "RD-VERSION"/"Download FW Parts" (bit 0 "Yes", else bit 1 "yes", else
// empty), then the arguments, separated by zero bytes (argv cannot hold one).
#include <string>
#include <vector>

#include "fuzz_engine.h"
#include "platform/utf8.h"
#include "terminal/command_line.h"
#include "terminal/long_options.h"

namespace pellamar::fuzz {
namespace {

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The length of the option prefix of text: blanks, then "-x" groups each followed by blanks,
// where x is one character (its lead byte and continuation bytes). A dash that ends the text
// belongs to the prefix.
size_t OptionPrefixLength(std::string_view text, std::string& letters) {
  std::string_view rest = text;
  auto skipBlanks = [&rest] {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  };
  skipBlanks();
  while (!rest.empty() && rest.front() == '-') {
    rest.remove_prefix(1);
    if (rest.empty()) break;
    letters += rest.front();
    rest.remove_prefix(1);
    while (!rest.empty() && IsContinuation(rest.front())) rest.remove_prefix(1);
    skipBlanks();
  }
  return text.size() - rest.size();
}

void CheckOptions(std::string_view text, const CommandLineOptions& options) {
  std::string letters;
  const size_t prefix = OptionPrefixLength(text, letters);
  const bool a = letters.find('a') != std::string::npos;
  const bool d = letters.find('d') != std::string::npos;
  const bool o = letters.find('o') != std::string::npos;
  FUZZ_CHECK(options.automaticMode == (a || d || o), "automatic mode for " + Quote(text));
  FUZZ_CHECK(options.showWhileDownloading == d, "-d for " + Quote(text));
  FUZZ_CHECK(options.overwriteNewer == o, "-o for " + Quote(text));

  const std::string_view tail = text.substr(prefix);
  FUZZ_CHECK(options.hasPartArgument == !tail.empty(), "part argument present for " + Quote(text));
  const std::string& argument = options.partArgument;
  FUZZ_CHECK(argument.find('"') == std::string::npos, "a quote kept: " + Quote(argument));
  FUZZ_CHECK(Utf8CharacterCount(argument) <= kMaxPartArgumentLength,
             "argument longer than its limit: " + std::to_string(argument.size()) + " bytes");
  if (IsUtf8(tail)) {
    // Well-formed text: exactly the tail without quotes, cut after whole characters.
    std::string expected;
    size_t characters = 0;
    for (size_t pos = 0; pos < tail.size() && characters < kMaxPartArgumentLength;) {
      const size_t size = Utf8CharacterSize(tail, pos);
      if (tail[pos] != '"') {
        expected.append(tail.substr(pos, size));
        ++characters;
      }
      pos += size;
    }
    FUZZ_CHECK(argument == expected, "argument " + Quote(argument) + " expected " + Quote(expected));
  } else {
    FUZZ_CHECK(argument.size() <= tail.size(), "argument grew: " + Quote(argument));
  }
}

// What the part files must be, whatever the argument holds: pieces ending in ".qel" that, with the
// blanks removed before each, give back the argument up to the last ".qel" taken.
void CheckParts(const DownloadEngine& engine, const CommandLineOptions& options,
                bool partsEnabled) {
  const std::string& argument = options.partArgument;
  const bool flash = argument.find("flash-") != std::string::npos;
  FUZZ_CHECK(engine.flashImageMode == (flash ? 1 : 0), "flash image mode for " + Quote(argument));
  if (!options.hasPartArgument || (!partsEnabled && !flash)) {
    FUZZ_CHECK(engine.commandLineParts == 0 && engine.fwPartCount == 0,
               "parts taken while not enabled: " + Quote(argument));
    return;
  }
  FUZZ_CHECK(engine.commandLineParts == 1, "commandLineParts not set");
  FUZZ_CHECK(engine.fwPartCount >= 0 && engine.fwPartCount <= kMaxFiles,
             "part count " + std::to_string(engine.fwPartCount));

  size_t pos = 0;
  for (int32_t i = 0; i < engine.fwPartCount; ++i) {
    const std::string& part = engine.fwPartFiles[static_cast<size_t>(i)];
    FUZZ_CHECK(part.size() >= 4 && part.ends_with(".qel"), "part " + Quote(part));
    FUZZ_CHECK(part.find(".qel") == part.size() - 4, "part holds two endings: " + Quote(part));
    FUZZ_CHECK(part.front() != ' ', "part starts with a blank: " + Quote(part));
    size_t start = pos;
    while (start < argument.size() && argument[start] == ' ') ++start;
    FUZZ_CHECK(argument.compare(start, part.size(), part) == 0,
               "part " + Quote(part) + " is not the argument's text at " + std::to_string(start));
    pos = start + part.size();
  }
  // Fewer than the limit: nothing after the last part ends in ".qel" (or the text starts with it).
  const size_t next = argument.find(".qel", pos);
  if (engine.fwPartCount < kMaxFiles) {
    FUZZ_CHECK(next == std::string::npos || next == 0,
               "a part was left out after " + std::to_string(pos) + " in " + Quote(argument));
  }

  // The build of a flash image: the six characters before the first ".qel", without leading zeros.
  if (flash && engine.fwPartCount > 0) {
    const std::string_view before(argument.data(), argument.find(".qel"));
    const std::string& build = engine.flashImageBuild;
    FUZZ_CHECK(build.empty() || build.front() != '0', "build keeps a leading zero: " + Quote(build));
    if (Utf8CharacterCount(before) > 6) {
      const std::string_view six = LastUtf8Characters(before, 6);
      FUZZ_CHECK(six.ends_with(build) &&
                     six.substr(0, six.size() - build.size()).find_first_not_of('0') ==
                         std::string_view::npos,
                 "build " + Quote(build) + " from " + Quote(six));
    } else {
      FUZZ_CHECK(build.empty(), "build from a short name: " + Quote(build));
    }
  } else {
    FUZZ_CHECK(engine.flashImageBuild.empty(), "a build without a flash image");
  }
}

// The long options come out of the arguments; what they leave is the rest, in its order.
void CheckLongOptions(const std::vector<std::string>& arguments, const LongOptions& options) {
  if (!options.error.empty()) {
    FUZZ_CHECK(options.error.back() == '.', "error text " + Quote(options.error));
    return;
  }
  FUZZ_CHECK(!options.scanner || !options.scanner->empty(), "an empty scanner key");
  FUZZ_CHECK(!options.package || !options.package->empty(), "an empty package path");
  size_t next = 1;
  bool ended = false;
  for (const std::string& kept : options.rest) {
    // Before the first lone "--" (which ends them, and is no argument of the rest) every argument
    // that starts with "--" was a long option, so a kept one lies after it.
    while (next < arguments.size() &&
           (arguments[next] != kept || (!ended && kept.starts_with("--")))) {
      ended = ended || arguments[next] == "--";
      ++next;
    }
    FUZZ_CHECK(next < arguments.size(), "rest holds " + Quote(kept) + ", no argument of its own");
    FUZZ_CHECK(ended || !kept.starts_with("--"), "a long option left in the rest: " + Quote(kept));
    ++next;
  }
}

}  // namespace
}  // namespace pellamar::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pellamar;
  using namespace pellamar::fuzz;
  FuzzInput input(data, size);
  const uint8_t setting = input.Byte();
  const std::string value = (setting & 1) != 0 ? "Yes" : (setting & 2) != 0 ? "yes" : "";

  std::vector<std::string> arguments = {"pellamar"};
  while (!input.Empty()) arguments.push_back(input.UpTo('\0'));
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(arguments.size());
  CheckLongOptions(arguments, ReadLongOptions(argc, argv.data()));
  const std::string text = JoinArguments(argc, argv.data());

  const CommandLineOptions options = ParseOptions(text);
  CheckOptions(text, options);

  FuzzEngine fuzzEngine(input);
  fuzzEngine.profile.WriteString(kSectionRdVersion, kKeyDownloadFwParts, value);
  DownloadEngine& engine = fuzzEngine.Build(nullptr);
  ApplyCommandLine(engine, text);
  FUZZ_CHECK(engine.automaticMode == (options.automaticMode ? 1 : 0), "engine automatic mode");
  FUZZ_CHECK(engine.showWhileDownloading == (options.showWhileDownloading ? 1 : 0), "engine -d");
  FUZZ_CHECK(engine.overwriteNewer == (options.overwriteNewer ? 1 : 0), "engine -o");
  CheckParts(engine, options, value == "Yes");
  return 0;
}
