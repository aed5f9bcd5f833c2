// A MessageTarget for tests: records every message and lets the test answer or react to them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/message_target.h"

namespace pellamar {

class DownloadEngine;

struct RecordedMessage {
  uint32_t message = 0;
  WParam wparam = 0;
  LParam lparam = 0;
  bool sent = false;  // Send (true) or Post (false)
  // For UM_SHOW_MESSAGE: the engine's messageText as it was during the Send (see AttachEngine).
  std::string text;
};

// Prints e.g. "sent UM_SHOW_MESSAGE(1, 0) "text"", for test failure output.
std::ostream& operator<<(std::ostream& out, const RecordedMessage& message);

// Thread-safe; workers send and post, the test thread inspects and waits.
//
// Two modes:
// - Direct (the default): a Send or Post records the message and runs its handler at once on the
//   caller's thread (the worker), so a worker never waits for the test.
// - Queued (SetQueued(true)): models the user-interface thread faithfully. The thread that calls
//   SetQueued(true) becomes the "user-interface thread". Messages from other threads are recorded
//   on arrival and queued; their handlers run, in arrival order, only when that thread runs the
//   handler loop (ProcessPending, ProcessUntil). A Send blocks its caller until its handler has
//   run and answers the handler's result; a Post returns at once. A Send from the
//   user-interface thread itself runs directly. Use this mode when a handler must run on the
//   test's thread, e.g. one that starts the next worker (StartWorker joins the previous worker,
//   so it cannot run on that worker's thread).
//
// Handlers run outside the target's lock and may call anything, including Send and Post.
// Shutdown() (called by EngineFixture at the end of a test) drops the handlers and releases
// every blocked Send with 0, so no worker stays stuck on a test that has ended.
class RecordingMessageTarget final : public MessageTarget {
 public:
  using Handler = std::function<intptr_t(const RecordedMessage&)>;
  static constexpr std::chrono::milliseconds kSafetyTimeout = std::chrono::seconds(20);

  RecordingMessageTarget() = default;
  ~RecordingMessageTarget() override;
  RecordingMessageTarget(const RecordingMessageTarget&) = delete;
  RecordingMessageTarget& operator=(const RecordingMessageTarget&) = delete;

  intptr_t Send(uint32_t message, WParam wparam, LParam lparam) override;
  void Post(uint32_t message, WParam wparam, LParam lparam) override;

  // The engine whose messageText is captured for UM_SHOW_MESSAGE; null captures nothing.
  void AttachEngine(const DownloadEngine* engine);
  // Runs handler for every later message of that number (replacing an earlier one); its result
  // is the Send's answer. Without a handler a Send answers 0.
  void On(uint32_t message, Handler handler);

  // What has arrived so far, in order.
  std::vector<RecordedMessage> Messages();
  std::vector<RecordedMessage> Messages(uint32_t message);
  size_t Count(uint32_t message);
  // The texts of the UM_SHOW_MESSAGE messages, in order.
  std::vector<std::string> Texts();
  // The wparams of the messages of that number, in order; with `lparam`, only of those carrying it.
  std::vector<WParam> Values(uint32_t message, std::optional<LParam> lparam = std::nullopt);
  // Forgets the recorded messages (not the handlers, not the queue).
  void Clear();

  // Blocks until at least `count` messages of that number have arrived (handled or not); false
  // after the real-time safety time-out. In queued mode it runs no handlers: see ProcessUntil.
  bool WaitFor(uint32_t message, size_t count = 1,
               std::chrono::milliseconds timeout = kSafetyTimeout);

  // Entering queued mode makes the calling thread the user-interface thread; leaving it first
  // handles what is still queued, on the calling thread.
  void SetQueued(bool queued);
  // Handler loop of the user-interface thread. ProcessPending handles what is queued now and
  // returns the number handled. ProcessUntil handles messages as they come until at least
  // `count` messages of that number have been handled; false after the safety time-out.
  size_t ProcessPending();
  bool ProcessUntil(uint32_t message, size_t count = 1,
                    std::chrono::milliseconds timeout = kSafetyTimeout);

  void Shutdown();

 private:
  struct Pending {
    RecordedMessage message;
    bool handled = false;  // guarded by mutex_; a blocked sender may return
    intptr_t result = 0;   // guarded by mutex_
  };

  // Records the message; lock must be held.
  RecordedMessage RecordLocked(uint32_t message, WParam wparam, LParam lparam, bool sent);
  // Runs the message's handler outside the lock and counts it handled; lock is held on entry
  // and on return.
  intptr_t HandleUnlocked(std::unique_lock<std::mutex>& lock, const RecordedMessage& message);
  // Handles the oldest queued message; false when the queue is empty.
  bool HandleOne(std::unique_lock<std::mutex>& lock);
  size_t CountLocked(uint32_t message) const;

  std::mutex mutex_;
  std::condition_variable changed_;
  const DownloadEngine* engine_ = nullptr;           // guarded by mutex_
  std::map<uint32_t, Handler> handlers_;            // guarded by mutex_
  std::vector<RecordedMessage> messages_;           // guarded by mutex_
  std::map<uint32_t, size_t> handledCounts_;        // guarded by mutex_
  std::deque<std::shared_ptr<Pending>> queue_;      // guarded by mutex_
  bool queued_ = false;                             // guarded by mutex_
  bool shutDown_ = false;                           // guarded by mutex_
  std::thread::id uiThread_;                        // guarded by mutex_
};

}  // namespace pellamar
