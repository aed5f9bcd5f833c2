/*
 * Checks the engine's state at both ends of its life: the defaults and enabling flags it has after
 * construction, and its destruction while a worker is still busy. The flags depend on profile
 * values and an optional probe, so that test builds a new engine for each row. The destruction
 * test uses two events to hold the worker at a known point.
 */
#include "engine/download_engine.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "engine/messages.h"
#include "engine/worker.h"
#include "support/engine_fixture.h"

namespace pellamar {
namespace {

TEST_F(EngineTest, StartsEmptyAndIdle) {
  DownloadEngine& e = engine();
  EXPECT_EQ(e.selectedScanner, -1);
  EXPECT_TRUE(e.messageText.empty());
  EXPECT_TRUE(e.packagePath.empty());
  EXPECT_TRUE(e.fwPartFiles[19].empty());
  EXPECT_EQ(e.scanners[99].scannerId, 0);
  EXPECT_EQ(e.scannerCount, 0);
  EXPECT_EQ(e.dialogState, kStateIdle);
  EXPECT_EQ(e.job, JobKind::kPackage);
  EXPECT_FALSE(e.cancelEvent.Wait(0));
  EXPECT_TRUE(e.idleEvent.Wait(0));
  // The wait above took the idle signal, so it is put back before the fixture tears the engine
  // down.
  e.idleEvent.Set();
}

TEST_F(EngineTest, EnablingFlagsFromTheProfileAndTheProbe) {
  struct Row {
    std::optional<const char*> fwParts;    // nullopt: no value in the profile
    std::optional<const char*> productId;
    std::optional<bool> probe;             // nullopt: no probe installed
    int32_t fwPartsEnabled, productIdEnabled, probeCalls;
  };
  // Only the exact text "Yes" enables a flag; other case or a trailing space does not. The probe
  // is a second chance for the product id alone: with "No" and a probe answering true,
  // productIdEnabled is 1 while fwPartsEnabled stays 0.
  const Row rows[] = {
      {"Yes", "Yes", true, 1, 1, 0},  // "Yes" decides without the probe
      {"yes", "yes", std::nullopt, 0, 0, 0},
      {"YES", "Yes ", false, 0, 0, 1},
      {"", "", std::nullopt, 0, 0, 0},
      {std::nullopt, std::nullopt, std::nullopt, 0, 0, 0},
      {std::nullopt, "No", true, 0, 1, 1},
      {"Yes", std::nullopt, false, 1, 0, 1},
  };
  for (const Row& row : rows) {
    profile.Remove(kSectionRdVersion, kKeyDownloadFwParts);
    profile.Remove(kSectionFactoryVersion, kKeyChangeProductId);
    if (row.fwParts) profile.WriteString(kSectionRdVersion, kKeyDownloadFwParts, *row.fwParts);
    if (row.productId) {
      profile.WriteString(kSectionFactoryVersion, kKeyChangeProductId, *row.productId);
    }
    int probeCalls = 0;
    probeFactoryTool = nullptr;
    if (row.probe) {
      probeFactoryTool = [&probeCalls, answer = *row.probe] {
        ++probeCalls;
        return answer;
      };
    }
    // Comes after the profile and the probe are set, because the flags are read from the engine
    // built here.
    DownloadEngine& e = ResetEngine();
    const char* fw = row.fwParts.value_or("(none)");
    const char* pid = row.productId.value_or("(none)");
    EXPECT_EQ(e.fwPartsEnabled, row.fwPartsEnabled) << fw;
    EXPECT_EQ(e.productIdEnabled, row.productIdEnabled) << pid << ", probe " << row.probe.value_or(false);
    EXPECT_EQ(probeCalls, row.probeCalls) << pid;
  }
}

// A worker still running when the engine goes away must finish on a live engine.
TEST(DownloadEngineTest, DestructionWaitsForTheRunningWorker) {
  // Declared before the engine so that it is destroyed after it; the engine keeps a pointer to its
  // window.
  EngineFixture doubles;
  auto engine = std::make_unique<DownloadEngine>(doubles.Environment());
  engine->notifyWindow = &doubles.window;
  AutoResetEvent started(false);
  AutoResetEvent release(false);
  std::atomic<bool> workerDone{false};
  StartWorker(*engine, [&](DownloadEngine& e) {
    started.Set();
    release.Wait();
    e.messageText = "still using the engine";
    e.scannerCount = 3;
    FinishWorker(e, UM_SEARCH_DONE, 1, 3);
    // Set after the end message, so finding it true later shows that destruction waited for the
    // function itself and not just for the idle state.
    workerDone = true;
    return 0;
  });
  started.Wait();

  std::atomic<bool> destroyed{false};
  std::thread closer([&] {
    engine.reset();
    destroyed = true;
  });
  // Gives a destructor that does not wait the time to finish and be noticed.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(destroyed.load());
  release.Set();
  closer.join();
  EXPECT_TRUE(workerDone.load());
  EXPECT_EQ(doubles.window.Count(UM_SEARCH_DONE), 1u);
}

}  // namespace
}  // namespace pellamar
