// Reading the config: every key is checked for its type and range, unknown keys are refused (a
// misspelt knob must not silently do nothing), and the first problem names its line.
#include "sim/config.h"

#include <cmath>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

#include "sim/cp1252.h"
#include "sim/json_lines.h"

namespace qelsim {

namespace {

using nlohmann::json;

// The one list of operation names; IsKnownOperation looks a fault's "op" up here, and upper and
// lower case must match. It is built at the first use.
const std::set<std::string>& Operations() {
  static const std::set<std::string> ops = {
      "scanOpenLib",     "scanCloseLib",       "scanRescanScsiBus", "scanGetNextScanner",
      "scanOpenScanner", "scanCloseScanner",   "scanGetHardwareType", "scanTestUnitReady",
      "scanReserveUnit", "scanReleaseUnit",    "scanInquiry",       "scanInquiryPage",
      "scanRead",        "scanWriteBuffer",    "scanReadBuffer",    "scanSendDiagnostic",
      "scanReserveLib",  "scanGetHostIp",      "scanGetHostName"};
  return ops;
}

// Collects the first problem; readers go on with defaults after it, so parsing needs no early
// exits.
struct Problems {
  // JSON pointer of the offending value, such as "/scanners/0/name"; ParseConfig turns it into a
  // line number.
  std::string pointer;
  std::string reason;
  // Decided by the reason, because the pointer of the root object is itself empty.
  bool any() const { return !reason.empty(); }
  void Add(const std::string& at, const std::string& why) {
    if (!any()) {
      pointer = at;
      reason = why;
    }
  }
};

// Typed access to one JSON object. A missing key gives the fallback silently, a bad value gives it
// too but records a problem. The object and the problem collector are held by reference and must
// outlive this.
class Fields {
 public:
  Fields(const json& object, std::string pointer, Problems& problems)
      : object_(object), pointer_(std::move(pointer)), problems_(problems) {
    // A value that is no object is reported once, here; Has then answers false, so the getters all
    // return their fallbacks without further complaints.
    if (!object_.is_object()) problems_.Add(pointer_, "must be an object");
  }

  // Refuses keys outside `known`.
  void Only(std::initializer_list<const char*> known) {
    if (!object_.is_object()) return;
    for (const auto& [key, value] : object_.items()) {
      bool found = false;
      for (const char* k : known) found = found || key == k;
      if (!found) problems_.Add(At(key), "unknown key \"" + key + "\"");
    }
  }

  bool Has(const char* key) const { return object_.is_object() && object_.contains(key); }
  const json* Get(const char* key) const {
    if (!Has(key)) return nullptr;
    return &object_.at(key);
  }
  std::string At(const std::string& key) const { return pointer_ + "/" + key; }

  // The fallback itself is not range-checked, so a caller can pass one outside min and max to mark
  // a missing key: "buffer" in a fault gives -1 when absent, although only 0 to 255 may be
  // written.
  int64_t Int(const char* key, int64_t fallback, int64_t min, int64_t max) {
    const json* v = Get(key);
    if (v == nullptr) return fallback;
    // A number written as 5.0 is a floating-point value for the JSON library and is refused as
    // well.
    if (!v->is_number_integer()) {
      problems_.Add(At(key), std::string("\"") + key + "\" must be a whole number");
      return fallback;
    }
    // Larger unsigned values would turn negative in the conversion: 18446744073709551615 would
    // become -1 and pass a range that allows it. Capped at INT64_MAX it fails the upper limit
    // instead.
    const int64_t n = v->is_number_unsigned() && v->get<uint64_t>() > uint64_t(INT64_MAX)
                          ? INT64_MAX
                          : v->get<int64_t>();
    if (n < min || n > max) {
      problems_.Add(At(key), std::string("\"") + key + "\" must lie between " + std::to_string(min) +
                                 " and " + std::to_string(max));
      return fallback;
    }
    return n;
  }

  // Whole numbers are accepted here too. As in Int, the fallback is returned without a range
  // check.
  double Number(const char* key, double fallback, double min, double max) {
    const json* v = Get(key);
    if (v == nullptr) return fallback;
    if (!v->is_number() || !std::isfinite(v->get<double>()) || v->get<double>() < min ||
        v->get<double>() > max) {
      problems_.Add(At(key), std::string("\"") + key + "\" must be a number between " +
                                 Short(min) + " and " + Short(max));
      return fallback;
    }
    return v->get<double>();
  }

