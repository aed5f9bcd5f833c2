// The fleet that scripts/demo.sh writes, shown by the built program as the demo's user sees it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "e2e/program_fixture.h"

namespace pellamar {
namespace {

using nlohmann::json;

class DemoFleetTest : public ProgramFixture {
 protected:
  // The fleet config of the demo script: the lines of its here-document.
  static json DemoFleet() {
    std::ifstream script(PELLAMAR_DEMO_SCRIPT);
    std::string line;
    std::string text;
    bool inside = false;
    while (std::getline(script, line)) {
      if (!inside) {
        inside = line == "cat >\"$QEL_SCAN_SIM_CONFIG\" <<'JSON'";
      } else if (line == "JSON") {
        break;
      } else {
        text += line + "\n";
      }
    }
    return json::parse(text, nullptr, false);
  }
};

// Each scanner of the demo shows the build it runs (the wizard's scanner list, the main window's
// selector and --list take it from the network page), never the "00000" of a scanner without one,
// and is judged against the demo's sample package.
TEST_F(DemoFleetTest, EveryScannerShowsItsRealBuild) {
  const json fleet = DemoFleet();
  ASSERT_TRUE(fleet.is_object() && fleet.contains("scanners")) << "no fleet in the demo script";
  std::ofstream(folder() + "/fleet.json") << fleet.dump(2) << "\n";
  const std::string package = WritePackage("package");

  auto run = Start({"--list", "--json", "--package", package}, folder());
  ASSERT_TRUE(run->Finish(SecondsFromNow(kRunSeconds))) << Describe(*run);
  EXPECT_EQ(run->exitCode(), 0) << Describe(*run);
  const json document = json::parse(run->out(), nullptr, false);
  ASSERT_FALSE(document.is_discarded()) << run->out();

  ASSERT_EQ(document["scanners"].size(), fleet["scanners"].size()) << run->out();
  for (size_t i = 0; i < fleet["scanners"].size(); ++i) {
    const json& config = fleet["scanners"][i];
    const json& listed = document["scanners"][i];
    SCOPED_TRACE(config["name"].get<std::string>());
    EXPECT_EQ(listed["serialNumber"], config["serialNumber"]);
    const int build = config["firmware"]["build"];
    EXPECT_EQ(listed["build"], std::to_string(build));
    EXPECT_EQ(listed["verdict"], build < 12500 ? "update" : "current");
  }
}

}  // namespace
}  // namespace pellamar
