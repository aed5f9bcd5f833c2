/*
 * Exercises MessageMapTarget between a worker thread and the user-interface thread that runs the
 * tests. Every test gives a TestWindow messages through its target and reads back the log its
 * handlers fill. Posted messages wait until the test processes events, while a send hands back the
 * handler's result, so most tests hinge on when events are processed.
 */
#include "ui/qt_message_target.h"

#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "ui/ui_test_app.h"

namespace pellamar {
namespace {

constexpr uint32_t kRecord = 2001;
constexpr uint32_t kDouble = 2002;
// Has no entry in kMap, so sending it finds no handler.
constexpr uint32_t kUnknown = 2003;

struct Handled {
  uint32_t message;
  WParam wparam;
  LParam lparam;
  bool onUiThread;
  bool operator==(const Handled&) const = default;
};

// A window with a two-entry table; it records what its handlers saw.
class TestWindow : public QObject {
 public:
  TestWindow() : target(this, kMap) {}

  intptr_t OnRecord(WParam wparam, LParam lparam) { return Note(kRecord, wparam, lparam); }
  // Returns twice wparam rather than Note's 0, so a sender can tell that this handler's result
  // came back: 21 gives 42.
  intptr_t OnDouble(WParam wparam, LParam lparam) {
    Note(kDouble, wparam, lparam);
    return static_cast<intptr_t>(wparam) * 2;
  }

  // Copies under the lock, because a worker may read the log while the user-interface thread owns
  // the handlers.
  std::vector<Handled> Log() {
    std::lock_guard lock(mutex);
    return log;
  }

  MessageMapTarget<TestWindow> target;

 private:
  intptr_t Note(uint32_t message, WParam wparam, LParam lparam) {
    std::lock_guard lock(mutex);
    log.push_back({message, wparam, lparam, QThread::currentThread() == qApp->thread()});
    return 0;
  }

  static constexpr MessageMapEntry<TestWindow> kMap[] = {
      {kRecord, &TestWindow::OnRecord},
      {kDouble, &TestWindow::OnDouble},
  };
  std::mutex mutex;
  std::vector<Handled> log;
};

TEST(QtMessageTargetTest, PostsFromAWorkerAreQueuedAndHandledInOrderOnTheUiThread) {
  TestWindow window;
  std::thread worker([&] {
    // Each message carries its own pair, such as 3 and -3, so a lost, swapped or sign-damaged
    // parameter shows.
    for (WParam i = 0; i < 50; ++i) window.target.Post(kRecord, i, -static_cast<LParam>(i));
  });
  worker.join();
  EXPECT_TRUE(window.Log().empty()) << "a post ran its handler before the event loop did";

  ASSERT_TRUE(test::ProcessEventsUntil([&] { return window.Log().size() == 50; }));
  std::vector<Handled> expected;
  for (WParam i = 0; i < 50; ++i) expected.push_back({kRecord, i, -static_cast<LParam>(i), true});
  EXPECT_EQ(window.Log(), expected);
}

TEST(QtMessageTargetTest, SendFromAWorkerWaitsForTheHandlerAfterEarlierPosts) {
  TestWindow window;
  std::atomic<bool> done{false};
  intptr_t result = 0;
  size_t handledWhenSendReturned = 0;
  std::thread worker([&] {
    window.target.Post(kRecord, 1, 0);
    result = window.target.Send(kDouble, 21, 5);
    handledWhenSendReturned = window.Log().size();
    done = true;
  });
  // Events must be processed before the join: the worker's Send waits for a handler on this
  // thread, so joining first would block both.
  ASSERT_TRUE(test::ProcessEventsUntil([&] { return done.load(); }));
  worker.join();

  EXPECT_EQ(result, 42);
  EXPECT_EQ(handledWhenSendReturned, 2u);
  EXPECT_EQ(window.Log(), (std::vector<Handled>{{kRecord, 1, 0, true}, {kDouble, 21, 5, true}}));
}

TEST(QtMessageTargetTest, SendOnTheUiThreadIsADirectCall) {
  TestWindow window;
  window.target.Post(kRecord, 1, 0);  // stays queued: a direct send does not run the loop
  EXPECT_EQ(window.target.Send(kDouble, 4, 0), 8);
  EXPECT_EQ(window.Log(), (std::vector<Handled>{{kDouble, 4, 0, true}}));
  EXPECT_EQ(window.target.Send(kUnknown, 4, 0), 0) << "a message without a handler answers 0";
  QApplication::processEvents();
  // The queued post now follows the direct send; the unknown message left no entry.
  EXPECT_EQ(window.Log().size(), 2u);
}

TEST(QtMessageTargetTest, PostsPendingWhenTheTargetGoesAwayAreDropped) {
  auto window = std::make_unique<TestWindow>();
  window->target.Post(kRecord, 1, 0);
  // Destroys the target while its post is still queued.
  window.reset();
  QApplication::processEvents();  // must not reach the destroyed window
}

}  // namespace
}  // namespace pellamar
