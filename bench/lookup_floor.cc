// The floor of a one-shot check of a name with many spellings in a big
// folder: the two ways to find the owner of its DOS name, each made alone,
// without any of the program's own work (the program reads the folder for a
// name of more than 64 spellings).
//
//   lookup_floor stats DIR NAME   a stat of every spelling of NAME that
//                                 sorts before it in byte order, then of
//                                 NAME itself (all upper case comes first)
//   lookup_floor read DIR NAME    one read of the folder, every entry
//                                 compared with NAME but for the case of a to z
//   lookup_floor none DIR NAME    the folder opened only: what the two above
//                                 cost more is the way's own cost

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperOf(const std::string& s) {
  std::string u = s;
  for (char& c : u) c = Upper(c);
  return u;
}

// Spellings of NAME in byte order: the leftmost letter is the most
// significant bit, upper case (0) before lower case (1).
struct Spellings {
  explicit Spellings(const std::string& name) : upper(UpperOf(name)) {
    for (std::size_t k = 0; k < name.size(); ++k) {
      if (IsLetter(name[k])) letters.push_back(k);
    }
    for (std::size_t k : letters) own = (own << 1) | (name[k] >= 'a' ? 1U : 0U);
  }
  std::string At(std::size_t i) const {
    std::string s = upper;
    for (std::size_t b = 0; b < letters.size(); ++b) {
      if ((i >> (letters.size() - 1 - b)) & 1U) s[letters[b]] = static_cast<char>(s[letters[b]] - 'A' + 'a');
    }
    return s;
  }
  std::string upper;
  std::vector<std::size_t> letters;
  std::size_t own = 0;  // the index of NAME itself
};

int StatRange(int dir, const Spellings& spellings, std::size_t from, std::size_t to) {
  int found = 0;
  for (std::size_t i = from; i < to; ++i) {
    struct stat st;
    if (fstatat(dir, spellings.At(i).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) ++found;
  }
  return found;
}

int Stats(int dir, const std::string& name) {
  const Spellings spellings(name);
  return StatRange(dir, spellings, 0, spellings.own + 1);
}

int Read(int dir, const std::string& name) {
  DIR* d = fdopendir(dup(dir));
  if (d == nullptr) return 0;
  const std::string upper = UpperOf(name);
  int found = 0;
  while (struct dirent* e = readdir(d)) {
    if (std::strlen(e->d_name) == upper.size() && UpperOf(e->d_name) == upper) ++found;
  }
  closedir(d);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: lookup_floor stats|read|none DIR NAME\n");
    return 2;
  }
  const std::string way = argv[1];
  const int dir = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    std::perror(argv[2]);
    return 1;
  }
  int found = 1;
  if (way == "stats") found = Stats(dir, argv[3]);
  if (way == "read") found = Read(dir, argv[3]);
  close(dir);
  return found > 0 ? 0 : 1;
}
