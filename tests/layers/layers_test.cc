// The layers hold: every #include "..." of the product code, and every link
// of a product target, goes along an arrow of the table in
// docs/ARCHITECTURE.md. Tests and */testing/ may include what they need; the
// product code never includes a testing header.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace lapscope {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPage = "docs/ARCHITECTURE.md";
constexpr std::string_view kTableHeading = "## Allowed arrows";
constexpr std::string_view kHostLinksHeading = "## Links into host";
constexpr std::string_view kArrow = "\u2192";

// Folder to the folders it may include, as the page's table says.
using Folders = std::set<std::string>;
using Layers = std::map<std::string, Folders>;

std::string Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return std::string(s.substr(first, last - first + 1));
}

// The fenced block after the heading: lines "folder → a, b" or
// "folder → (nothing)". Anything else in the block is a fault of the page.
Layers ParseLayers(std::string_view page, std::vector<std::string>& faults,
                   std::string_view heading = kTableHeading) {
  Layers layers;
  std::istringstream in{std::string(page)};
  std::string line;
  bool after_heading = false;
  bool in_block = false;
  while (std::getline(in, line)) {
    if (!after_heading) {
      after_heading = Trim(line) == heading;
      continue;
    }
    if (Trim(line).starts_with("```")) {
      if (in_block) return layers;
      in_block = true;
      continue;
    }
    if (!in_block || Trim(line).empty()) continue;
    const auto arrow = line.find(kArrow);
    const std::string from = arrow == std::string::npos ? "" : Trim(line.substr(0, arrow));
    if (from.empty() || from.find_first_of(" ,") != std::string::npos || layers.count(from)) {
      faults.push_back("not a row of the table: " + line);
      continue;
    }
    std::set<std::string>& to = layers[from];
    const std::string rest = line.substr(arrow + kArrow.size());
    if (Trim(rest) == "(nothing)") continue;
    std::istringstream parts(rest);
    for (std::string part; std::getline(parts, part, ',');) to.insert(Trim(part));
  }
  if (!in_block) faults.push_back("no table under \"" + std::string(heading) + "\"");
  return layers;
}

std::string FolderOf(std::string_view path) { return std::string(path.substr(0, path.find('/'))); }

bool IsTestFile(std::string_view path) {
  return path.ends_with("_test.cc") || path.find("/testing/") != std::string_view::npos;
}

// The target of an #include "..." line, or "" for any other line.
std::string IncludedPath(std::string_view line) {
  std::string s = Trim(line);
  if (!s.starts_with("#")) return {};
  s = Trim(std::string_view(s).substr(1));
  if (!s.starts_with("include")) return {};
  s = Trim(std::string_view(s).substr(7));
  if (s.size() < 2 || s[0] != '"') return {};
  const auto end = s.find('"', 1);
  return end == std::string::npos ? std::string() : s.substr(1, end - 1);
}

struct Arrow {
  std::string file;  // relative to the source root
  int line = 0;
  std::string to;  // the folder included
  std::string included;
};

// The arrows out of the file's folder: includes of another folder's headers
// (an include without a folder is the file's own folder's).
std::vector<Arrow> ArrowsOf(const std::string& file, std::string_view text) {
  std::vector<Arrow> arrows;
  std::istringstream in{std::string(text)};
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string included = IncludedPath(line);
    if (included.find('/') == std::string::npos) continue;
    arrows.push_back({file, number, FolderOf(included), included});
  }
  return arrows;
}

