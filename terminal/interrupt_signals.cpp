#include "terminal/interrupt_signals.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace pellamar {
namespace {

constexpr int kCaught[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kIgnored = SIGPIPE;

// Shared with the handler; lock-free atomics are safe to use in a signal handler.
std::atomic<int> caught{0};
std::atomic<int> pipeWriteFd{-1};
std::atomic<int> handlersRunning{0};
std::atomic<bool> taken{false};
static_assert(std::atomic<int>::is_always_lock_free);

struct sigaction previous[sizeof kCaught / sizeof kCaught[0] + 1];

// Only async-signal-safe calls: write, and errno kept for the interrupted code.
extern "C" void OnInterruptSignal(int) {
  handlersRunning.fetch_add(1);
  const int savedErrno = errno;
  if (caught.fetch_add(1) == 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(pipeWriteFd.load(), &byte, 1);
  } else {
    [[maybe_unused]] const ssize_t written =
        write(STDERR_FILENO, kAlreadyInterruptedNote, sizeof kAlreadyInterruptedNote - 1);
  }
  errno = savedErrno;
  handlersRunning.fetch_sub(1);
}

bool MakePipe(int& readFd, int& writeFd) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  for (const int fd : fds) {
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  readFd = fds[0];
  writeFd = fds[1];
  return true;
}

}  // namespace

InterruptSignals::InterruptSignals() {
  if (taken.exchange(true)) return;
  if (!MakePipe(readFd_, writeFd_)) {
    taken = false;
    return;
  }
  caught = 0;
  pipeWriteFd = writeFd_;

  struct sigaction action {};
  action.sa_handler = OnInterruptSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int signal : kCaught) sigaddset(&action.sa_mask, signal);
  size_t i = 0;
  for (const int signal : kCaught) {
    // A signal the program was started to ignore (nohup, a background job) stays ignored.
    sigaction(signal, nullptr, &previous[i]);
    if (previous[i++].sa_handler != SIG_IGN) sigaction(signal, &action, nullptr);
  }

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(kIgnored, &ignore, &previous[i]);
  installed_ = true;
}

InterruptSignals::~InterruptSignals() {
  if (!installed_) {
    if (readFd_ >= 0) close(readFd_);
    if (writeFd_ >= 0) close(writeFd_);
    return;
  }
  size_t i = 0;
  for (const int signal : kCaught) sigaction(signal, &previous[i++], nullptr);
  sigaction(kIgnored, &previous[i], nullptr);
  // A handler that started on another thread before the restore may still write to the pipe.
  while (handlersRunning.load() != 0) sched_yield();
  pipeWriteFd = -1;
  close(readFd_);
  close(writeFd_);
  taken = false;
}

bool InterruptSignals::TakeSignal() {
  if (readFd_ < 0) return false;
  bool any = false;
  char bytes[16];
  for (ssize_t n; (n = read(readFd_, bytes, sizeof bytes)) != 0;) {
    if (n > 0) {
      any = true;
    } else if (errno != EINTR) {
      break;  // EAGAIN: empty
    }
  }
  return any;
}

int InterruptSignals::count() const { return installed_ ? caught.load() : 0; }

}  // namespace pellamar
