/*
 * Spawns a server binary with pipes on its standard input and output, then lets a test feed it
 * bytes, read its output line by line, signal it and reap it. The constructor forks, sets the
 * child's signals and streams to a HostState, and learns through a close-on-exec pipe whether
 * execve worked. Text read past the last newline waits in pending_ for the next read_line. Reaping
 * sets pid_ to -1, so signal and the destructor then leave the old pid alone.
 */
#include "support/server_process.h"

#include "util/transfer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace vemba_test {
namespace {

// The pointers point into `texts`, which must outlive the result; the final null ends the list as
// execve requires.
std::vector<char*> c_strings(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// Our ends must not leak into servers started later.
void make_pipe(int fds[2]) {
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
}

// Between fork and exec: async-signal-safe calls only.
void hand_down(HostState signals) {
  sigset_t mask;
  sigemptyset(&mask);
  // Only this state blocks signals; every other one gives the child an empty mask, whatever the
  // parent had blocked.
  if (signals == HostState::kAlarmBlockedChildIgnored) {
    sigaddset(&mask, SIGALRM);
    sigaddset(&mask, SIGCHLD);
  }
  ::sigprocmask(SIG_SETMASK, &mask, nullptr);
  ::signal(SIGPIPE, SIG_DFL);
  ::signal(SIGALRM, SIG_DFL);
  ::signal(SIGTERM, signals == HostState::kTerminationIgnored ? SIG_IGN : SIG_DFL);
  ::signal(SIGCHLD, signals == HostState::kAlarmBlockedChildIgnored ? SIG_IGN : SIG_DFL);
}

// Between fork and exec too: the streams as the host hands them down, once
// the test's pipes are in place.
void hand_down_streams(HostState streams) {
  // Runs after dup2 has put the pipes on 0 and 1; kInputWriteOnly relies on open taking the lowest
  // free descriptor, the 0 just closed.
  switch (streams) {
    case HostState::kNonBlockingStreams:
      ::fcntl(0, F_SETFL, O_NONBLOCK);
      ::fcntl(1, F_SETFL, O_NONBLOCK);
      break;
    case HostState::kInputClosed:
      ::close(0);
      break;
    case HostState::kInputIsOutput:
      ::dup2(1, 0);
      break;
    case HostState::kInputWriteOnly:
      ::close(0);
      ::open("/dev/null", O_WRONLY);
      break;
    case HostState::kOutputClosed:
      ::close(1);
      break;
    case HostState::kErrorOutputClosed:
      ::close(2);
      break;
    case HostState::kClean:
    case HostState::kAlarmBlockedChildIgnored:
    case HostState::kTerminationIgnored:
      break;
  }
}

}  // namespace

// fork and exec rather than posix_spawn, which cannot hand down an ignored
// signal that the parent itself does not ignore.
ServerProcess::ServerProcess(const std::string& binary, const std::vector<std::string>& args,
                             const std::vector<std::string>& env, HostState signals) {
  ::signal(SIGPIPE, SIG_IGN);
  int in_pipe[2], out_pipe[2], exec_error[2];
  make_pipe(in_pipe);
  make_pipe(out_pipe);
  make_pipe(exec_error);
  std::vector<std::string> argv_texts{binary};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<std::string> env_texts = env;
  // Built before fork, so the child only calls async-signal-safe functions and allocates nothing.
  auto argv = c_strings(argv_texts);
  auto envp = c_strings(env_texts);
  pid_ = ::fork();
  // Saved at once, before later calls can overwrite errno; it becomes the reported error when fork
  // failed.
  const int fork_error = pid_ < 0 ? errno : 0;
  if (pid_ == 0) {
    hand_down(signals);
    ::dup2(in_pipe[0], 0);
    ::dup2(out_pipe[1], 1);
    hand_down_streams(signals);
    ::execve(binary.c_str(), argv.data(), envp.data());
    // execve returned, so it failed: errno goes up the error pipe, and _exit skips the parent's
    // atexit handlers.
    const int err = errno;
    (void)!::write(exec_error[1], &err, sizeof err);
    ::_exit(127);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(exec_error[1]);
  in_fd_ = in_pipe[1];
  out_fd_ = out_pipe[0];
  // The error pipe closes on a successful exec; a failed one writes errno.
  int err = fork_error;
  // A read of zero bytes, end of file, leaves err at 0, meaning exec succeeded. Interrupted reads
  // are retried, and the loop is skipped when fork failed.
  while (pid_ > 0 && ::read(exec_error[0], &err, sizeof err) < 0 && errno == EINTR) {
  }
  ::close(exec_error[0]);
  if (err != 0) {
    close_input();
    close_output();
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    throw std::runtime_error("spawn failed: " + binary + ": " + std::strerror(err));
  }
}

ServerProcess::~ServerProcess() {
  close_input();
  close_output();
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

void ServerProcess::write(std::string_view bytes) {
  while (!bytes.empty()) {
    // With SIGPIPE ignored, writing to a server that closed its input returns an error instead of
    // killing the test; that error or a zero-byte write abandons the remaining bytes.
    const ssize_t n = ::write(in_fd_, bytes.data(), vemba_util::transfer_size(bytes.size()));
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::optional<std::string> ServerProcess::read_line(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (auto nl = pending_.find('\n'); nl != std::string::npos) {
      std::string line = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      return line;
    }
    if (out_fd_ < 0) return std::nullopt;
    // Recomputed each round, so repeated partial reads cannot stretch the total wait beyond
    // `timeout`.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{out_fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    char buf[65536];
    const ssize_t n = ::read(out_fd_, buf, vemba_util::transfer_size(sizeof buf));
    if (n <= 0) return std::nullopt;
    pending_.append(buf, static_cast<std::size_t>(n));
  }
}

void ServerProcess::close_input() {
  if (in_fd_ >= 0) ::close(in_fd_);
  in_fd_ = -1;
}

void ServerProcess::close_output() {
  if (out_fd_ >= 0) ::close(out_fd_);
  out_fd_ = -1;
}

int ServerProcess::wait(std::chrono::milliseconds limit) {
  close_input();
  const std::optional<int> status = wait_status(limit);
  return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

void ServerProcess::signal(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

std::optional<int> ServerProcess::wait_status(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  // Polls every 2 ms with WNOHANG so the deadline can be enforced; past it the child is killed and
  // reaped.
  for (int waited; (waited = ::waitpid(pid_, &status, WNOHANG)) != pid_;) {
    if (waited < 0 && errno != EINTR) return std::nullopt;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  pid_ = -1;
  return status;
}

}  // namespace vemba_test