// What is wrong with one file's includes, one message each, naming the file
// and the line.
std::vector<std::string> WrongIncludes(const Layers& layers, const std::string& file, std::string_view text) {
  std::vector<std::string> wrong;
  const std::string from = FolderOf(file);
  const auto allowed = layers.find(from);
  for (const Arrow& a : ArrowsOf(file, text)) {
    const std::string where = a.file + ":" + std::to_string(a.line) + ": ";
    if (a.included.find("/testing/") != std::string::npos) {
      wrong.push_back(where + "product code includes the testing header " + a.included);
    } else if (a.to != from && (allowed == layers.end() || !allowed->second.count(a.to))) {
      wrong.push_back(where + from + " \u2192 " + a.to + " (" + a.included + ") is not an arrow of " +
                      std::string(kPage));
    }
  }
  return wrong;
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Layers PageLayers(std::string_view heading = kTableHeading) {
  std::vector<std::string> faults;
  Layers layers = ParseLayers(Slurp(fs::path(LAPSCOPE_SOURCE_DIR) / kPage), faults, heading);
  for (const std::string& fault : faults) ADD_FAILURE() << kPage << ": " << fault;
  return layers;
}

// Every product file (.cc, .h) of the table's folders, relative to the
// source root, in byte order.
std::vector<std::string> ProductFiles(const Layers& layers) {
  const fs::path root(LAPSCOPE_SOURCE_DIR);
  std::vector<std::string> files;
  for (const auto& [folder, to] : layers) {
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string path = entry.path().lexically_relative(root).generic_string();
      const std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".cc" || ext == ".h") && !IsTestFile(path)) {
        files.push_back(path);
      }
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The text as the compiler reads its code: comments, and the insides of
// string and character literals, become blanks; line breaks stay, so that
// lines keep their numbers. A quote right after a digit separates digits.
std::string CodeOnly(std::string_view text) {
  std::string code(text);
  std::size_t i = 0;
  auto blank = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to && k < code.size(); ++k) {
      if (code[k] != '\n') code[k] = ' ';
    }
  };
  while (i < code.size()) {
    const char c = code[i];
    const char next = i + 1 < code.size() ? code[i + 1] : '\0';
    if (c == '/' && next == '/') {
      const std::size_t end = std::min(code.find('\n', i), code.size());
      blank(i, end);
      i = end;
    } else if (c == '/' && next == '*') {
      const std::size_t close = code.find("*/", i + 2);
      const std::size_t end = close == std::string::npos ? code.size() : close + 2;
      blank(i, end);
      i = end;
    } else if (c == 'R' && next == '"' && (i == 0 || !std::isalnum(static_cast<unsigned char>(code[i - 1])))) {
      const std::size_t open = code.find('(', i + 2);
      if (open == std::string::npos) break;
      const std::string close = ")" + code.substr(i + 2, open - i - 2) + "\"";
      const std::size_t at = code.find(close, open);
      const std::size_t end = at == std::string::npos ? code.size() : at + close.size();
      blank(i + 1, end);
      i = end;
    } else if (c == '"' || (c == '\'' && (i == 0 || !std::isdigit(static_cast<unsigned char>(code[i - 1]))))) {
      std::size_t k = i + 1;
      while (k < code.size() && code[k] != c && code[k] != '\n')
        k += code[k] == '\\' ? std::size_t{2} : std::size_t{1};
      const std::size_t end = std::min(k + 1, code.size());
      blank(i, end);
      i = end;
    } else {
      ++i;
    }
  }
  return code;
}

// Whether the code before a name qualifies it by a scope of the program's
// own (Foo::read), not by the global one (::read) or std (std::signal).
bool OwnQualified(const std::string& before) {
  if (!before.ends_with("::")) return false;
  std::size_t start = before.size() - 2;
  while (start > 0 && (std::isalnum(static_cast<unsigned char>(before[start - 1])) || before[start - 1] == '_'))
    --start;
  const std::string scope = before.substr(start, before.size() - 2 - start);
  return !scope.empty() && scope != "std";
}

// The headers of POSIX and Linux beyond the C and C++ standard libraries:
// termios, descriptors, folders, polls, signals, processes, the locale's
// code set, users. Every header under sys/, linux/ and the like is one.
bool IsPosixHeader(std::string_view header) {
  static const std::set<std::string, std::less<>> kHeaders = {
      "unistd.h",  "fcntl.h", "termios.h",  "dirent.h",  "poll.h",    "signal.h",    "csignal",
      "pty.h",     "utmp.h",  "pthread.h",  "spawn.h",   "sched.h",   "semaphore.h", "langinfo.h",
      "strings.h", "pwd.h",   "grp.h",      "glob.h",    "fnmatch.h", "ftw.h",       "libgen.h",
      "dlfcn.h",   "utime.h", "mntent.h",   "wordexp.h", "syslog.h",  "netdb.h",     "mqueue.h",
      "aio.h",     "iconv.h", "nl_types.h", "regex.h",   "sys/time.h"};
  static constexpr std::string_view kFolders[] = {"sys/",     "linux/", "asm/", "arpa/",
                                                  "netinet/", "net/",   "bits/"};
  if (kHeaders.count(header)) return true;
  return std::any_of(std::begin(kFolders), std::end(kFolders),
                     [&](std::string_view folder) { return header.starts_with(folder); });
}

