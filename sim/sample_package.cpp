/*
 * Writes a sample firmware package into a folder: the description file and one file per part, made
 * of a header line and generated content. The layout JSON is first turned into general fields and
 * a list of parts, with defaults for what it leaves out, and then written. Content is never held
 * whole: it is generated once for the checksum, which the header needs in advance, and again for
 * the file, so both passes must yield the same bytes.
 */
#include "sim/sample_package.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/cp1252.h"
#include "sim/crc32.h"
#include "sim/part_receiver.h"
#include "sim/sim_codes.h"

namespace qelsim {

namespace {

using nlohmann::json;

constexpr size_t kBlock = 65536;
constexpr uint64_t kMarkerOffset = 64;

struct PartLayout {
  std::string name;
  uint32_t build = 0;
  uint64_t size = 0;
  std::string text;
  // An unlisted part is still written to the folder; it only gets no "#PART" line.
  bool listed = true;
  std::string flash;    // two hardware letters for a flash image
  // Each value spoils one thing in the header line; the content is written as usual.
  std::string corrupt;  // "", "crc", "size" or "header"
};

// Deterministic content: the same name and size always give the same bytes.
class ContentSource {
 public:
  ContentSource(const PartLayout& part) : part_(part) {
    seed_ = 2166136261u;
    for (char c : part.name) seed_ = (seed_ ^ static_cast<uint8_t>(c)) * 16777619u;
    // The shifts and XORs in Fill would turn a zero seed into zeros for ever.
    if (seed_ == 0) seed_ = 1;
  }
  // Fills `out` with the content bytes from `offset` on.
  void Fill(uint64_t offset, std::vector<uint8_t>& out) {
    // The generator moves on by one step per byte and does not look at the offset. Blocks must
    // therefore be asked for in order from 0, though their sizes do not matter.
    for (size_t i = 0; i < out.size(); ++i) {
      seed_ ^= seed_ << 13;
      seed_ ^= seed_ >> 17;
      seed_ ^= seed_ << 5;
      out[i] = static_cast<uint8_t>(seed_);
    }
    if (part_.flash.size() == 2) {
      const std::string marker = "HWSETTINGS=SU" + part_.flash;
      for (size_t k = 0; k < marker.size(); ++k) {
        // The 13 marker characters and 2 letters lie over bytes 64 to 78. Testing each byte
        // against the block keeps this right even where a block border cuts the marker.
        const uint64_t at = kMarkerOffset + k;
        if (at >= offset && at < offset + out.size()) out[at - offset] = static_cast<uint8_t>(marker[k]);
      }
    }
  }

