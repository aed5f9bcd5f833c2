/*
 * Checks the life of a worker thread: start, cancel, and the end in which FinishWorker signals
 * idle and then posts the end message. Engine, window and clock are shared between the test thread
 * and the worker, so a test waits for a message or an event before it looks at results. With the
 * window in queued mode the test thread plays the user interface, and a Send blocks the worker
 * until the message is processed.
 */
#include "engine/worker.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/messages.h"
#include "support/engine_fixture.h"

namespace pellamar {
namespace {

using std::chrono::milliseconds;

class WorkerTest : public EngineTest {
 protected:
  // Locked because workers on different threads write to the same log that the test thread reads.
  void Log(const std::string& entry) {
    std::lock_guard<std::mutex> lock(logMutex_);
    log_.push_back(entry);
  }
  std::vector<std::string> LogEntries() {
    std::lock_guard<std::mutex> lock(logMutex_);
    return log_;
  }

 private:
  std::mutex logMutex_;
  std::vector<std::string> log_;
};

TEST_F(WorkerTest, WorkerRunsAndEndsIdleWithItsEndMessage) {
  DownloadEngine& e = engine();
  StartWorker(e, [](DownloadEngine& worker) {
    worker.scannerCount = 2;
    FinishWorker(worker, UM_SEARCH_DONE, 1, 5);
    return 0;
  });
  ASSERT_TRUE(window.WaitFor(UM_SEARCH_DONE));
  // The end message is posted after idle is signalled, so whoever receives it finds the engine
  // free for the next worker.
  EXPECT_FALSE(IsWorkerRunning(e));
  EXPECT_FALSE(IsWorkerRunning(e)) << "looking never consumes the idle state";
  EXPECT_EQ(e.scannerCount, 2);
  const auto end = window.Messages(UM_SEARCH_DONE).at(0);
  EXPECT_EQ(end.wparam, 1u);
  EXPECT_EQ(end.lparam, 5);
  EXPECT_FALSE(end.sent);
}

TEST_F(WorkerTest, SecondStartWaitsUntilTheFirstWorkerIsIdle) {
  DownloadEngine& e = engine();
  AutoResetEvent release(false);
  StartWorker(e, [&](DownloadEngine& worker) {
    Log("first begins");
    release.Wait();
    Log("first ends");
    FinishWorker(worker, UM_DOWNLOAD_DONE, 0, 0);
    return 0;
  });
  EXPECT_TRUE(IsWorkerRunning(e));
  std::thread releaser([&] {
    std::this_thread::sleep_for(milliseconds(30));  // let the second start block first
    release.Set();
  });
  // This call blocks the test thread until the first worker is idle, which is why the release has
  // to come from another thread.
  StartWorker(e, [&](DownloadEngine& worker) {
    Log("second begins");
    FinishWorker(worker, UM_DOWNLOAD_DONE, 0, 0);
    return 0;
  });
  releaser.join();
  ASSERT_TRUE(window.WaitFor(UM_DOWNLOAD_DONE, 2));
  EXPECT_EQ(LogEntries(),
            (std::vector<std::string>{"first begins", "first ends", "second begins"}));
}

TEST_F(WorkerTest, BackToBackStartsNeverOverlap) {
  DownloadEngine& e = engine();
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  constexpr int kWorkers = 6;
  for (int n = 0; n < kWorkers; ++n) {
    StartWorker(e, [&](DownloadEngine& worker) {
      const int now = ++running;
      if (now > most) most = now;
      for (int step = 0; step < 20; ++step) {
        worker.clock().SleepMilliseconds(1000);
        std::this_thread::yield();
      }
      // Counted down before FinishWorker: once idle is signalled the next worker may begin while
      // this one is still returning, and would be counted as an overlap.
      --running;
      FinishWorker(worker, UM_SEARCH_DONE, 1, 0);
      return 0;
    });
  }
  ASSERT_TRUE(window.WaitFor(UM_SEARCH_DONE, kWorkers));
  EXPECT_EQ(most.load(), 1);
  // The sleeps add up on the test's clock: 6 workers of 20 steps of 1000 ms make 120000.
  EXPECT_EQ(clock.NowMilliseconds(), kWorkers * 20000u);
}

TEST_F(WorkerTest, StartHandsTheWindowToTheWorker) {
  DownloadEngine& e = engine();
  RecordingMessageTarget page;
  auto end = [](DownloadEngine& worker) {
    FinishWorker(worker, UM_LIBRARY_OPENED, 1, 0);
    return 0;
  };
  StartWorker(e, end, &page);
  ASSERT_TRUE(page.WaitFor(UM_LIBRARY_OPENED));
  StartWorker(e, end);  // no window: the last one stays
  ASSERT_TRUE(page.WaitFor(UM_LIBRARY_OPENED, 2));
  EXPECT_EQ(window.Count(UM_LIBRARY_OPENED), 0u);
  EXPECT_EQ(e.notifyWindow, &page);
  // Hands the fixture's window back, because page is destroyed at the end of this test and the
  // engine must not keep pointing to it.
  StartWorker(e, end, &window);
  ASSERT_TRUE(window.WaitFor(UM_LIBRARY_OPENED));
}

TEST_F(WorkerTest, CancelWithoutWorkerChangesNothing) {
  DownloadEngine& e = engine();
  RequestCancel(e);
  RequestCancel(e);
  EXPECT_FALSE(IsWorkerRunning(e));

  // Starts as true, so the check at the end passes only if the worker ran and stored false.
  std::atomic<bool> sawCancel{true};
  StartWorker(e, [&](DownloadEngine& worker) {  // does not block: idle is still signalled
    sawCancel = CancelRequested(worker);
    FinishWorker(worker, UM_SEARCH_DONE, 1, 0);
    return 0;
  });
  ASSERT_TRUE(window.WaitFor(UM_SEARCH_DONE));
  EXPECT_FALSE(sawCancel.load());
}

TEST_F(WorkerTest, CancelAfterIdleIsSignalledIsIgnored) {
  DownloadEngine& e = engine();
  AutoResetEvent idleSignalled(false);
  AutoResetEvent release(false);
  // Ends by hand instead of through FinishWorker, to hold the worker in the gap between the idle
  // signal and the end message.
  StartWorker(e, [&](DownloadEngine& worker) {
    worker.idleEvent.Set();  // end step 2, then wait before the end message
    idleSignalled.Set();
    release.Wait();
    worker.notifyWindow->Post(UM_DOWNLOAD_DONE, 0, 0);
    return 0;
  });
  idleSignalled.Wait();
  RequestCancel(e);
  EXPECT_FALSE(e.cancelEvent.Wait(0)) << "a late cancel must not be left for the next worker";
  EXPECT_FALSE(IsWorkerRunning(e)) << "the cancel request must not consume the idle state";
  release.Set();
  ASSERT_TRUE(window.WaitFor(UM_DOWNLOAD_DONE));

  std::atomic<bool> sawCancel{true};
  StartWorker(e, [&](DownloadEngine& worker) {
    sawCancel = CancelRequested(worker);
    FinishWorker(worker, UM_DOWNLOAD_DONE, 0, 0);
    return 0;
  });
  ASSERT_TRUE(window.WaitFor(UM_DOWNLOAD_DONE, 2));
  EXPECT_FALSE(sawCancel.load());
}

// A worker that shows one message per step and stops at its next step once cancelled.
int SteppingWorker(DownloadEngine& worker) {
  bool cancelled = false;
  for (int step = 1; step <= 100; ++step) {
    // Asking uses up the request, so the answer is kept in cancelled for the end message, where
    // lparam 1 means cancelled.
    if (CancelRequested(worker)) {
      cancelled = true;
      break;
    }
    worker.messageText = "step " + std::to_string(step);
    // Send returns after the handler has run, so a cancel made in the handler is seen at the next
    // step's check.
    worker.notifyWindow->Send(UM_SHOW_MESSAGE, 0, 0);
    worker.notifyWindow->Post(UM_PROGRESS, static_cast<WParam>(step), 0);
    worker.clock().SleepMilliseconds(1000);
  }
  FinishWorker(worker, UM_DOWNLOAD_DONE, 0, cancelled ? 1 : 0);
  return 0;
}

TEST_F(WorkerTest, CancelledWorkerStillEndsIdleWithItsEndMessage) {
  DownloadEngine& e = engine();
  window.SetQueued(true);  // this thread plays the user-interface thread
  // The worker is blocked in its Send of step 3 while this runs, so step 4 finds the request
  // before it shows anything.
  window.On(UM_SHOW_MESSAGE, [&](const RecordedMessage& m) {
    if (m.text == "step 3") RequestCancel(e);
    return 0;
  });
  StartWorker(e, SteppingWorker);
  ASSERT_TRUE(window.ProcessUntil(UM_DOWNLOAD_DONE));

  EXPECT_EQ(window.Texts(), (std::vector<std::string>{"step 1", "step 2", "step 3"}));
  EXPECT_EQ(window.Messages(UM_DOWNLOAD_DONE).at(0).lparam, 1);
  EXPECT_EQ(window.Messages().back().message, UM_DOWNLOAD_DONE) << "the end message comes last";
  EXPECT_FALSE(IsWorkerRunning(e));
  EXPECT_FALSE(e.cancelEvent.Wait(0)) << "the worker consumed the request";
}

TEST_F(WorkerTest, CancelRequestedPartWayIntoAWait) {
  DownloadEngine& e = engine();
  // Step n begins at (n - 1) * 1000 ms, so 20500 falls into the sleep of step 21. That sleep is
  // not cut short: the check at 21000 sees the request, after 21 messages.
  clock.ScheduleAt(20500, [&] { RequestCancel(e); });
  StartWorker(e, SteppingWorker);
  ASSERT_TRUE(window.WaitFor(UM_DOWNLOAD_DONE));
  EXPECT_EQ(window.Messages(UM_DOWNLOAD_DONE).at(0).lparam, 1);
  EXPECT_EQ(window.Count(UM_SHOW_MESSAGE), 21u);
  EXPECT_EQ(clock.NowMilliseconds(), 21000u);
}

TEST_F(WorkerTest, QueuedSendBlocksTheWorkerUntilHandled) {
  DownloadEngine& e = engine();
  window.SetQueued(true);
  window.On(UM_ENABLE_CANCEL, [](const RecordedMessage& m) { return m.wparam == 1 ? 7 : 0; });
  std::atomic<intptr_t> answer{0};
  std::atomic<bool> sendReturned{false};
  StartWorker(e, [&](DownloadEngine& worker) {
    answer = worker.notifyWindow->Send(UM_ENABLE_CANCEL, 1, 0);
    sendReturned = true;
    FinishWorker(worker, UM_DOWNLOAD_DONE, 0, 0);
    return 0;
  });
  // Waits for the message to be queued without running its handler, so the worker is still inside
  // Send.
  ASSERT_TRUE(window.WaitFor(UM_ENABLE_CANCEL));
  std::this_thread::sleep_for(milliseconds(20));
  EXPECT_FALSE(sendReturned.load());
  EXPECT_TRUE(IsWorkerRunning(e));

  ASSERT_TRUE(window.ProcessUntil(UM_DOWNLOAD_DONE));
  // Stored before FinishWorker, so it is set by the time the end message is processed.
  EXPECT_TRUE(sendReturned.load());
  EXPECT_EQ(answer.load(), 7);
}

TEST_F(WorkerTest, ShutdownReleasesABlockedSend) {
  DownloadEngine& e = engine();
  window.SetQueued(true);
  StartWorker(e, [](DownloadEngine& worker) {
    worker.notifyWindow->Send(UM_SHOW_MESSAGE, 1, 0);
    FinishWorker(worker, UM_DOWNLOAD_DONE, 0, 0);
    return 0;
  });
  ASSERT_TRUE(window.WaitFor(UM_SHOW_MESSAGE));
  // No one processes the queue here, so the Send can return only through Shutdown. The end message
  // posted afterwards must still be recorded.
  window.Shutdown();
  ASSERT_TRUE(window.WaitFor(UM_DOWNLOAD_DONE));
}

TEST(MessageNameTest, NamesTheMessagesAndNumbersTheRest) {
  EXPECT_STREQ(MessageName(UM_START_SEARCH), "UM_START_SEARCH");
  EXPECT_STREQ(MessageName(UM_PROGRESS_STEP), "UM_PROGRESS_STEP");
  EXPECT_STREQ(MessageName(UM_WIZARD_START), "UM_WIZARD_START");
  // A number without a name comes back as its decimal text.
  EXPECT_STREQ(MessageName(1034), "1034");
}

}  // namespace
}  // namespace pellamar