// Only the host reads the system's error numbers and its clocks, sleeps,
// includes the headers of POSIX and Linux or calls their functions: the
// layers above get failures as kinds that name their call, time from the
// host's clock, which a test runs with a fake, and the terminal, the files
// and the signals through the host's interfaces. One message per use, naming
// the file and the line.
std::vector<std::string> HostOnlyUses(const std::string& file, std::string_view text) {
  static const std::set<std::string, std::less<>> kHeaders = {"cerrno", "errno.h", "ctime", "time.h", "thread"};
  static const std::set<std::string, std::less<>> kNames = {
      "errno",           "steady_clock", "system_clock",  "high_resolution_clock",
      "file_clock",      "utc_clock",    "clock_gettime", "gettimeofday",
      "timespec_get",    "sleep",        "usleep",        "nanosleep",
      "clock_nanosleep", "sleep_for",    "sleep_until"};
  // Wrong only as calls of the C library's functions, not as members.
  static const std::set<std::string, std::less<>> kFunctions = {"time", "clock", "ftime"};
  // The calls of POSIX and Linux (and of the C library where it reaches the
  // host's files, processes or environment), wrong as calls that are no
  // member's, unqualified or qualified by :: or std:: (Foo::read is Foo's).
  static const std::set<std::string, std::less<>> kHostCalls = {
      "isatty",      "ttyname",      "tcgetattr", "tcsetattr", "tcgetpgrp", "tcsetpgrp",  "tcflush",
      "tcdrain",     "ioctl",        "open",      "openat",    "creat",     "close",      "read",
      "write",       "pread",        "pwrite",    "readv",     "writev",    "lseek",      "fsync",
      "fdatasync",   "ftruncate",    "truncate",  "dup",       "dup2",      "dup3",       "pipe",
      "pipe2",       "fcntl",        "flock",     "lockf",     "stat",      "fstat",      "lstat",
      "fstatat",     "statfs",       "fstatfs",   "statvfs",   "fstatvfs",  "access",     "faccessat",
      "opendir",     "fdopendir",    "readdir",   "closedir",  "rewinddir", "scandir",    "mkdir",
      "mkdirat",     "rmdir",        "unlink",    "unlinkat",  "rename",    "renameat",   "link",
      "symlink",     "readlink",     "realpath",  "chdir",     "fchdir",    "getcwd",     "chmod",
      "utimensat",   "poll",         "ppoll",     "select",    "pselect",   "epoll_wait", "signal",
      "sigaction",   "sigprocmask",  "raise",     "kill",      "killpg",    "alarm",      "signalfd",
      "fork",        "vfork",        "execv",     "execve",    "execvp",    "execl",      "execlp",
      "posix_spawn", "posix_spawnp", "waitpid",   "system",    "popen",     "pclose",     "getpid",
      "getppid",     "getpgrp",      "setsid",    "getenv",    "setenv",    "unsetenv",   "putenv",
      "setlocale",   "nl_langinfo",  "mmap",      "munmap"};
  std::vector<std::string> wrong;
  std::istringstream in{CodeOnly(text)};
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = file + ":" + std::to_string(number) + ": ";
    const std::string directive = Trim(line);
    if (directive.starts_with("#")) {
      std::string rest = Trim(std::string_view(directive).substr(1));
      if (rest.starts_with("include")) {
        rest = Trim(std::string_view(rest).substr(7));
        const auto close = rest.find('>');
        if (rest.starts_with("<") && close != std::string::npos) {
          const std::string header = rest.substr(1, close - 1);
          if (kHeaders.count(header) || IsPosixHeader(header))
            wrong.push_back(where + "includes <" + header + ">");
        }
        continue;
      }
    }
    for (std::size_t i = 0; i < line.size();) {
      const auto is_name = [&](std::size_t k) {
        return k < line.size() && (std::isalnum(static_cast<unsigned char>(line[k])) || line[k] == '_');
      };
      if (!is_name(i)) {
        ++i;
        continue;
      }
      if (std::isdigit(static_cast<unsigned char>(line[i]))) {
        // A number, skipped whole, so that its letters are no name.
        while (is_name(i) || (i < line.size() && (line[i] == '.' || line[i] == '\''))) ++i;
        continue;
      }
      std::size_t end = i;
      while (is_name(end)) ++end;
      const std::string name = line.substr(i, end - i);
      const std::string before = Trim(line.substr(0, i));
      const std::size_t after = line.find_first_not_of(" \t", end);
      const bool called = after != std::string::npos && line[after] == '(';
      // A member's call, or a member's initializer in a constructor.
      const bool member = before.ends_with(".") || before.ends_with("->") || before.ends_with(",") ||
                          (before.ends_with(":") && !before.ends_with("::"));
      if (kNames.count(name) || (kFunctions.count(name) && called && !member)) {
        wrong.push_back(where + "uses " + name);
      } else if (kHostCalls.count(name) && called && !member && !OwnQualified(before)) {
        wrong.push_back(where + "calls " + name);
      }
      i = end;
    }
  }
  return wrong;
}

