#include "engine/worker.h"

#include <utility>

namespace pellamar {

void StartWorker(DownloadEngine& engine, WorkerFunction worker, MessageTarget* window) {
  engine.idleEvent.Wait();
  // The previous worker has signalled idle; it may still be posting its end message.
  if (engine.workerThread.joinable()) engine.workerThread.join();
  if (window != nullptr) engine.notifyWindow = window;
  engine.workerThread = std::thread(std::move(worker), std::ref(engine));
}

bool IsWorkerRunning(DownloadEngine& engine) {
  if (engine.idleEvent.Wait(0)) {
    engine.idleEvent.Set();  // looking must not consume the idle state
    return false;
  }
  return true;
}

void RequestCancel(DownloadEngine& engine) {
  if (IsWorkerRunning(engine)) engine.cancelEvent.Set();
}

bool CancelRequested(DownloadEngine& engine) { return engine.cancelEvent.Wait(0); }

void FinishWorker(DownloadEngine& engine, uint32_t endMessage, WParam wparam, LParam lparam) {
  MessageTarget* window = engine.notifyWindow;
  engine.idleEvent.Set();
  if (window != nullptr) window->Post(endMessage, wparam, lparam);
}

}  // namespace pellamar