  bool Bool(const char* key, bool fallback) {
    const json* v = Get(key);
    if (v == nullptr) return fallback;
    if (!v->is_boolean()) {
      problems_.Add(At(key), std::string("\"") + key + "\" must be true or false");
      return fallback;
    }
    return v->get<bool>();
  }

  // A text of at most maxBytes bytes once converted to 8-bit text.
  std::string Text(const char* key, const std::string& fallback, size_t maxBytes) {
    const json* v = Get(key);
    if (v == nullptr) return fallback;
    return CheckText(*v, At(key), key, maxBytes).value_or(fallback);
  }

  // Here null means the same as a missing key; Text refuses it, since null is not a string.
  std::optional<std::string> OptionalText(const char* key, size_t maxBytes) {
    const json* v = Get(key);
    if (v == nullptr || v->is_null()) return std::nullopt;
    return CheckText(*v, At(key), key, maxBytes);
  }

  // Checks a value that need not sit under a key of this object, so list elements can use it with
  // their own pointer. The limit counts 8-bit characters, so an "é" counts as one although it
  // takes two bytes in UTF-8; the returned text stays UTF-8.
  std::optional<std::string> CheckText(const json& v, const std::string& at, const std::string& key,
                                       size_t maxBytes) {
    if (!v.is_string()) {
      problems_.Add(at, "\"" + key + "\" must be a text");
      return std::nullopt;
    }
    const std::string text = v.get<std::string>();
    if (Utf8ToCp1252(text).size() > maxBytes) {
      problems_.Add(at, "\"" + key + "\" is longer than " + std::to_string(maxBytes) + " characters");
      return std::nullopt;
    }
    return text;
  }

  Problems& problems() { return problems_; }
  const std::string& pointer() const { return pointer_; }

 private:
  // Writes a limit for a message. std::to_string gives six decimals, and the loop strips zeros up
  // to the point: 0.001 goes from "0.001000" to "0.001", and 86400 from "86400.000000" to "86400",
  // whose own zeros stay because removing the point ends the loop.
  static std::string Short(double d) {
    if (d >= 1e15) return "any";
    std::string s = std::to_string(d);
    while (s.find('.') != std::string::npos && (s.back() == '0' || s.back() == '.')) {
      const bool dot = s.back() == '.';
      s.pop_back();
      if (dot) break;
    }
    return s;
  }

