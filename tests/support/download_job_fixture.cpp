/*
 * Rebuilds the engine and the simulator for a search, fills in the job fields as a dialog would,
 * runs the job on a worker and reads back what it did. Search() has to come before a job, because
 * it creates the simulator and fills the scanner table from which RunJob() selects. Steps() and
 * Boxes() then leave out what the search itself caused.
 */
#include "support/download_job_fixture.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <utility>

#include <gtest/gtest.h>

#include "download/download_thread.h"
#include "engine/messages.h"
#include "engine/worker.h"
#include "firmware/package_path.h"
#include "scanner/open_library_thread.h"
#include "scanner/scan_library_binding.h"
#include "scanner/search_thread.h"

namespace pellamar {

using nlohmann::json;

// A reference obtained from Faulty() before this call dangles after it, and switches armed on that
// library are gone with it. A failed assertion leaves only this method; the test body goes on.
void DownloadJobTest::Search(const json& config) {
  // The assignment further down would construct the new simulator while the old one still exists,
  // so the old one goes first.
  sim.reset();
  std::unique_ptr<FaultyScanLibrary> used;
  if (faultyLibrary) {
    // The old engine goes before the library it calls.
    used = std::exchange(faultyLibrary,
                         std::make_unique<FaultyScanLibrary>(ScanLibraryBinding::Instance()));
    scanLibrary = faultyLibrary.get();
  }
  DownloadEngine& e = ResetEngine();
  used.reset();
  window.Clear();
  sim = std::make_unique<SimFixture>(config, &clock);
  OpenLibraryThread(e);
  ASSERT_EQ(e.libraryOpen, 1);
  SearchThread(e);
  e.selectedScannerCount = 1;
  sim->ClearLog();
  window.Clear();
  boxesBefore_ = prompts.BoxCount();
}

void DownloadJobTest::ChoosePackage(const json& shape) {
  engine().packagePath = sim->WritePackage("package", shape) + "release.nfo";
  SplitPackagePath(engine());
}

void DownloadJobTest::ChooseParts(const std::vector<std::string>& paths) {
  DownloadEngine& e = engine();
  e.job = JobKind::kPartFiles;
  e.fwPartCount = 0;
  for (const std::string& path : paths) e.fwPartFiles[static_cast<size_t>(e.fwPartCount++)] = path;
}

void DownloadJobTest::ChooseFlashImage(const std::vector<std::string>& paths) {
  ChooseParts(paths);
  DownloadEngine& e = engine();
  e.flashImageMode = 1;
  e.job = JobKind::kFlashImage;
  // Needs at least one path. For the bare name flash-123456.qel, end is 12 and the six characters
  // from position 6 give 123456; without .qel, or with fewer than six characters before it, the
  // build stays empty.
  const std::string& image = paths.front();
  const size_t end = image.rfind(".qel");
  e.flashImageBuild = end != std::string::npos && end >= 6 ? image.substr(end - 6, 6) : "";
}

FaultyScanLibrary& DownloadJobTest::Faulty() {
  if (!faultyLibrary) {
    faultyLibrary = std::make_unique<FaultyScanLibrary>(ScanLibraryBinding::Instance());
  }
  scanLibrary = faultyLibrary.get();
  return *faultyLibrary;
}

std::vector<std::string> DownloadJobTest::Steps() const {
  std::vector<std::string> steps;
  // Kept in a variable because the loop runs over a reference into it, which a temporary would not
  // keep alive.
  const json picture = sim->Describe();
  for (const json& entry : picture["log"]) {
    const std::string op = entry["op"];
    if (op == "scanWriteBuffer" || op == "scanReadBuffer") {
      char text[16];
      // Buffer 133 written gives W85.
      std::snprintf(text, sizeof text, "%c%X", op == "scanWriteBuffer" ? 'W' : 'R',
                    entry["buffer"].get<int>());
      steps.push_back(text);
    } else {
      steps.push_back(op);
    }
  }
  return steps;
}

std::vector<std::string> DownloadJobTest::Boxes() {
  std::vector<std::string> texts = prompts.BoxTexts();
  texts.erase(texts.begin(),
              texts.begin() + static_cast<std::ptrdiff_t>(std::min(boxesBefore_, texts.size())));
  return texts;
}

RecordedMessage DownloadJobTest::RunJob(int scanner) {
  DownloadEngine& e = engine();
  e.selectedScanner = scanner;
  // Messages of earlier jobs still count, so the wait is for one more than there are now.
  const size_t before = window.Count(UM_DOWNLOAD_DONE);
  StartWorker(e, DownloadThread);
  if (!window.WaitFor(UM_DOWNLOAD_DONE, before + 1)) {
    ADD_FAILURE() << "the job did not end";
    return {};
  }
  // Its last act was the post: the worker returns at once.
  if (e.workerThread.joinable()) e.workerThread.join();
  return window.Messages(UM_DOWNLOAD_DONE).back();
}

}  // namespace pellamar
