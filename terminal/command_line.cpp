/*
 * Turns the program's arguments into engine settings. The arguments are joined to one text,
 * options are taken from its front, and what follows is cut into part-file names at their ".qel"
 * endings. Because a name ends at the suffix and not at a blank, a name with blanks in it survives
 * the joining. Only ApplyCommandLine and ReadCommandLineParts write to the engine; the parsing
 * before them works on text alone.
 */
#include "terminal/command_line.h"

#include <algorithm>

#include "engine/download_engine.h"
#include "platform/utf8.h"

namespace pellamar {

namespace {

constexpr std::string_view kPartSuffix = ".qel";
constexpr std::string_view kFlashMarker = "flash-";
constexpr size_t kBuildLength = 6;

size_t SkipBlanks(std::string_view text, size_t pos) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  return pos;
}

std::string RemoveQuotes(std::string_view text) {
  std::string result;
  size_t characters = 0;
  // Steps by whole UTF-8 characters, so that the limit does not cut one in half; a dropped quote
  // does not count toward it.
  for (size_t pos = 0; pos < text.size() && characters < kMaxPartArgumentLength;) {
    const size_t size = Utf8CharacterSize(text, pos);
    if (text[pos] != '"') {
      result.append(text.substr(pos, size));
      ++characters;
    }
    pos += size;
  }
  return result;
}

}  // namespace

std::string JoinArguments(int argc, char* argv[]) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  return text;
}

CommandLineOptions ParseOptions(std::string_view text) {
  CommandLineOptions options;
  size_t pos = SkipBlanks(text, 0);
  while (pos < text.size() && text[pos] == '-') {
    if (pos + 1 >= text.size()) return options;  // a dash that ends the text
    switch (text[pos + 1]) {
      case 'a':
        options.automaticMode = true;
        break;
      case 'd':
        options.showWhileDownloading = true;
        options.automaticMode = true;
        break;
      case 'o':
        options.overwriteNewer = true;
        options.automaticMode = true;
        break;
      default:
        break;
    }
    // One dash takes one character, and the blank after it is optional: "-a-d x.qel" sets both
    // options and leaves "x.qel" as the argument.
    pos = SkipBlanks(text, pos + 1 + Utf8CharacterSize(text, pos + 1));
  }
  if (pos < text.size()) {
    options.hasPartArgument = true;
    options.partArgument = RemoveQuotes(text.substr(pos));
  }
  return options;
}

void ApplyCommandLine(DownloadEngine& engine, std::string_view text) {
  const CommandLineOptions options = ParseOptions(text);
  if (options.automaticMode) engine.automaticMode = 1;
  if (options.showWhileDownloading) engine.showWhileDownloading = 1;
  if (options.overwriteNewer) engine.overwriteNewer = 1;
  if (options.hasPartArgument) ReadCommandLineParts(engine, options.partArgument);
}

void ReadCommandLineParts(DownloadEngine& engine, std::string_view argument) {
  if (argument.find(kFlashMarker) != std::string_view::npos) engine.flashImageMode = 1;
  const bool partsEnabled =
      engine.profile().GetString(kSectionRdVersion, kKeyDownloadFwParts) == "Yes";
  // On this return the engine's part list stays as it was and commandLineParts is not set.
  if (!partsEnabled && engine.flashImageMode == 0) return;

  engine.fwPartCount = 0;
  engine.flashImageBuild.clear();
  size_t pos = 0;
  while (engine.fwPartCount < kMaxFiles) {
    const size_t found = argument.find(kPartSuffix, pos);
    if (found == std::string_view::npos || found == 0) break;
    const std::string_view before = argument.substr(pos, found - pos);
    if (engine.flashImageMode != 0 && engine.fwPartCount == 0 &&
        Utf8CharacterCount(before) > kBuildLength) {
      // With "flash-012345.qel" the last six characters before the suffix are "012345", kept as
      // "12345". For "000000" the search gives npos, which min() turns into the size, so that
      // substr does not throw and the build is empty.
      const std::string_view build = LastUtf8Characters(before, kBuildLength);
      engine.flashImageBuild = std::string(build.substr(std::min(build.find_first_not_of('0'),
                                                                  build.size())));
    }
    const size_t end = found + kPartSuffix.size();
    const size_t start = SkipBlanks(argument, pos);
    engine.fwPartFiles[static_cast<size_t>(engine.fwPartCount)] =
        std::string(argument.substr(start, end - start));
    ++engine.fwPartCount;
    pos = end;
  }
  engine.commandLineParts = 1;
}

}  // namespace pellamar