const Layers kSample = {
    {"app", {"console", "host"}},
    {"console", {"host"}},
    {"host", {}},
};

TEST(LayerTable, IsReadFromTheBlockUnderItsHeading) {
  const std::string page =
      "# Title\n\napp \u2192 console\n\n## Allowed arrows\n\nSome words.\n\n```\n"
      "app     \u2192 console, host\nconsole \u2192 host\nhost    \u2192 (nothing)\n```\n\n"
      "files \u2192 console\n";
  std::vector<std::string> faults;
  EXPECT_EQ(ParseLayers(page, faults), kSample);
  EXPECT_TRUE(faults.empty()) << Joined(faults);
}

TEST(LayerTable, AMalformedPageIsAFault) {
  const std::string cases[] = {
      "# Title\n\napp \u2192 console\n",                                       // no heading
      "## Allowed arrows\n\n```\napp console\n```\n",                          // no arrow
      "## Allowed arrows\n\n```\napp \u2192 host\napp \u2192 console\n```\n",  // a folder twice
  };
  for (const std::string& page : cases) {
    std::vector<std::string> faults;
    ParseLayers(page, faults);
    EXPECT_FALSE(faults.empty()) << page;
  }
}

struct IncludeCase {
  std::string file;
  std::string text;
  std::vector<std::string> wrong;
};

TEST(LayerRule, NamesEveryWrongArrowWithItsFileAndLine) {
  const IncludeCase cases[] = {
      {"app/a.cc", "#include \"app/a.h\"\n#include \"console/c.h\"\n#include \"host/h.h\"\n", {}},
      {"console/c.cc", "#include <vector>\n#include \"c_local.h\"\n#include \"host/h.h\"\n", {}},
      {"host/h.cc",
       "// #include \"app/a.h\" in a comment is no include\n#include \"console/c.h\"\n",
       {"host/h.cc:2: host \u2192 console (console/c.h) is not an arrow of docs/ARCHITECTURE.md"}},
      {"console/c.h",
       "#pragma once\n  #  include \"app/a.h\"  // spaced\n",
       {"console/c.h:2: console \u2192 app (app/a.h) is not an arrow of docs/ARCHITECTURE.md"}},
      {"app/a.cc",
       "#include \"tests/e2e/x.h\"\n",
       {"app/a.cc:1: app \u2192 tests (tests/e2e/x.h) is not an arrow of docs/ARCHITECTURE.md"}},
      {"app/a.cc",
       "#include \"console/testing/fakes.h\"\n",
       {"app/a.cc:1: product code includes the testing header console/testing/fakes.h"}},
      {"files/f.cc",
       "#include \"host/h.h\"\n",
       {"files/f.cc:1: files \u2192 host (host/h.h) is not an arrow of docs/ARCHITECTURE.md"}},
  };
  for (const IncludeCase& c : cases) {
    EXPECT_EQ(WrongIncludes(kSample, c.file, c.text), c.wrong) << c.file << "\n" << c.text;
  }
}

