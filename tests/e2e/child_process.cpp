/*
 * Starts a program with fork and execve and gathers what it prints through two pipes. The
 * constructor leaves the read ends open in the parent, and ReadSome appends their data to out_ and
 * err_ and closes each at its end. WaitForLine and Finish both loop over ReadSome, so text read by
 * one stays available to the other. The sign of pid_ records the state: positive while the child
 * still has to be reaped, negative afterwards.
 */
#include "e2e/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace pellamar {
namespace {

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Only lines ended by '\n' count: in "ab\ncd" the text "cd" is not found until its line end has
// arrived.
bool LineHolds(const std::string& output, const std::string& text) {
  size_t start = 0;
  for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
    if (output.substr(start, end - start).find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

Deadline SecondsFromNow(int seconds) {
  return std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment,
                           const std::string& workingFolder) {
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) return;
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return;
  }
  // Everything the child needs is prepared before the fork.
  std::vector<char*> args, env;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);

  pid_ = fork();
  if (pid_ == 0) {
    // The child: only async-signal-safe calls until exec. The test's own signal handling is
    // not inherited: the program starts with the default one.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    // The copies made by dup2 do not carry O_CLOEXEC, so they survive execve while the original
    // pipe ends close. A failure here or in execve shows up as exit code 127, since the fork
    // itself succeeded.
    if (dup2(outPipe[1], STDOUT_FILENO) < 0 || dup2(errPipe[1], STDERR_FILENO) < 0 ||
        chdir(workingFolder.c_str()) != 0) {
      _exit(127);
    }
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, STDIN_FILENO);
    execve(args[0], args.data(), env.data());
    _exit(127);
  }
  // The parent must drop its write ends, or read would never report the end of the output.
  close(outPipe[1]);
  close(errPipe[1]);
  outFd_ = outPipe[0];
  errFd_ = errPipe[0];
  if (pid_ < 0) {
    CloseFd(outFd_);
    CloseFd(errFd_);
  }
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) Kill();
  CloseFd(outFd_);
  CloseFd(errFd_);
}

bool ChildProcess::ReadSome(Deadline deadline) {
  pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
  if (outFd_ < 0 && errFd_ < 0) return false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  // One wait lasts at most a second; a time-out still returns true, and the caller's loop comes
  // back to check the deadline.
  const int ready = poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 1000)));
  if (ready < 0) return errno == EINTR;
  int* owners[2] = {&outFd_, &errFd_};
  std::string* texts[2] = {&out_, &err_};
  for (int i = 0; i < 2; ++i) {
    // poll skips a negative descriptor, so a closed output needs no special case. A hang-up is
    // read too, because data may still be in the pipe; only a read of 0 bytes marks the end.
    if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    char buffer[4096];
    const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
    if (n > 0) {
      texts[i]->append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      CloseFd(*owners[i]);
    }
  }
  return true;
}

bool ChildProcess::WaitForLine(const std::string& text, Deadline deadline) {
  while (!LineHolds(out_, text)) {
    if (!ReadSome(deadline)) return false;
  }
  return true;
}

bool ChildProcess::Finish(Deadline deadline) {
  if (pid_ <= 0) return false;
  while (outFd_ >= 0 || errFd_ >= 0) {
    if (!ReadSome(deadline)) {
      if (outFd_ >= 0 || errFd_ >= 0) {
        Kill();
        return false;
      }
    }
  }
  // Both outputs have ended; the process may take a moment more to exit.
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // For example 1234 becomes -1234: Kill and the destructor then leave alone a number the
      // system may have given to another process.
      pid_ = -pid_;
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      endSignal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      return true;
    }
    if (done < 0 || std::chrono::steady_clock::now() >= deadline) {
      Kill();
      return false;
    }
    usleep(10000);
  }
}

void ChildProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  endSignal_ = SIGKILL;
  pid_ = -pid_;
}

}  // namespace pellamar
