// The manual page's EXAMPLES, run as a reader would copy them: every
// command line (a .B line inside an indented block) with its roff escapes
// undone, each block in a folder of its own that holds the tracks it names,
// with lapscope on the PATH. A block's records in RESULTS.TXT must be those
// of exactly the tracks it names: a recipe that checks a wrong name or
// skips one fails here.
#include <fnmatch.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_fixture.h"

namespace lapscope_e2e {
namespace {

std::filesystem::path ManualPage() { return LAPSCOPE_MANUAL_PAGE; }
std::filesystem::path Readme() { return LAPSCOPE_README; }

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Example {
  int first_line = 0;                 // in the manual page, for messages
  std::vector<std::string> commands;  // as written in the source
};

// The .B lines of each .RS ... .RE block of the EXAMPLES section; the other
// lines of a block (a transcript of what is typed) are not commands.
std::vector<Example> ExamplesOf(const std::string& page) {
  std::vector<Example> examples;
  std::istringstream in(page);
  std::string line;
  bool in_section = false;
  bool in_block = false;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.rfind(".SH", 0) == 0) {
      in_section = line == ".SH EXAMPLES";
      continue;
    }
    if (!in_section) continue;
    if (line == ".RS") {
      in_block = true;
      examples.push_back({number, {}});
    } else if (line == ".RE") {
      in_block = false;
      if (examples.back().commands.empty()) examples.pop_back();
    } else if (in_block && line.rfind(".B ", 0) == 0) {
      examples.back().commands.push_back(line.substr(3));
    }
  }
  return examples;
}

struct Escape {
  std::string_view roff;
  std::string_view text;
};

// The escapes a command line may use, as the page shows them. A bare '-'
// shows as a hyphen, which no shell takes for a minus, and a '"' would be
// read by the macro as the start of a quoted argument: both must be escaped.
const Escape kEscapes[] = {
    {"\\e", "\\"},  {"\\(aq", "'"}, {"\\(dq", "\""}, {"\\-", "-"},   {"\\&", ""},
    {"\\(ga", "`"}, {"\\(ti", "~"}, {"\\(ha", "^"},  {"\\\\", "\\"},
};

// The command as the reader sees it; a problem (an escape not in the
// table, a bare '-', a '"', two spaces, which the macro would make one)
// goes into *problem.
std::string Unescaped(const std::string& roff, std::string* problem) {
  std::string text;
  for (size_t at = 0; at < roff.size();) {
    if (roff[at] == '-' || roff[at] == '"') {
      *problem = "unescaped '" + std::string(1, roff[at]) + "' at column " + std::to_string(at + 1);
      return text;
    }
    if (roff.compare(at, 2, "  ") == 0) {
      *problem = "two spaces at column " + std::to_string(at + 1);
      return text;
    }
    if (roff[at] != '\\') {
      text += roff[at++];
      continue;
    }
    const Escape* escape = std::find_if(std::begin(kEscapes), std::end(kEscapes), [&](const Escape& e) {
      return roff.compare(at, e.roff.size(), e.roff) == 0;
    });
    if (escape == std::end(kEscapes)) {
      *problem = "unknown escape " + roff.substr(at, 4) + " at column " + std::to_string(at + 1);
      return text;
    }
    text += escape->text;
    at += escape->roff.size();
  }
  return text;
}

// Names of track files written out in a command, quoted or not; a
// backslash escape of printf or sed (\r, \n) ends the name before it.
std::set<std::string> NamedTracks(const std::string& script) {
  static const std::regex kTrack("[A-Za-z0-9_~]+\\.(trk|TRK)");
  const std::string words = std::regex_replace(script, std::regex("\\\\[a-z]"), " ");
  std::set<std::string> names;
  for (std::sregex_iterator it(words.begin(), words.end(), kTrack), end; it != end; ++it) {
    names.insert(it->str());
  }
  return names;
}

// The shell patterns of a command that the shell expands: words with * ? or
// [ outside quotes. A quoted pattern goes to lapscope as it is.
std::vector<std::string> ShellPatterns(const std::string& script) {
  std::vector<std::string> patterns;
  std::string word;
  bool pattern = false;
  char quote = 0;
  auto end_word = [&] {
    if (pattern) patterns.push_back(word);
    word.clear();
    pattern = false;
  };
  for (char c : script) {
    if (quote != 0) {
      if (c == quote) quote = 0;
      word += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      word += c;
    } else if (std::string_view(" \t\n;|&<>(){}").find(c) != std::string_view::npos) {
      end_word();
    } else {
      if (c == '*' || c == '?' || c == '[') pattern = true;
      word += c;
    }
  }
  end_word();
  return patterns;
}

