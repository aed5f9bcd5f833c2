/*
 * Records each message on arrival, then either runs its handler at once on the caller's thread or
 * queues it for the user-interface thread. One mutex guards all state, and one condition variable
 * announces arrivals, finished handlers and shutdown. Arrivals and handled messages are counted
 * separately: WaitFor looks at the first, ProcessUntil at the second. Handlers run with the mutex
 * released, so state read before a handler may have changed after it.
 */
#include "support/recording_message_target.h"

#include "engine/download_engine.h"
#include "engine/messages.h"

namespace pellamar {

std::ostream& operator<<(std::ostream& out, const RecordedMessage& message) {
  out << (message.sent ? "sent " : "posted ") << MessageName(message.message) << '('
      << message.wparam << ", " << message.lparam << ')';
  if (message.message == UM_SHOW_MESSAGE) out << " \"" << message.text << '"';
  return out;
}

RecordingMessageTarget::~RecordingMessageTarget() { Shutdown(); }

// Returns a copy because messages_ may grow or be cleared while a handler runs without the lock.
RecordedMessage RecordingMessageTarget::RecordLocked(uint32_t message, WParam wparam,
                                                     LParam lparam, bool sent) {
  RecordedMessage record{message, wparam, lparam, sent, {}};
  // The sender wrote messageText before sending and waits inside Send, so reading it is safe.
  if (message == UM_SHOW_MESSAGE && engine_ != nullptr) record.text = engine_->messageText;
  messages_.push_back(record);
  changed_.notify_all();
  return record;
}

intptr_t RecordingMessageTarget::HandleUnlocked(std::unique_lock<std::mutex>& lock,
                                                const RecordedMessage& message) {
  // The handler is copied under the lock, so On or Shutdown can replace or drop the stored one
  // while this copy runs.
  Handler handler;
  if (auto found = handlers_.find(message.message); found != handlers_.end()) {
    handler = found->second;
  }
  intptr_t result = 0;
  if (handler) {
    lock.unlock();
    result = handler(message);
    lock.lock();
  }
  // Counted only after the handler has returned, and also when there is none, so ProcessUntil
  // never reports a handler that is still running.
  ++handledCounts_[message.message];
  changed_.notify_all();
  return result;
}

intptr_t RecordingMessageTarget::Send(uint32_t message, WParam wparam, LParam lparam) {
  std::unique_lock<std::mutex> lock(mutex_);
  RecordedMessage record = RecordLocked(message, wparam, lparam, true);
  // Messages after shutdown are still recorded, but no handler runs.
  if (shutDown_) return 0;
  // The user-interface thread must not queue its own Send: it would wait for a handler that only
  // it can run.
  if (!queued_ || std::this_thread::get_id() == uiThread_) return HandleUnlocked(lock, record);

  auto pending = std::make_shared<Pending>();
  pending->message = std::move(record);
  queue_.push_back(pending);
  changed_.notify_all();
  // Waiting releases the mutex, which lets the user-interface thread take the message. The shared
  // pointer keeps the entry alive after it has left the queue.
  changed_.wait(lock, [&] { return pending->handled; });
  return pending->result;
}

void RecordingMessageTarget::Post(uint32_t message, WParam wparam, LParam lparam) {
  std::unique_lock<std::mutex> lock(mutex_);
  RecordedMessage record = RecordLocked(message, wparam, lparam, false);
  if (shutDown_) return;
  if (!queued_) {
    HandleUnlocked(lock, record);
    return;
  }
  auto pending = std::make_shared<Pending>();
  pending->message = std::move(record);
  queue_.push_back(std::move(pending));
  changed_.notify_all();
}

// The pointer is not owned; the engine must stay alive while attached, since RecordLocked reads
// from it.
void RecordingMessageTarget::AttachEngine(const DownloadEngine* engine) {
  std::lock_guard<std::mutex> lock(mutex_);
  engine_ = engine;
}

// A queued message gets the handler registered when it is handled, not the one present when it
// arrived.
void RecordingMessageTarget::On(uint32_t message, Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  handlers_[message] = std::move(handler);
}

std::vector<RecordedMessage> RecordingMessageTarget::Messages() {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

std::vector<RecordedMessage> RecordingMessageTarget::Messages(uint32_t message) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<RecordedMessage> matching;
  for (const auto& m : messages_) {
    if (m.message == message) matching.push_back(m);
  }
  return matching;
}

size_t RecordingMessageTarget::CountLocked(uint32_t message) const {
  size_t count = 0;
  for (const auto& m : messages_) count += m.message == message ? 1 : 0;
  return count;
}

size_t RecordingMessageTarget::Count(uint32_t message) {
  std::lock_guard<std::mutex> lock(mutex_);
  return CountLocked(message);
}

std::vector<std::string> RecordingMessageTarget::Texts() {
  std::vector<std::string> texts;
  // Messages takes the mutex itself, so this method must not hold it.
  for (const auto& m : Messages(UM_SHOW_MESSAGE)) texts.push_back(m.text);
  return texts;
}

std::vector<WParam> RecordingMessageTarget::Values(uint32_t message, std::optional<LParam> lparam) {
  std::vector<WParam> values;
  for (const auto& m : Messages(message)) {
    if (!lparam || m.lparam == *lparam) values.push_back(m.wparam);
  }
  return values;
}

void RecordingMessageTarget::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  messages_.clear();
  // A message still queued at this point counts as handled later, although Messages no longer
  // lists it.
  handledCounts_.clear();
}

bool RecordingMessageTarget::WaitFor(uint32_t message, size_t count,
                                     std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return CountLocked(message) >= count; });
}

void RecordingMessageTarget::SetQueued(bool queued) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (queued) {
    uiThread_ = std::this_thread::get_id();
    queued_ = true;
    return;
  }
  // Handlers may queue more messages meanwhile. The loop ends with the queue empty and the lock
  // held, so none can slip in before queued_ is cleared.
  while (HandleOne(lock)) {
  }
  queued_ = false;
}

bool RecordingMessageTarget::HandleOne(std::unique_lock<std::mutex>& lock) {
  if (queue_.empty()) return false;
  std::shared_ptr<Pending> pending = queue_.front();
  // Removed before its handler runs, so a handler that processes the queue itself gets the next
  // message, not this one again. Shutdown no longer reaches this entry either; its sender waits
  // for the handler to finish.
  queue_.pop_front();
  intptr_t result = HandleUnlocked(lock, pending->message);
  pending->result = result;
  pending->handled = true;
  changed_.notify_all();
  return true;
}

size_t RecordingMessageTarget::ProcessPending() {
  std::unique_lock<std::mutex> lock(mutex_);
  size_t handled = 0;
  while (HandleOne(lock)) ++handled;
  return handled;
}

bool RecordingMessageTarget::ProcessUntil(uint32_t message, size_t count,
                                          std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // Checked before taking another message, so later ones stay queued once the count is reached.
    if (handledCounts_[message] >= count) return true;
    if (HandleOne(lock)) continue;
    // The deadline is fixed at the start and applies only to waiting: messages already queued are
    // handled even when it has passed.
    if (!changed_.wait_until(lock, deadline, [&] {
          return !queue_.empty() || handledCounts_[message] >= count;
        })) {
      return false;
    }
  }
}

void RecordingMessageTarget::Shutdown() {
  std::lock_guard<std::mutex> lock(mutex_);
  shutDown_ = true;
  queued_ = false;
  handlers_.clear();
  // The result stays 0, which is what each released Send returns.
  for (auto& pending : queue_) pending->handled = true;
  queue_.clear();
  changed_.notify_all();
}

}  // namespace pellamar
