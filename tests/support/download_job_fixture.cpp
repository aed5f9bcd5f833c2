#include "support/download_job_fixture.h"

#include <gtest/gtest.h>

#include "engine/download/download_thread.h"
#include "engine/messages.h"
#include "engine/worker.h"
#include "package/package_path.h"
#include "scanner/open_library_thread.h"
#include "scanner/search_thread.h"

namespace pellamar {

using nlohmann::json;

void DownloadJobTest::Search(const json& config) {
  sim.reset();
  DownloadEngine& e = ResetEngine();
  window.Clear();
  sim = std::make_unique<SimFixture>(config, &clock);
  OpenLibraryThread(e);
  ASSERT_EQ(e.libraryOpen, 1);
  SearchThread(e);
  e.selectedScannerCount = 1;
  sim->ClearLog();
  window.Clear();
}

void DownloadJobTest::ChoosePackage(const json& shape) {
  engine().packagePath = sim->WritePackage("package", shape) + "release.nfo";
  SplitPackagePath(engine());
}

RecordedMessage DownloadJobTest::RunJob(int scanner) {
  DownloadEngine& e = engine();
  e.selectedScanner = scanner;
  const size_t before = window.Count(UM_DOWNLOAD_DONE);
  StartWorker(e, DownloadThread);
  if (!window.WaitFor(UM_DOWNLOAD_DONE, before + 1)) {
    ADD_FAILURE() << "the job did not end";
    return {};
  }
  return window.Messages(UM_DOWNLOAD_DONE).back();
}

}  // namespace pellamar