struct FolderTrack {
  const char* name;
  bool short_name;                 // a valid short name, found as typed
  const char* dos;                 // its DOS name in the C locale
  const char* dos_utf8 = nullptr;  // under UTF-8, where it differs
};

// Besides the samples and the tracks a command names: a lower-case host
// name, a pair that differ only in case (both typed names check Monza.TRK),
// and names that are no valid short names, reached only by their aliases.
const FolderTrack kExtraTracks[] = {
    {"lower.trk", true, "LOWER.TRK"},
    {"Monza.TRK", true, "MONZA.TRK"},
    {"monza.trk", true, "MONZA~1.TRK"},
    {"mylongtrack.trk", false, "MYLONG~1.TRK"},
    {"my track.trk", false, "MYTRAC~1.TRK"},
    {"a,b.trk", false, "A_B~1.TRK"},
    {"\xc3\xa9 long.trk", false, "\xc3\xa9LONG~1.TRK", "\x82LONG~1.TRK"},
};

// The locales a block runs in: none set (C), and UTF-8, where host names
// are read into code page 437.
struct Locale {
  const char* name;  // "": none
  bool utf8;
};
const Locale kLocales[] = {{"", false}, {"C.UTF-8", true}};

// The pattern of a listing whose cells a command hands on to lapscope
// through a pipe, such as lapscope '*.TRK' ... | lapscope: every track
// whose DOS name matches is checked by that name. Empty when there is none.
std::string ListedPattern(const std::string& script) {
  static const std::regex kListing("lapscope '([^']*[*?][^']*)'");
  std::smatch match;
  if (!std::regex_search(script, match, kListing)) return "";
  if (script.find("| lapscope") == std::string::npos) return "";
  return match[1].str();
}

std::string Upper(std::string text) {
  for (char& c : text) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return text;
}

std::multiset<std::string> RecordedTracks(const std::string& log) {
  std::multiset<std::string> tracks;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("Track: ", 0) == 0) tracks.insert(Upper(line.substr(7)));
  }
  return tracks;
}

class ManualExamplesTest : public LapscopeE2eTest {
 protected:
  // Runs the block's commands in a folder of its own that holds the
  // samples, the extra tracks and the tracks the commands name, and checks
  // the records they leave.
  void RunExample(const std::string& script, const std::filesystem::path& folder, const Locale& locale) {
    // A folder name that is a valid short name, as every name of the path.
    std::filesystem::create_directory(folder);
    std::vector<FolderTrack> tracks;
    for (const auto& name : kSampleTracks) tracks.push_back({name.c_str(), true, name.c_str()});
    tracks.insert(tracks.end(), std::begin(kExtraTracks), std::end(kExtraTracks));
    for (const auto& track : tracks) std::filesystem::copy_file(work_dir() / "V105.TRK", folder / track.name);
    const std::set<std::string> named = NamedTracks(script);
    for (const auto& name : named) {
      if (!std::filesystem::exists(folder / name))
        std::filesystem::copy_file(work_dir() / "V105.TRK", folder / name);
    }

    std::multiset<std::string> expected;
    for (const auto& name : named) expected.insert(Upper(name));
    for (const auto& pattern : ShellPatterns(script)) {
      for (const auto& track : tracks) {
        if (track.short_name && ::fnmatch(pattern.c_str(), track.name, 0) == 0 && named.count(track.name) == 0) {
          expected.insert(Upper(track.name));
        }
      }
    }
    if (const std::string listed = ListedPattern(script); !listed.empty()) {
      for (const auto& track : tracks) {
        const char* dos = locale.utf8 && track.dos_utf8 != nullptr ? track.dos_utf8 : track.dos;
        if (::fnmatch(listed.c_str(), dos, 0) == 0) expected.insert(dos);
      }
    }

    RunOptions options;
    options.working_dir = folder;
    options.set_env = {{"PATH", bin_dir().string() + ":/usr/local/bin:/usr/bin:/bin"}};
    if (*locale.name != '\0') options.set_env.emplace_back("LC_ALL", locale.name);
    RunResult run = RunRedirected({"/bin/sh", "-c", script}, options);
    EXPECT_EQ(run.Describe(), "exit 0") << run.stderr_bytes;
    // Each name a recipe types gets a check of its own: a name that the
    // prompt's field rules split, such as one with a comma, would be
    // answered by "Redo from start" instead. The transcript is the run's
    // output or the file a recipe sends it to.
    std::string transcript = run.stdout_bytes;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      const bool track =
          named.count(name) != 0 ||
          std::any_of(tracks.begin(), tracks.end(), [&](const FolderTrack& t) { return name == t.name; });
      if (!track && name != "RESULTS.TXT") transcript += ReadAll(entry.path());
    }
    EXPECT_EQ(transcript.find("Redo from start"), std::string::npos) << transcript;