TEST(LayerRule, TestsAndTestingHelpersAreNotProductCode) {
  EXPECT_TRUE(IsTestFile("console/console_test.cc"));
  EXPECT_TRUE(IsTestFile("console/testing/fakes.h"));
  EXPECT_TRUE(IsTestFile("host/testing/posix_test_support.cc"));
  EXPECT_FALSE(IsTestFile("console/console.cc"));
  EXPECT_FALSE(IsTestFile("files/testing_order.h"));
}

TEST(Layers, EveryIncludeOfTheProductCodeIsAnArrowOfTheTable) {
  const Layers layers = PageLayers();
  ASSERT_FALSE(layers.empty());
  std::map<std::string, int> files_per_folder;
  std::vector<std::string> wrong;
  for (const std::string& file : ProductFiles(layers)) {
    ++files_per_folder[FolderOf(file)];
    const std::string text = Slurp(fs::path(LAPSCOPE_SOURCE_DIR) / file);
    const std::vector<std::string> w = WrongIncludes(layers, file, text);
    wrong.insert(wrong.end(), w.begin(), w.end());
  }
  for (const auto& [folder, to] : layers) {
    EXPECT_GT(files_per_folder[folder], 0) << "the table names " << folder << ", with no code";
  }
  EXPECT_TRUE(wrong.empty()) << Joined(wrong);
}

struct UseCase {
  std::string text;
  std::vector<std::string> wrong;
};

TEST(HostOnlyRule, FindsErrorNumbersClocksAndSleepsInTheCodeAlone) {
  const UseCase cases[] = {
      {"int e = errno;\n", {"files/f.cc:1: uses errno"}},
      {"#include <vector>\n#include <cerrno>\n", {"files/f.cc:2: includes <cerrno>"}},
      {"  #  include <thread>\n#include <errno.h>\n",
       {"files/f.cc:1: includes <thread>", "files/f.cc:2: includes <errno.h>"}},
      {"// errno and sleep_for, in a comment\n/* steady_clock\n errno */ int x;\n", {}},
      {"const char* s = \"errno \\\" sleep\"; char q = '\\'';\n", {}},
      {"auto r = R\"x(errno \" sleep)x\";\n", {}},
      {"Millis wait = 30'000;\nstd::this_thread::sleep_for(w);\n", {"files/f.cc:2: uses sleep_for"}},
      {"auto now = std::chrono::steady_clock::now();\n", {"files/f.cc:1: uses steady_clock"}},
      {"std::time_t t = time(nullptr);\nclock_gettime(CLOCK_MONOTONIC, &ts);\n",
       {"files/f.cc:1: uses time", "files/f.cc:2: uses clock_gettime"}},
      {"HostClock& c = host->clock(); Millis t = c.time(); int clock = 0x1e'10;\n", {}},
      {"Impl(HostClock& c) : clock(c) {}\nImpl(HostFiles& h, HostClock& c) : host(h), clock(c) {}\n", {}},
      {"auto t = std::time(nullptr);\n", {"files/f.cc:1: uses time"}},
      {"int saved_errno = 0; errno_t x; SleepUntil(d);\n", {}},
  };
  for (const UseCase& c : cases) {
    EXPECT_EQ(HostOnlyUses("files/f.cc", c.text), c.wrong) << c.text;
  }
}

