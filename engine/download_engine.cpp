#include "engine/download_engine.h"

#include <utility>

namespace pellamar {

namespace {

bool ProfileSaysYes(Profile* profile, const char* section, const char* key) {
  return profile != nullptr && profile->GetString(section, key, "") == "Yes";
}

}  // namespace

DownloadEngine::DownloadEngine(EngineEnvironment environment) : env(std::move(environment)) {
  fwPartsEnabled = ProfileSaysYes(env.profile, kSectionRdVersion, kKeyDownloadFwParts) ? 1 : 0;
  if (ProfileSaysYes(env.profile, kSectionFactoryVersion, kKeyChangeProductId)) {
    productIdEnabled = 1;
  } else {
    productIdEnabled = env.probeFactoryTool && env.probeFactoryTool() ? 1 : 0;
  }
}

DownloadEngine::~DownloadEngine() {
  // The worker owns a reference to this engine until it has signalled idle and returned.
  if (workerThread.joinable()) {
    idleEvent.Wait();
    workerThread.join();
  }
}

}  // namespace pellamar