    // A recipe that checks in a folder of its own (mktemp) leaves no record
    // here; it prints "name: version" for each track it names, whatever
    // its host name (each a copy of V105.TRK).
    if (script.find("mktemp") != std::string::npos) {
      std::multiset<std::string> printed, wanted;
      std::istringstream lines(run.stdout_bytes);
      for (std::string line; std::getline(lines, line);) printed.insert(line);
      for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        for (const auto& pattern : ShellPatterns(script)) {
          if (::fnmatch(pattern.c_str(), name.c_str(), 0) == 0) wanted.insert(name + ": 1.05");
        }
      }
      EXPECT_FALSE(wanted.empty());
      EXPECT_EQ(printed, wanted) << run.stdout_bytes;
      expected.clear();
    }

    std::ifstream log_file(folder / "RESULTS.TXT", std::ios::binary);
    const std::string log{std::istreambuf_iterator<char>(log_file), std::istreambuf_iterator<char>()};
    EXPECT_EQ(RecordedTracks(log), expected) << "RESULTS.TXT:\n" << log;
  }
};

TEST_F(ManualExamplesTest, EveryCommandLineChecksTheTracksItNames) {
  std::ifstream in(ManualPage(), std::ios::binary);
  ASSERT_TRUE(in) << ManualPage();
  const std::string page{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::vector<Example> examples = ExamplesOf(page);
  ASSERT_FALSE(examples.empty()) << "no command line in the EXAMPLES section";

  int index = 0;
  for (const auto& example : examples) {
    std::string script;
    for (const auto& roff : example.commands) {
      std::string problem;
      std::string command = Unescaped(roff, &problem);
      EXPECT_EQ(problem, "") << "lapscope.1 line " << example.first_line << ": " << roff;
      script += command + "\n";
    }
    for (const Locale& locale : kLocales) {
      SCOPED_TRACE("lapscope.1 line " + std::to_string(example.first_line) + ", locale '" + locale.name +
                   "':\n" + script);
      RunExample(script, work_dir() / ("EX" + std::to_string(++index)), locale);
    }
  }
}

// The README's usage examples are the manual page's, line for line, so the
// run above proves them too.
TEST_F(ManualExamplesTest, TheReadmesFolderRecipesAreTheManualPagesAsWritten) {
  const std::string page = ReadAll(ManualPage());
  const std::string readme = ReadAll(Readme());
  ASSERT_FALSE(page.empty()) << ManualPage();
  ASSERT_FALSE(readme.empty()) << Readme();
  std::set<std::string> examples;
  for (const auto& example : ExamplesOf(page)) {
    for (const auto& roff : example.commands) {
      std::string problem;
      examples.insert(Unescaped(roff, &problem));
    }
  }

  std::vector<std::string> recipes;  // the indented lines of the section
  std::istringstream in(readme);
  std::string line;
  bool in_section = false;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) in_section = line == "## Usage";
    if (in_section && line.rfind("    ", 0) == 0) recipes.push_back(line.substr(4));
  }
  ASSERT_GE(recipes.size(), 2u) << "README.md: no recipes under \"## Usage\"";
  for (const auto& recipe : recipes) {
    EXPECT_EQ(examples.count(recipe), 1u)
        << "README.md recipe not among the manual page's EXAMPLES: " << recipe;
  }
}

}  // namespace
}  // namespace lapscope_e2e