TEST(HostOnlyRule, FindsThePosixHeadersAndCallsInTheCodeAlone) {
  const UseCase cases[] = {
      {"#include <unistd.h>\n#include <csignal>\n#include <termios.h>\n",
       {"files/f.cc:1: includes <unistd.h>", "files/f.cc:2: includes <csignal>",
        "files/f.cc:3: includes <termios.h>"}},
      {"#include <fcntl.h>\n#include <dirent.h>\n#include <poll.h>\n#include <signal.h>\n",
       {"files/f.cc:1: includes <fcntl.h>", "files/f.cc:2: includes <dirent.h>",
        "files/f.cc:3: includes <poll.h>", "files/f.cc:4: includes <signal.h>"}},
      {"#include <sys/stat.h>\n# include <sys/ioctl.h>\n#include <linux/fs.h>\n#include <string>\n",
       {"files/f.cc:1: includes <sys/stat.h>", "files/f.cc:2: includes <sys/ioctl.h>",
        "files/f.cc:3: includes <linux/fs.h>"}},
      {"::signal(SIGINT, SIG_IGN);\nif (::isatty(0)) {}\n",
       {"files/f.cc:1: calls signal", "files/f.cc:2: calls isatty"}},
      {"std::signal(SIGINT, h); int fd = open(p, 0);\nconst char* t = std::getenv(\"TERM\");\n",
       {"files/f.cc:1: calls signal", "files/f.cc:1: calls open", "files/f.cc:2: calls getenv"}},
      // Members, the program's own scopes, names that are no calls, words in
      // comments and texts.
      {"file.read(b, n); host_->open(p); Channel::close(c); int read = 0; HoldWait wait(clock);\n", {}},
      {"// ::isatty(0) and #include <unistd.h>\nconst char* s = \"stat(\";\nClose(fd); Stat(p);\n", {}},
  };
  for (const UseCase& c : cases) {
    EXPECT_EQ(HostOnlyUses("files/f.cc", c.text), c.wrong) << c.text;
  }
}

TEST(Layers, OnlyTheHostReadsErrorNumbersAndClocksOrSleeps) {
  const Layers layers = PageLayers();
  ASSERT_FALSE(layers.empty());
  std::vector<std::string> wrong;
  int looked_at = 0;
  for (const std::string& file : ProductFiles(layers)) {
    if (FolderOf(file) == "host") continue;
    ++looked_at;
    const std::vector<std::string> w = HostOnlyUses(file, Slurp(fs::path(LAPSCOPE_SOURCE_DIR) / file));
    wrong.insert(wrong.end(), w.begin(), w.end());
  }
  EXPECT_GT(looked_at, 0);
  EXPECT_TRUE(wrong.empty()) << Joined(wrong);
}

// The folders each folder's product code includes, its own left out.
std::map<std::string, std::set<std::string>> IncludedFolders(const Layers& layers) {
  std::map<std::string, std::set<std::string>> included;
  for (const std::string& file : ProductFiles(layers)) {
    std::set<std::string>& to = included[FolderOf(file)];
    for (const Arrow& a : ArrowsOf(file, Slurp(fs::path(LAPSCOPE_SOURCE_DIR) / file))) {
      if (a.to != FolderOf(file)) to.insert(a.to);
    }
  }
  return included;
}

std::string Listed(const std::set<std::string>& folders) {
  std::string text;
  for (const std::string& f : folders) text += (text.empty() ? "" : ", ") + f;
  return text.empty() ? "(nothing)" : text;
}

TEST(Layers, EachFolderLinksExactlyTheFoldersItIncludes) {
  const Layers layers = PageLayers();
  ASSERT_FALSE(layers.empty());
  std::istringstream links(Slurp(LAPSCOPE_TARGET_LINKS));
  std::map<std::string, std::set<std::string>> linked;
  std::vector<std::string> wrong;
  std::string folder, target, lib_folder, lib, kind;
  int count = 0;
  while (links >> folder >> target >> lib_folder >> lib >> kind) {
    ++count;
    if (!layers.count(folder)) continue;
    const std::string link = "target " + target + " (" + folder + ") links " + lib + " (" + lib_folder + ")";
    if (kind == "testing") {
      wrong.push_back(link + ", a testing library");
    } else if (lib_folder != "." && lib_folder != folder) {
      linked[folder].insert(lib_folder);
      if (!layers.at(folder).count(lib_folder)) {
        wrong.push_back(link + ": " + folder + " \u2192 " + lib_folder + " is not an arrow of " +
                        std::string(kPage));
      }
    }
  }
  ASSERT_GT(count, 0) << "no links read from " << LAPSCOPE_TARGET_LINKS;
  const auto included = IncludedFolders(layers);
  for (const auto& [name, to] : layers) {
    const std::set<std::string> includes = included.count(name) ? included.at(name) : Folders{};
    const std::set<std::string> links_of = linked.count(name) ? linked.at(name) : Folders{};
    if (includes != links_of) {
      wrong.push_back(name + " includes " + Listed(includes) + " but its targets link " + Listed(links_of));
    }
  }
  EXPECT_TRUE(wrong.empty()) << Joined(wrong);
}