 private:
  // Only a reference, so the part must outlive the source.
  const PartLayout& part_;
  uint32_t seed_;
};

uint32_t ContentCrc(const PartLayout& part) {
  ContentSource source(part);
  uint32_t crc = 0;
  std::vector<uint8_t> block;
  for (uint64_t done = 0; done < part.size; done += block.size()) {
    // A part of 150000 bytes goes in blocks of 65536, 65536 and 18928. A part of size 0 skips the
    // loop and keeps the checksum at 0.
    block.resize(static_cast<size_t>(std::min<uint64_t>(kBlock, part.size - done)));
    source.Fill(done, block);
    crc = Crc32Update(crc, block.data(), block.size());
  }
  return crc;
}

bool WritePart(const std::filesystem::path& path, const PartLayout& part) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  PartHeader header{part.name, part.build, part.size, ContentCrc(part), part.text};
  // One flipped bit is enough for PartReceiver to answer "checksum mismatch".
  if (part.corrupt == "crc") header.crc32 ^= 1;
  // A part of 4096 bytes then declares 4097, so PartReceiver does not count it as complete and
  // Finish gives "size 4096 instead of 4097".
  if (part.corrupt == "size") header.size += 1;
  const std::string line = part.corrupt == "header" ? "NOT A PART FILE" : FormatPartHeader(header);
  const std::string bytes = Utf8ToCp1252(line) + "\n";
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A fresh source starts again from the seed and so repeats the bytes that were checksummed.
  ContentSource source(part);
  std::vector<uint8_t> block;
  for (uint64_t done = 0; done < part.size; done += block.size()) {
    block.resize(static_cast<size_t>(std::min<uint64_t>(kBlock, part.size - done)));
    source.Fill(done, block);
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
  }
  // Flushing brings out errors of data still buffered, such as a full disk, before the result is
  // taken.
  return static_cast<bool>(out.flush());
}

std::vector<PartLayout> DefaultParts(uint32_t build) {
  char flashName[32];
  // The remainder keeps the number to six digits: 12500 gives "flash-012500.qel", 1234567 gives
  // "flash-234567.qel".
  std::snprintf(flashName, sizeof flashName, "flash-%06u.qel", build % 1000000);
  return {{"main.qel", build, 96 * 1024, "Main controller " + std::to_string(build), true, "", ""},
          {"scan.qel", build, 40 * 1024, "Scan engine " + std::to_string(build), true, "", ""},
          {flashName, build, 136 * 1024, "Flash image " + std::to_string(build), false, "DA", ""}};
}

// Splits the layout into the fields for the description and the parts to write. False means a
// wrong shape; a field of the wrong type instead throws from value(), which WriteSamplePackage
// catches.
bool ReadLayout(const json& j, json& fields, std::vector<PartLayout>& parts) {
  if (!j.is_object()) return false;
  fields = j;
  const uint32_t build = j.value("build", 12500u);
  if (!j.contains("parts")) {
    parts = DefaultParts(build);
    return true;
  }
  if (!j["parts"].is_array()) return false;
  for (const json& p : j["parts"]) {
    if (!p.is_object() || !p.contains("name") || !p["name"].is_string()) return false;
    PartLayout s;
    s.name = p["name"].get<std::string>();
    // A slash or backslash would make the name a path, and a ';' or newline would break up the
    // header line.
    if (s.name.empty() || s.name.find_first_of("/\\;\n") != std::string::npos) return false;
    s.build = p.value("build", build);
    s.size = p.value("size", uint64_t{4096});
    s.text = p.value("text", "");
    s.flash = p.value("flash", "");
    // Flash images stay out of the description unless the layout lists them.
    s.listed = p.value("listed", s.flash.empty());
    s.corrupt = p.value("corrupt", "");
    // The image must reach past the marker: 64 + 15 makes 79 bytes the smallest size.
    if (!s.flash.empty() && (s.flash.size() != 2 || s.size < kMarkerOffset + 15)) return false;
    parts.push_back(s);
  }
  return true;
}

std::string Description(const json& layout, const std::vector<PartLayout>& parts) {
  const std::string eol = layout.value("lineEnd", "\r\n");
  char build[16];
  // Pads 12500 to "00012500"; PackageDescription::BuildId drops the zeros again.
  std::snprintf(build, sizeof build, "%08u", layout.value("build", 12500u));
  std::string text = "; Firmware package description" + eol;
  text += "#BUILD=" + std::string(build) + eol;
  text += "#BRANCH=" + layout.value("branch", std::string("main")) + eol;
  text += "#RELEASE=" + layout.value("release", std::string("3.22")) + eol;
  for (const PartLayout& p : parts) {
    if (p.listed) text += "#PART=" + p.name + eol;
  }
  std::vector<std::string> hardware = {"SUD", "SUF"};
  // An empty array in the layout replaces the default pair, so no "#HARDWARE" line is written,
  // which the parser's side takes as support for every type.
  if (layout.contains("hardware") && layout["hardware"].is_array()) hardware = layout["hardware"].get<std::vector<std::string>>();
  if (!hardware.empty()) {
    std::string list;
    for (const std::string& h : hardware) list += (list.empty() ? "" : ",") + h;
    text += "#HARDWARE=" + list + eol;
  }
  if (layout.value("test", false)) text += "#TESTBUILD=1" + eol;
  if (!layout.value("suffix", std::string()).empty()) text += "#SUFFIX=" + layout.value("suffix", std::string()) + eol;
  if (layout.value("factoryReset", false)) text += "#FACTORYRESET=1" + eol;
  // A negative or fractional number is passed over without an error.
  if (layout.contains("minBuild") && layout["minBuild"].is_number_unsigned()) {
    text += "#MINBUILD=" + std::to_string(layout["minBuild"].get<uint32_t>()) + eol;
  }
  if (layout.contains("extraLines") && layout["extraLines"].is_array()) {
    // These lines come last, so an extra "#BUILD=" overrides the one above when the description is
    // parsed, while an extra "#PART=" adds a part.
    for (const json& line : layout["extraLines"]) {
      if (line.is_string()) text += line.get<std::string>() + eol;
    }
  }
  return Utf8ToCp1252(text);
}

}  // namespace

int32_t WriteSamplePackage(const std::string& folder, const std::string& layoutText) {
  if (folder.empty()) return kBadArgument;
  // Parsing with exceptions off gives a discarded value for malformed text, which is tested below.
  // Empty text counts as an empty object, hence all defaults.
  json layout = layoutText.empty() ? json::object() : json::parse(layoutText, nullptr, false);
  json fields;
  std::vector<PartLayout> parts;
  // Type errors inside the layout surface as exceptions of the JSON library; they mean a bad layout.
  try {
    if (layout.is_discarded() || !ReadLayout(layout, fields, parts)) return kBadArgument;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path dir(folder);
    if (fields.value("description", true)) {
      // Built before the file is opened, so that a type error in the layout does not truncate an
      // existing description.
      const std::string text = Description(fields, parts);
      std::ofstream out(dir / "release.nfo", std::ios::binary | std::ios::trunc);
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      if (!out.flush()) {
        std::fprintf(stderr, "qel-sim: cannot write %s\n", (dir / "release.nfo").c_str());
        return kRejected;
      }
    }
    for (const PartLayout& part : parts) {
      if (!WritePart(dir / part.name, part)) {
        std::fprintf(stderr, "qel-sim: cannot write %s\n", (dir / part.name).c_str());
        return kRejected;
      }
    }
  } catch (const json::exception&) {
    // The JSON is read before the first file is opened, so no file has been written at this point,
    // though the folder may have been created.
    return kBadArgument;
  }
  return kOk;
}

}  // namespace qelsim
