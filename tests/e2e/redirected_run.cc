/*
 * Runs one program to its end and returns its output and how it ended. RunRedirected prepares the
 * stream files, the environment and the argument arrays, forks, polls for the child's end, kills
 * it once the timeout has passed, and reads the files back only after that. Parent and child share
 * the open files and their offsets, so the parent reads and writes at explicit offsets. A failed
 * preparation or fork comes back as a result, built by HarnessFailure.
 */
#include "redirected_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

extern char** environ;

namespace lapscope_e2e {
namespace {

// An unnamed file that is gone once closed; the harness keeps the child's
// streams in such files instead of pipes, so a child that writes a lot can
// never block on a reader.
class AnonymousFile {
 public:
  AnonymousFile() : file_(std::tmpfile()) {}
  ~AnonymousFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  AnonymousFile(const AnonymousFile&) = delete;
  AnonymousFile& operator=(const AnonymousFile&) = delete;

  bool ok() const { return file_ != nullptr; }
  int fd() const { return fileno(file_); }

  bool WriteAll(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      // pwrite leaves the offset that the child will share at 0; after a short write the loop goes
      // on at done.
      ssize_t n = ::pwrite(fd(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  std::string ReadAll() const {
    std::string bytes;
    char buffer[8192];
    off_t offset = 0;
    for (;;) {
      // The child's writes have moved the shared offset, so reading counts from 0 on its own.
      ssize_t n = ::pread(fd(), buffer, sizeof buffer, offset);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      bytes.append(buffer, static_cast<size_t>(n));
      offset += n;
    }
    return bytes;
  }

 private:
  std::FILE* file_;
};

bool IsCallersSetting(const std::string& name) {
  static const std::set<std::string> kNames = {"LANG", "LANGUAGE", "TERM", "COLUMNS", "LINES"};
  return kNames.count(name) != 0 || name.rfind("LC_", 0) == 0;
}

// Filters the caller's entries first and appends set_env last, so a set name replaces the
// inherited one instead of standing beside it. With LC_ALL=de_DE.UTF-8 inherited and
// LC_ALL=C.UTF-8 in set_env, only the second gets through. A name in both set_env and unset_env is
// set, since unset_env touches inherited entries alone.
std::vector<std::string> ChildEnvironment(const RunOptions& options) {
  std::vector<std::string> env;
  auto overridden = [&](const std::string& entry) {
    std::string name = entry.substr(0, entry.find('='));
    if (IsCallersSetting(name)) return true;
    for (const auto& unset : options.unset_env) {
      if (unset == name) return true;
    }
    for (const auto& [set_name, value] : options.set_env) {
      if (set_name == name) return true;
    }
    return false;
  };
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!overridden(*entry)) env.emplace_back(*entry);
  }
  for (const auto& [name, value] : options.set_env) env.push_back(name + "=" + value);
  return env;
}

// The result points into strings, which must outlive it and stay unchanged; execve needs the
// closing null to find the end.
std::vector<char*> PointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

RunResult HarnessFailure(const std::string& what) {
  RunResult result;
  result.exited = true;
  result.exit_status = 127;
  result.stderr_bytes = "harness: " + what + ": " + std::strerror(errno) + "\n";
  return result;
}

}  // namespace

std::string RunResult::Describe() const {
  if (exited) return "exit " + std::to_string(exit_status);
  std::string text = "signal " + std::to_string(term_signal);
  if (timed_out) text += " (timed out)";
  return text;
}

RunResult RunRedirected(const std::vector<std::string>& argv, const RunOptions& options) {
  if (argv.empty()) return HarnessFailure("no program given");
  AnonymousFile in, out, err;
  if (!in.ok() || !out.ok() || !err.ok()) return HarnessFailure("tmpfile");
  int dev_null = -1;
  if (options.stdin_bytes) {
    if (!in.WriteAll(*options.stdin_bytes)) return HarnessFailure("stdin file");
  } else {
    dev_null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (dev_null < 0) return HarnessFailure("/dev/null");
  }

  // Everything the child needs is built before the fork: between fork and
  // exec it only makes system calls.
  std::vector<std::string> args = argv;
  std::vector<std::string> env = ChildEnvironment(options);
  std::vector<char*> arg_pointers = PointersTo(args);
  std::vector<char*> env_pointers = PointersTo(env);
  std::string dir = options.working_dir.string();
  int stdin_fd = options.stdin_bytes ? in.fd() : dev_null;

  pid_t pid = ::fork();
  if (pid < 0) {
    if (dev_null >= 0) ::close(dev_null);
    return HarnessFailure("fork");
  }
  if (pid == 0) {
    ::setsid();
    // Output and errors go to separate files, so their order relative to each other is not kept.
    if (::dup2(stdin_fd, 0) < 0 || ::dup2(out.fd(), 1) < 0 || ::dup2(err.fd(), 2) < 0) {
      ::_exit(127);
    }
    ::lseek(0, 0, SEEK_SET);
    // This comes before execve, so a relative argv[0] is looked up from working_dir. Standard
    // error is already redirected, so the message lands in stderr_bytes.
    if (!dir.empty() && ::chdir(dir.c_str()) != 0) {
      static const char kMessage[] = "harness: cannot enter the working directory\n";
      (void)!::write(2, kMessage, sizeof kMessage - 1);
      ::_exit(127);
    }
    ::execve(arg_pointers[0], arg_pointers.data(), env_pointers.data());
    static const char kMessage[] = "harness: cannot execute the program\n";
    (void)!::write(2, kMessage, sizeof kMessage - 1);
    ::_exit(127);
  }
  if (dev_null >= 0) ::close(dev_null);

  RunResult result;
  int status = 0;
  const bool ended = PollUntil(
      [&] {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        return done == pid || (done < 0 && errno != EINTR);
      },
      options.timeout, std::chrono::milliseconds(1));
  // setsid made the child leader of a group whose id is its pid, so the negative pid also reaches
  // descendants still in that group; the plain pid covers a child that has not got to setsid yet.
  if (!ended) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child that ended by itself just before the kill keeps its own exit status, and Describe
    // then says "exit" without the timeout.
    result.timed_out = true;
  }
  if (WIFEXITED(status)) {
    result.exited = true;
    result.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.term_signal = WTERMSIG(status);
  }
  result.stdout_bytes = out.ReadAll();
  result.stderr_bytes = err.ReadAll();
  return result;
}

}  // namespace lapscope_e2e