struct Link {
  std::string folder;  // of the linking target
  std::string target;
  std::string lib_folder;
  std::string lib;
  std::string kind;  // "product" or "testing"
};

std::vector<Link> TargetLinks() {
  std::istringstream in(Slurp(LAPSCOPE_TARGET_LINKS));
  std::vector<Link> links;
  for (Link l; in >> l.folder >> l.target >> l.lib_folder >> l.lib >> l.kind;) links.push_back(l);
  return links;
}

// The links of host targets from above host/ that the page's second block
// does not name: a row of a folder names what each of its targets may link,
// a row of a target what that target may link besides. One message per link.
std::vector<std::string> WrongHostLinks(const Layers& layers, const Layers& host_links,
                                        const std::vector<Link>& links) {
  std::vector<std::string> wrong;
  for (const Link& l : links) {
    if (l.lib_folder != "host" || l.folder == "host" || !layers.count(l.folder)) continue;
    const auto names = [&](const std::string& row) {
      const auto it = host_links.find(row);
      return it != host_links.end() && it->second.count(l.lib);
    };
    if (!names(l.folder) && !names(l.target)) {
      wrong.push_back("target " + l.target + " (" + l.folder + ") links " + l.lib + ", which \"" +
                      std::string(kHostLinksHeading) + "\" of " + std::string(kPage) + " does not let it link");
    }
  }
  return wrong;
}

TEST(HostLinkRule, OnlyTheTargetsNamedLinkTheHostsImplementations) {
  const Layers layers = {{"app", {"files", "host"}}, {"files", {"host"}}, {"host", {}}};
  const Layers host_links = {{"files", {"lapscope_host_interfaces"}},
                             {"app", {"lapscope_host_interfaces"}},
                             {"lapscope", {"lapscope_host_files"}}};
  const std::vector<Link> links = {
      {"files", "lapscope_files", "host", "lapscope_host_interfaces", "product"},
      {"files", "lapscope_files", "host", "lapscope_host_files", "product"},
      {"app", "lapscope", "host", "lapscope_host_files", "product"},
      {"app", "lapscope_app", "host", "lapscope_host_files", "product"},
      {"app", "lapscope_app", "files", "lapscope_files", "product"},
      {"host", "lapscope_host_files", "host", "lapscope_host_interfaces", "product"},
      {"tests/e2e", "lapscope_display_probe", "host", "lapscope_terminal", "product"},
  };
  const std::vector<std::string> expected = {
      "target lapscope_files (files) links lapscope_host_files, which \"## Links into host\" of "
      "docs/ARCHITECTURE.md does not let it link",
      "target lapscope_app (app) links lapscope_host_files, which \"## Links into host\" of "
      "docs/ARCHITECTURE.md does not let it link",
  };
  EXPECT_EQ(WrongHostLinks(layers, host_links, links), expected);
}

TEST(Layers, AboveTheHostOnlyTheTargetsNamedLinkItsImplementations) {
  const Layers layers = PageLayers();
  const Layers host_links = PageLayers(kHostLinksHeading);
  ASSERT_FALSE(layers.empty());
  ASSERT_FALSE(host_links.empty());
  const std::vector<Link> links = TargetLinks();
  ASSERT_FALSE(links.empty()) << "no links read from " << LAPSCOPE_TARGET_LINKS;
  const std::vector<std::string> wrong = WrongHostLinks(layers, host_links, links);
  EXPECT_TRUE(wrong.empty()) << Joined(wrong);
}

// The targets' sources, as lines "<folder> <target> <path>".
struct Source {
  std::string folder;
  std::string target;
  std::string path;
};

std::vector<Source> TargetSources() {
  std::istringstream in(Slurp(LAPSCOPE_TARGET_SOURCES));
  std::vector<Source> sources;
  for (Source s; in >> s.folder >> s.target >> s.path;) sources.push_back(s);
  return sources;
}

