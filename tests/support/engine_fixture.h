// A DownloadEngine wired to test doubles: virtual clock, in-memory profile, scripted prompts and
// a recording window; the scanner library is the real binding (the simulator in tests) unless a
// test puts another one, such as a FaultyScanLibrary, into scanLibrary first.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "engine/download_engine.h"
#include "platform/memory_profile.h"
#include "platform/virtual_clock.h"
#include "support/recording_message_target.h"
#include "support/scripted_prompts.h"

namespace pellamar {

// Use as a member, or through EngineTest with TEST_F. The engine is built at the first call of
// engine(), so a test can put values into `profile` (or set probeFactoryTool) first; ResetEngine
// builds it again. Call both from the test's thread only (workers get the engine as their
// argument). The engine's notifyWindow is `window`, which captures its messageText.
// The clock starts at startMilliseconds.
//
// At the end of a test a worker should have ended (wait for its end message). If one still runs,
// the destructor reports a test failure, drops the window's handlers and the clock's scheduled
// callbacks, releases blocked sends, requests a cancel and waits for the worker.
class EngineFixture {
 public:
  explicit EngineFixture(uint64_t startMilliseconds = 0);
  ~EngineFixture();
  EngineFixture(const EngineFixture&) = delete;
  EngineFixture& operator=(const EngineFixture&) = delete;

  DownloadEngine& engine();
  // Destroys the engine (waiting for a worker) and builds a new one from the current doubles.
  DownloadEngine& ResetEngine();
  EngineEnvironment Environment();

  VirtualClock clock;
  MemoryProfile profile;
  ScriptedPrompts prompts;
  RecordingMessageTarget window;
  std::function<bool()> probeFactoryTool;  // read when the engine is built
  UpdateHistory* history = nullptr;        // read when the engine is built
  ScanLibrary* scanLibrary;                // read when the engine is built; must outlive it

 private:
  std::unique_ptr<DownloadEngine> engine_;
};

class EngineTest : public ::testing::Test, protected EngineFixture {};

}  // namespace pellamar