  const json& object_;
  std::string pointer_;
  Problems& problems_;
};

// Six pairs start at positions 0, 3, 6, 9, 12 and 15, with separators at 2, 5, 8, 11 and 14, which
// makes 17 characters. The separators may differ from each other. On false, mac may already hold
// the pairs read before the bad one.
bool ParseMac(const std::string& text, std::array<uint8_t, 6>& mac) {
  if (text.size() != 17) return false;
  for (int i = 0; i < 6; ++i) {
    if (i > 0 && text[i * 3 - 1] != '-' && text[i * 3 - 1] != ':' && text[i * 3 - 1] != '.') return false;
    unsigned value = 0;
    for (int k = 0; k < 2; ++k) {
      const char c = text[i * 3 + k];
      // The first digit moves up four bits to make room for the second: "1B" gives 1, then 16 + 11
      // = 27.
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= c - '0';
      } else if (c >= 'A' && c <= 'F') {
        value |= c - 'A' + 10;
      } else if (c >= 'a' && c <= 'f') {
        value |= c - 'a' + 10;
      } else {
        return false;
      }
    }
    mac[i] = static_cast<uint8_t>(value);
  }
  return true;
}

// Reads the fault list of a scanner or of the library; a missing key means no faults. A bad entry
// still becomes a knob, which does no harm because ReadConfig then reports failure.
std::vector<FaultKnob> ReadFaults(Fields& owner, const char* key) {
  std::vector<FaultKnob> knobs;
  const json* list = owner.Get(key);
  if (list == nullptr) return knobs;
  if (!list->is_array()) {
    owner.problems().Add(owner.At(key), "\"faults\" must be a list");
    return knobs;
  }
  for (size_t i = 0; i < list->size(); ++i) {
    Fields f((*list)[i], owner.At(key) + "/" + std::to_string(i), owner.problems());
    f.Only({"op", "buffer", "page", "call", "times", "result", "asc", "deviceError"});
    FaultKnob k;
    k.op = f.Text("op", "", 64);
    // This also makes "op" mandatory: a missing one arrives here as an empty text, which is no
    // known operation.
    if (!IsKnownOperation(k.op)) owner.problems().Add(f.At("op"), "unknown operation \"" + k.op + "\"");
    k.buffer = static_cast<int32_t>(f.Int("buffer", -1, 0, 255));
    // "page" and "buffer" share one field. The value read from "buffer" is the fallback here, so
    // "page" wins when both are given, and -1 remains when neither is.
    k.buffer = static_cast<int32_t>(f.Int("page", k.buffer, 0, 255));
    k.call = static_cast<uint32_t>(f.Int("call", 1, 1, UINT32_MAX));
    k.times = static_cast<uint32_t>(f.Int("times", 1, 0, UINT32_MAX));
    k.result = static_cast<int32_t>(f.Int("result", -1, INT32_MIN, INT32_MAX));
    k.asc = static_cast<int32_t>(f.Int("asc", 0x2400, 0, 0xFFFF));
    k.deviceError = static_cast<uint8_t>(f.Int("deviceError", 0, 0, 255));
    knobs.push_back(k);
  }
  return knobs;
}

// A missing or null "network" leaves present unset, while an empty object is enough to set it,
// with the defaults below.
NetworkConfig ReadNetwork(Fields& owner) {
  NetworkConfig n;
  const json* v = owner.Get("network");
  if (v == nullptr || v->is_null()) return n;
  Fields f(*v, owner.At("network"), owner.problems());
  f.Only({"build", "suffix", "ip", "hostName", "macText", "macSeparator", "productId", "vendor",
          "product", "flags"});
  n.present = true;
  // Each text may fill its whole room on the page (then without a terminating zero).
  n.build = f.OptionalText("build", 10);
  n.suffix = f.OptionalText("suffix", 40);
  n.ip = f.Text("ip", "", 30);
  n.productId = f.OptionalText("productId", 16);
  n.macText = f.OptionalText("macText", 18);
  n.vendor = f.OptionalText("vendor", 32);
  n.product = f.OptionalText("product", 32);
  n.hostName = f.Text("hostName", "", 65);
  const std::string sep = f.Text("macSeparator", "-", 1);
  // The length is tested again in bytes, before the first one is looked at: an empty text passes
  // the limit above, and so does "€", one 8-bit character but three bytes in UTF-8.
  if (sep.size() != 1 || (sep[0] != '-' && sep[0] != ':' && sep[0] != '.')) {
    owner.problems().Add(f.At("macSeparator"), "\"macSeparator\" must be \"-\", \":\" or \".\"");
  } else {
    n.macSeparator = sep[0];
  }
  // Assigned only when the key is there; otherwise the field keeps the value NetworkConfig starts
  // with.
  if (f.Has("flags")) n.flags = static_cast<uint16_t>(f.Int("flags", 0, 0, 0xFFFF));
  return n;
}

// Builds one scanner from its object and returns it even when problems were found. Some keys
// depend on earlier ones, so the order matters: vendorEntrySize limits the vendor texts, and the
// firmware build is the default for the parts.
ScannerConfig ReadScanner(const json& v, const std::string& at, Problems& problems) {
  Fields f(v, at, problems);
  // A new key must be added to this list as well as read below, or every config using it is
  // refused.
  f.Only({"name", "connection", "inquiry", "identityPage", "identityLength", "supportLevel",
          "support146", "variant", "boardLetter", "serialNumber", "network", "mac", "macWritable",
          "productId", "vendors", "vendorEntrySize", "vendor", "firmware", "parts",
          "previousBuild", "bootSeconds", "reinitialises", "newIdOnReboot",
          "installSecondsPerPart", "reportsInstallProgress", "reportsOverallPercent", "readiness",
          "wantsDateRecord", "namePrefix", "faults", "neverReturns", "installStalls", "warmingUp",
          "reservedElsewhere", "serialWriteKeeps", "powerCutAt", "pulledAtCall"});
  ScannerConfig s;
  if (!f.Has("name")) problems.Add(at, "a scanner needs a \"name\"");
  s.name = f.Text("name", "", 64);
  if (f.Has("name") && s.name.empty()) problems.Add(f.At("name"), "\"name\" must not be empty");
  s.connection = static_cast<int32_t>(f.Int("connection", 1, INT32_MIN, INT32_MAX));
  if (const json* inq = f.Get("inquiry")) {
    Fields q(*inq, f.At("inquiry"), problems);
    q.Only({"vendor", "product"});
    s.inquiryVendor = q.Text("vendor", s.inquiryVendor, 8);
    s.inquiryProduct = q.Text("product", s.inquiryProduct, 16);
  }
  s.identityPage = f.Text("identityPage", "C0", 4);
  // Lower-case page names are folded to the spelling stored in the config; "none" is accepted in
  // this form only.
  if (s.identityPage == "c0") s.identityPage = "C0";
  if (s.identityPage == "ff") s.identityPage = "FF";
  if (s.identityPage != "C0" && s.identityPage != "FF" && s.identityPage != "none") {
    problems.Add(f.At("identityPage"), "\"identityPage\" must be \"C0\", \"FF\" or \"none\"");
  }
  s.identityLength = static_cast<int>(f.Int("identityLength", 180, 0, 251));
  s.supportLevel = static_cast<int>(f.Int("supportLevel", 7, 0, 255));
  s.support146 = static_cast<int>(f.Int("support146", 0, 0, 255));
  s.variant = static_cast<int>(f.Int("variant", 1, 0, 255));
  // The letter as the 8-bit character the identity page carries, not the first UTF-8 byte.
  const std::string board = Utf8ToCp1252(f.Text("boardLetter", "D", 1));
  // An empty text is allowed and becomes a zero byte.
  s.boardLetter = board.empty() ? '\0' : board[0];
  s.serialNumber = f.Text("serialNumber", "", 12);
  s.serialWriteKeeps = static_cast<int>(f.Int("serialWriteKeeps", 12, 0, 12));
  s.network = ReadNetwork(f);
  if (const json* mac = f.Get("mac")) {
    // The type is tested first, because get would throw for a value that is not a string.
    if (!mac->is_string() || !ParseMac(mac->get<std::string>(), s.mac)) {
      problems.Add(f.At("mac"), "\"mac\" must be six hexadecimal pairs such as \"00-1B-2C-00-00-11\"");
    }
  }
  s.macWritable = f.Bool("macWritable", true);
  // 16 characters fill the model record's field without a terminator, as a scanner may answer.
  s.productId = f.Text("productId", "00", 16);
  // Read before the vendor texts, whose limit is one less, leaving room for a terminating zero: an
  // entry size of 24 allows 23 characters. The minimum of 2 keeps at least one usable character.
  s.vendorEntrySize = static_cast<int>(f.Int("vendorEntrySize", 24, 2, 255));
  if (const json* vendors = f.Get("vendors")) {
    // The vendor list's header carries the number of entries in one byte, hence 255 at most.
    if (!vendors->is_array() || vendors->size() > 255) {
      problems.Add(f.At("vendors"), "\"vendors\" must be a list of at most 255 texts");
    } else {
      for (size_t i = 0; i < vendors->size(); ++i) {
        const auto text = f.CheckText((*vendors)[i], f.At("vendors") + "/" + std::to_string(i),
                                      "vendors", static_cast<size_t>(s.vendorEntrySize - 1));
        if (text) s.vendors.push_back(*text);
      }
    }
  }
  s.vendor = f.Text("vendor", "", static_cast<size_t>(s.vendorEntrySize - 1));
  // Without this object the firmware keeps the defaults of its own type; the fallbacks here apply
  // to keys missing inside it.
  if (const json* fw = f.Get("firmware")) {
    Fields w(*fw, f.At("firmware"), problems);
    w.Only({"build", "test", "suffix", "buildId", "condition"});
    s.firmware.build = static_cast<uint32_t>(w.Int("build", 10000, 0, UINT32_MAX));
    s.firmware.test = w.Bool("test", false);
    s.firmware.suffix = w.Text("suffix", "", 39);
    s.firmware.buildId = w.Text("buildId", "", 47);
    s.firmware.condition = w.Text("condition", "complete", 16);
    if (s.firmware.condition != "complete" && s.firmware.condition != "incomplete" &&
        s.firmware.condition != "invalid") {
      problems.Add(w.At("condition"), "\"condition\" must be \"complete\", \"incomplete\" or \"invalid\"");
    }
  }
  // An empty list gives a scanner without parts; only a missing key brings in the default part of
  // the last branch.
  if (const json* parts = f.Get("parts")) {
    if (!parts->is_array() || parts->size() > 20) {
      problems.Add(f.At("parts"), "\"parts\" must be a list of at most 20 parts");
    } else {
      for (size_t i = 0; i < parts->size(); ++i) {
        Fields p((*parts)[i], f.At("parts") + "/" + std::to_string(i), problems);
        p.Only({"name", "build", "text"});
        PartConfig part;
        part.name = p.Text("name", "", 78);
        // Reported at the part itself, since there may be no "name" key to point at.
        if (part.name.empty()) problems.Add(p.pointer(), "a part needs a \"name\"");
        // A part without its own build takes the firmware's, so "firmware" must have been read by
        // now.
        part.build = static_cast<uint32_t>(p.Int("build", s.firmware.build, 0, UINT32_MAX));
        part.text = p.Text("text", "", 78);
        // Each text may have 78 characters alone, but not together: a name of 40 and a text of 39
        // make 79 and are refused.
        if (Utf8ToCp1252(part.name).size() + Utf8ToCp1252(part.text).size() > 78) {
          problems.Add(p.At("text"), "name and text of a part must fit 78 characters together");
        }
        s.parts.push_back(part);
      }
    }
  } else {
    s.parts.push_back({"main.qel", s.firmware.build, "Main controller " + std::to_string(s.firmware.build)});
  }
  s.previousBuild = f.Text("previousBuild", "", 47);
  s.bootSeconds = static_cast<int>(f.Int("bootSeconds", 20, 0, 255));
  s.reinitialises = f.Bool("reinitialises", true);
  s.newIdOnReboot = f.Bool("newIdOnReboot", false);
  s.installSecondsPerPart = f.Number("installSecondsPerPart", 6, 0, 86400);
  s.reportsInstallProgress = f.Bool("reportsInstallProgress", true);
  s.reportsOverallPercent = f.Bool("reportsOverallPercent", true);
  s.readiness = static_cast<int>(f.Int("readiness", 0, 0, 255));
  s.wantsDateRecord = f.Bool("wantsDateRecord", true);
  s.namePrefix = f.Text("namePrefix", "", 100);
  s.faults = ReadFaults(f, "faults");
  s.neverReturns = f.Bool("neverReturns", false);
  // Accepts two forms: true is the same as 0, false the same as leaving the key out (-1), and a
  // number from 0 to 99 is kept as it is. The boolean test comes first because Int refuses
  // booleans.
  if (const json* stalls = f.Get("installStalls")) {
    if (stalls->is_boolean()) {
      s.installStallsAt = stalls->get<bool>() ? 0 : -1;
    } else {
      s.installStallsAt = static_cast<int>(f.Int("installStalls", -1, 0, 99));
    }
  }
  // Also two forms, but with other values than above: false gives 0 and true gives -1, which no
  // written number can produce because those start at 0.
  if (const json* warm = f.Get("warmingUp")) {
    if (warm->is_boolean()) {
      s.warmingUpSeconds = warm->get<bool>() ? -1 : 0;
    } else {
      s.warmingUpSeconds = f.Number("warmingUp", 0, 0, 86400);
    }
  }
  s.reservedElsewhere = f.Bool("reservedElsewhere", false);
  // -1 lies outside the allowed range and so marks a missing key; the next line uses 0 the same
  // way, which is why a written 0 is refused there.
  s.powerCutAt = static_cast<int>(f.Int("powerCutAt", -1, 0, 99));
  s.pulledAtCall = static_cast<uint32_t>(f.Int("pulledAtCall", 0, 1, UINT32_MAX));
  return s;
}

// Fills config while it reads, so after a false answer the config is only partly meaningful and
// must not be used.
bool ReadConfig(const json& root, SimConfig& config, Problems& problems) {
  Fields f(root, "", problems);
  f.Only({"timeScale", "accessCode", "library", "scanners"});
  config.timeScale = f.Number("timeScale", 1.0, 1e-3, 1e6);
  config.accessCode = f.Text("accessCode", config.accessCode, 20);
  // Text already refuses more than 20 characters; this catches the shorter ones, such as 19.
  if (Utf8ToCp1252(config.accessCode).size() != 20) {
    problems.Add(f.At("accessCode"), "\"accessCode\" must have exactly 20 characters");
  }
  if (const json* lib = f.Get("library")) {
    Fields l(*lib, f.At("library"), problems);
    l.Only({"openBusyCount", "openResult", "faults"});
    config.library.openBusyCount = static_cast<int>(l.Int("openBusyCount", 0, 0, 1000000));
    config.library.openResult = static_cast<int32_t>(l.Int("openResult", 0, INT32_MIN, INT32_MAX));
    config.library.faults = ReadFaults(l, "faults");
  }
  const json* scanners = f.Get("scanners");
  if (scanners == nullptr || !scanners->is_array()) {
    // A missing key has no place of its own, so the problem then points at the root object. The
    // return keeps the loop below from using a null pointer or a value that is no list.
    problems.Add(scanners ? f.At("scanners") : "", "\"scanners\" must be a list");
    return !problems.any();
  }
  std::set<std::string> names;
  for (size_t i = 0; i < scanners->size(); ++i) {
    const std::string at = "/scanners/" + std::to_string(i);
    ScannerConfig s = ReadScanner((*scanners)[i], at, problems);
    // insert reports false for a name already seen, so the second scanner of a pair is the one
    // named. Empty names are skipped because ReadScanner has reported them.
    if (!s.name.empty() && !names.insert(s.name).second) {
      problems.Add(at + "/name", "the name \"" + s.name + "\" is used twice");
    }
    config.scanners.push_back(std::move(s));
  }
  if (config.scanners.size() > kMaxFleet) {
    problems.Add("/scanners", "at most " + std::to_string(kMaxFleet) + " scanners");
  }
  return !problems.any();
}

}  // namespace

