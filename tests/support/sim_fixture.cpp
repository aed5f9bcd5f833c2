/*
 * Runs the scanner simulator inside the test process and gives each test its own configuration and
 * state files. Controls are looked up by name in one process-wide handle, while scanner operations
 * go through ScanLibraryBinding, as in the tool. The constructor writes the config before handing
 * over its path, and the destructor closes the library before it detaches clock and files and
 * deletes the folder. Log queries all start from Describe(), which fetches a new picture on each
 * call.
 */
#include "support/sim_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "scanner/scan_library_binding.h"
#include "sim/sim_control.h"

namespace pellamar {

namespace {

void* SimHandle() {
  // Loaded once and never unloaded: the simulator's state lives as long as the process.
  static void* handle = [] {
    // A failed load throws out of the initializer, which leaves the static unset, so the next call
    // tries again.
    void* h = dlopen(PELLAMAR_SIM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) throw std::runtime_error(std::string("cannot load the simulator: ") + dlerror());
    return h;
  }();
  return handle;
}

// The context has to be a Clock* when it becomes void*; the cast back does not adjust a pointer to
// a derived class.
uint64_t ClockNow(void* context) { return static_cast<Clock*>(context)->NowMilliseconds(); }

// FNV-1a: a name gives the same hash, and so the same MAC address and serial number, in every run,
// which std::hash does not promise.
uint32_t NameHash(const std::string& name) {
  uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h;
}

}  // namespace

void* SimFixture::Symbol(const char* name) { return dlsym(SimHandle(), name); }

nlohmann::json SimFixture::Scanner(const std::string& name) {
  const uint32_t h = NameHash(name);
  char mac[18];
  // The low 24 bits fill the last three bytes: hash 0x12345678 ends in 34-56-78. The text has 17
  // characters and its terminator.
  std::snprintf(mac, sizeof mac, "00-1B-2C-%02X-%02X-%02X", (h >> 16) & 0xFF, (h >> 8) & 0xFF, h & 0xFF);
  char serial[13];
  // The remainder has at most nine digits and is padded to ten, so the text always fits:
  // 0x12345678 gives ZQ0305419896.
  std::snprintf(serial, sizeof serial, "ZQ%010u", h % 1000000000u);
  return {{"name", name},
          {"connection", 1},
          {"inquiry", {{"vendor", "ZELMAR"}, {"product", "QS-4100"}}},
          {"serialNumber", serial},
          {"network", {{"ip", ""}, {"hostName", ""}}},
          {"mac", mac},
          {"productId", "00-SUD-A05"},
          {"vendors", {"ZELMAR", "OEM NORTH"}},
          {"vendor", "ZELMAR"},
          {"firmware", {{"build", 12000}}},
          {"parts",
           {{{"name", "main.qel"}, {"build", 12000}, {"text", "Main controller 12000"}},
            {{"name", "scan.qel"}, {"build", 12000}, {"text", "Scan engine 12000"}}}},
          {"bootSeconds", 10},
          {"installSecondsPerPart", 2}};
}

nlohmann::json SimFixture::Scanner(const std::string& name, const nlohmann::json& changes) {
  nlohmann::json scanner = Scanner(name);
  // Nested keys that are not repeated are lost: an "inquiry" with only a product has no vendor
  // afterwards.
  scanner.update(changes);
  return scanner;
}

nlohmann::json SimFixture::Named(const std::string& name, const nlohmann::json& overrides) {
  nlohmann::json scanner = Scanner(name);
  scanner["inquiry"]["product"] = name;
  // Merged last, so an override can still change the product set above. Arrays are replaced whole:
  // a "parts" list with one part leaves only that part.
  scanner.merge_patch(overrides);
  return scanner;
}

nlohmann::json SimFixture::NetworkScanner(const std::string& name, const std::string& ip,
                                          const std::string& hostName) {
  nlohmann::json s = Scanner(name);
  s["connection"] = 4;
  s["network"] = {{"ip", ip}, {"hostName", hostName}};
  s["reinitialises"] = false;
  return s;
}

nlohmann::json SimFixture::Config(std::vector<nlohmann::json> scanners) {
  // An empty vector still becomes an empty "scanners" array, which is a fleet without scanners.
  return {{"scanners", scanners}};
}

SimFixture::SimFixture(nlohmann::json config, Clock* clock) {
  std::string pattern = (std::filesystem::temp_directory_path() / "pellamar-sim-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so pattern holds the real folder name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  folder_ = pattern;
  configPath_ = folder_ + "/config.json";
  statePath_ = folder_ + "/state/state.json";
  WriteConfig(config);
  setenv(kScanLibraryVariable, PELLAMAR_SIM_LIBRARY, 1);
  Function<qelSimSetClock_fn>("qelSimSetClock")(clock != nullptr ? &ClockNow : nullptr, clock);
  EXPECT_EQ(Function<qelSimUseFiles_fn>("qelSimUseFiles")(configPath_.c_str(), statePath_.c_str()), 0);
  // The simulator stays loaded for the whole process: the calls of earlier fleets are not this
  // fleet's, and a log that only grows makes every later Describe slower.
  ClearLog();
}

SimFixture::~SimFixture() {
  ScanLibraryBinding& lib = ScanLibraryBinding::Instance();
  if (lib.IsLoaded()) lib.scanCloseLib();
  // A test that drove the simulator directly may have left it open.
  Function<scanCloseLib_fn>("scanCloseLib")();
  Function<qelSimSetClock_fn>("qelSimSetClock")(nullptr, nullptr);
  Function<qelSimUseFiles_fn>("qelSimUseFiles")(nullptr, nullptr);
  // With an error code a failed removal is ignored; an exception leaving the destructor would end
  // the test process.
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

void SimFixture::WriteConfig(const nlohmann::json& config) {
  std::ofstream out(configPath_, std::ios::trunc);
  out << config.dump(2) << "\n";
}

nlohmann::json SimFixture::Describe() const {
  auto describe = Function<qelSimDescribe_fn>("qelSimDescribe");
  // The size query counts the terminating NUL. For 100 characters it returns 101, the second call
  // fits into 101 bytes and ends the loop, and the last resize leaves 100 for the parser. A
  // picture that shrank in between is cut to its new size there too.
  std::string text(static_cast<size_t>(describe(nullptr, 0)), '\0');
  // The picture may grow between the two calls; ask until it fits.
  int32_t needed;
  while ((needed = describe(text.data(), static_cast<int32_t>(text.size()))) > static_cast<int32_t>(text.size())) {
    text.resize(static_cast<size_t>(needed));
  }
  text.resize(static_cast<size_t>(needed - 1));
  return nlohmann::json::parse(text);
}

nlohmann::json SimFixture::ScannerInfo(const std::string& name) const {
  const nlohmann::json all = Describe();
  for (const auto& s : all["scanners"]) {
    if (s["name"] == name) return s;
  }
  return nlohmann::json::object();
}

void SimFixture::ClearLog() const { Function<qelSimClearLog_fn>("qelSimClearLog")(); }

std::vector<nlohmann::json> SimFixture::BufferCalls() const {
  std::vector<nlohmann::json> calls;
  // Copies the log out of the temporary picture, which is gone after this statement.
  const nlohmann::json log = Describe()["log"];
  for (const nlohmann::json& e : log) {
    if (e["op"] == "scanWriteBuffer" || e["op"] == "scanReadBuffer") calls.push_back(e);
  }
  return calls;
}

std::vector<std::string> SimFixture::BufferExchanges() const {
  std::vector<std::string> out;
  for (const nlohmann::json& e : BufferCalls()) {
    // Large enough for any int values: "W", eight hexadecimal digits, ":", eleven decimal
    // characters and the NUL make 22.
    char text[32];
    if (e["op"] == "scanWriteBuffer") {
      std::snprintf(text, sizeof text, "W%X:%d", e["buffer"].get<int>(), e["length"].get<int>());
    } else {
      std::snprintf(text, sizeof text, "R%X", e["buffer"].get<int>());
    }
    out.push_back(text);
  }
  return out;
}

bool SimFixture::OpenFirstScanner(int32_t* id) const {
  const auto step = [](const char* name, int32_t result) {
    EXPECT_EQ(result, 0) << name;
    return result == 0;
  };
  ScanLibraryBinding& lib = ScanLibraryBinding::Instance();
  int32_t alreadyOpen = 0;
  // The && chain stops at the first failure, so *id is read only after the enumeration has stored
  // it. A library opened before a later step failed stays open until the destructor.
  return step("scanOpenLib", lib.scanOpenLib()) &&
         step("scanGetNextScanner", lib.scanGetNextScanner(id, &alreadyOpen, 1)) &&
         step("scanOpenScanner", lib.scanOpenScanner(*id));
}

// A refusal is only returned, not reported as a test failure, so tests can also expect one.
bool SimFixture::Command(int32_t id, int32_t bufferId, uint8_t second) const {
  const uint8_t data[2] = {0, second};
  return ScanLibraryBinding::Instance().scanWriteBuffer(id, data, 1, bufferId, 0, 2) == 0;
}

void SimFixture::ResetState() const { Function<qelSimReset_fn>("qelSimReset")(); }

std::string SimFixture::WritePackage(const std::string& subfolder, const nlohmann::json& layout) const {
  const std::string path = folder_ + "/" + subfolder;
  // An empty layout is passed as an empty text, not as "{}", to get the default package.
  const std::string text = layout.empty() ? std::string() : layout.dump();
  EXPECT_EQ(Function<qelSimWritePackage_fn>("qelSimWritePackage")(path.c_str(), text.c_str()), 0);
  // The folder is returned even when writing failed, which the expectation above reports. The
  // slash lets callers append a file name directly.
  return path + "/";
}

}  // namespace pellamar
