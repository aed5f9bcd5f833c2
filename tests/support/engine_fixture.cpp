/*
 * Builds the engine on first use from the fixture's doubles, rebuilds it on request, and at the
 * end frees a worker that is still running so that destroying the engine can finish.
 */
#include "support/engine_fixture.h"

#include "engine/worker.h"
#include "scanner/scan_library_binding.h"

namespace pellamar {

EngineFixture::EngineFixture(uint64_t startMilliseconds)
    : clock(startMilliseconds), scanLibrary(&ScanLibraryBinding::Instance()) {}

EngineFixture::~EngineFixture() {
  if (!engine_) return;
  if (IsWorkerRunning(*engine_)) {
    ADD_FAILURE() << "a worker still runs at the end of the test";
    // Everything the worker may be blocked on or call back into goes before the cancel, since the
    // reset below waits for it.
    window.Shutdown();
    clock.ClearScheduled();
    prompts.ClearCallbacks();
    RequestCancel(*engine_);
  }
  engine_.reset();
}

EngineEnvironment EngineFixture::Environment() {
  EngineEnvironment env;
  env.profile = &profile;
  env.clock = &clock;
  env.prompts = &prompts;
  env.probeFactoryTool = probeFactoryTool;
  env.scanLibrary = scanLibrary;
  env.history = history;
  return env;
}

DownloadEngine& EngineFixture::engine() {
  if (!engine_) {
    engine_ = std::make_unique<DownloadEngine>(Environment());
    engine_->notifyWindow = &window;
    window.AttachEngine(engine_.get());
  }
  return *engine_;
}

DownloadEngine& EngineFixture::ResetEngine() {
  // The window must not keep a pointer to the engine destroyed next.
  window.AttachEngine(nullptr);
  engine_.reset();
  return engine();
}

}  // namespace pellamar
