// The worker start, cancel and end protocol.
#pragma once

#include <functional>

#include "engine/download_engine.h"

namespace pellamar {

// A worker body; its result is ignored. Its last acts on the engine are to signal idleEvent and to
// post its end message to notifyWindow.
using WorkerFunction = std::function<int(DownloadEngine&)>;

// User-interface thread only. Waits on idleEvent without time-out (which marks the engine busy),
// sets notifyWindow to `window` when it is not null, and starts the thread; returns at once.
void StartWorker(DownloadEngine& engine, WorkerFunction worker, MessageTarget* window = nullptr);

// True while a worker runs. Never consumes the idle state.
bool IsWorkerRunning(DownloadEngine& engine);

// Signals cancelEvent only while a worker runs.
void RequestCancel(DownloadEngine& engine);

// Zero time-out poll of cancelEvent from a worker; true when a cancel was requested. Consumes the
// request, as the auto-reset event does.
bool CancelRequested(DownloadEngine& engine);

// A worker's last acts on the engine: signals idleEvent, then posts endMessage to the
// notifyWindow of the run (read before idle is signalled, since the user interface may change it
// once the engine is idle). All writes to the engine must be done before the call.
void FinishWorker(DownloadEngine& engine, uint32_t endMessage, WParam wparam, LParam lparam);

}  // namespace pellamar