bool IsKnownOperation(const std::string& op) { return Operations().count(op) != 0; }

bool ParseConfig(const std::string& text, SimConfig& config, ConfigProblem& problem) {
  config = SimConfig{};
  // With false as the last argument the parser throws nothing and returns a discarded value for
  // bad text.
  const json root = json::parse(text, nullptr, false);
  if (root.is_discarded()) {
    // The parser's own message names the byte; a second parse with exceptions gives its text.
    try {
      const json again = json::parse(text);
      (void)again;
    } catch (const json::parse_error& e) {
      // The parser counts bytes from 1 and the line lookup from 0, so byte 5 becomes offset 4. The
      // test for 0 prevents the unsigned value from wrapping.
      problem.line = JsonLineIndex::LineAtOffset(text, e.byte > 0 ? e.byte - 1 : 0);
      std::string what = e.what();
      // Cuts off the library's bracketed exception name, so that the message starts at "parse
      // error".
      const size_t colon = what.find("parse error");
      problem.reason = "not valid JSON: " + (colon == std::string::npos ? what : what.substr(colon));
      return false;
    } catch (const json::exception& e) {
      // A number too large for a double, for one: the parser names no byte for it.
      std::string what = e.what();
      const size_t end = what.find("] ");
      problem.line = 0;
      problem.reason = "not valid JSON: " + (end == std::string::npos ? what : what.substr(end + 2));
      return false;
    }
    problem.line = 0;
    problem.reason = "not valid JSON";
    return false;
  }
  Problems problems;
  if (ReadConfig(root, config, problems)) return true;
  // The line index is needed only for a failure, so a good config never pays for building it.
  problem.line = JsonLineIndex(text).LineOf(problems.pointer);
  problem.reason = problems.reason;
  return false;
}

}  // namespace qelsim