// A path without its extension: a header and its .cc are one unit.
std::string Stem(std::string_view path) { return std::string(path.substr(0, path.rfind('.'))); }

// The includes of host headers from above host/ whose target the page's
// second block does not let the including code link: a header belongs to
// the host target that builds it or its .cc; the including file to the
// targets that build it or its .cc, and to its folder. One message per
// include, naming the file and the line.
std::vector<std::string> WrongHostIncludes(const Layers& host_links, const std::vector<Source>& sources,
                                           const std::string& file, std::string_view text) {
  std::map<std::string, std::string> owner;  // host stem to its target
  std::set<std::string> targets;             // the file's own
  for (const Source& s : sources) {
    if (s.folder == "host") owner.emplace(Stem(s.path), s.target);
    if (Stem(s.path) == Stem(file)) targets.insert(s.target);
  }
  const auto lets = [&](const std::string& row, const std::string& target) {
    const auto it = host_links.find(row);
    return it != host_links.end() && it->second.count(target);
  };
  std::vector<std::string> wrong;
  for (const Arrow& a : ArrowsOf(file, text)) {
    if (a.to != "host") continue;
    const auto it = owner.find(Stem(a.included));
    if (it == owner.end()) continue;
    bool allowed = lets(FolderOf(file), it->second);
    for (const std::string& t : targets) allowed = allowed || lets(t, it->second);
    if (!allowed) {
      wrong.push_back(a.file + ":" + std::to_string(a.line) + ": includes " + a.included + " of " +
                      it->second + ", which \"" + std::string(kHostLinksHeading) + "\" of " +
                      std::string(kPage) + " does not let it link");
    }
  }
  return wrong;
}

TEST(HostLinkRule, AnIncludeIsHeldToTheLinksOfItsHeadersTarget) {
  const Layers host_links = {{"files", {"lapscope_host_interfaces"}},
                             {"app", {"lapscope_host_interfaces"}},
                             {"lapscope", {"lapscope_host_files"}}};
  const std::vector<Source> sources = {
      {"host", "lapscope_host_interfaces", "host/host_files.h"},
      {"host", "lapscope_host_files", "host/posix/posix_files.cc"},
      {"files", "lapscope_files", "files/drive.cc"},
      {"app", "lapscope_app", "app/screens.cc"},
      {"app", "lapscope", "app/main.cc"},
  };
  const std::string text = "#include \"host/host_files.h\"\n#include \"host/posix/posix_files.h\"\n";
  const std::string tail = ", which \"## Links into host\" of docs/ARCHITECTURE.md does not let it link";
  EXPECT_EQ(WrongHostIncludes(host_links, sources, "files/drive.h", text),
            std::vector<std::string>{
                "files/drive.h:2: includes host/posix/posix_files.h of lapscope_host_files" + tail});
  EXPECT_EQ(WrongHostIncludes(host_links, sources, "app/screens.cc", text),
            std::vector<std::string>{
                "app/screens.cc:2: includes host/posix/posix_files.h of lapscope_host_files" + tail});
  EXPECT_TRUE(WrongHostIncludes(host_links, sources, "app/main.cc", text).empty());
}

TEST(Layers, AboveTheHostOnlyTheTargetsNamedIncludeItsImplementations) {
  const Layers layers = PageLayers();
  const Layers host_links = PageLayers(kHostLinksHeading);
  const std::vector<Source> sources = TargetSources();
  ASSERT_FALSE(sources.empty()) << "no sources read from " << LAPSCOPE_TARGET_SOURCES;
  std::vector<std::string> wrong;
  for (const std::string& file : ProductFiles(layers)) {
    if (FolderOf(file) == "host") continue;
    const std::vector<std::string> w =
        WrongHostIncludes(host_links, sources, file, Slurp(fs::path(LAPSCOPE_SOURCE_DIR) / file));
    wrong.insert(wrong.end(), w.begin(), w.end());
  }
  EXPECT_TRUE(wrong.empty()) << Joined(wrong);
}

}  // namespace
}  // namespace lapscope
