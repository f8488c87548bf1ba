// The system calls of one check in a stream run, made alone, without any of
// the program's own work: the floor below which a check cannot go while each
// of them stays. For every name of the list (one a line), in the working
// directory, as a check in a folder whose walk stands makes them:
//
//   the listing     an fstat of each folder on the way and of the working
//                   directory, a stat of the name, the free bytes (fstatfs)
//   the track open  an fstat of the working directory, the open, its fstat,
//                   the clearing of O_NONBLOCK, the fcntl and flock probes,
//                   the read of the first byte
//   the log open    the same for RESULTS.TXT, with the read of its tail
//   the write-out   the log's own lock (OFD and flock), its size and tail
//                   under the lock, the write of the record, the closes
//
//   check_calls_alone LIST

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr short kRead = F_RDLCK;
constexpr short kWrite = F_WRLCK;

void Fail(const char* what) {
  std::perror(what);
  std::exit(1);
}

void Probe(int fd, short type) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) Fail("F_OFD_GETLK");
  if (flock(fd, (type == kRead ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) Fail("flock");
  if (flock(fd, LOCK_UN) != 0) Fail("flock");
}

int OpenProbed(int dir, const char* name, int access, short lock, struct stat& st) {
  if (fstat(dir, &st) != 0) Fail("fstat");
  const int fd = openat(dir, name, access | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) Fail(name);
  if (fstat(fd, &st) != 0) Fail("fstat");
  if (fcntl(fd, F_SETFL, access) != 0) Fail("F_SETFL");
  Probe(fd, lock);
  return fd;
}

// The folders from the root down to the working directory's parent.
std::vector<int> Ancestors() {
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) Fail("getcwd");
  const std::string path = cwd;
  std::vector<int> fds;
  for (std::size_t end = 0; end != std::string::npos; end = path.find('/', end + 1)) {
    const std::string up = end == 0 ? std::string("/") : path.substr(0, end);
    const int fd = open(up.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) Fail(up.c_str());
    fds.push_back(fd);
  }
  return fds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: check_calls_alone LIST\n");
    return 2;
  }
  std::vector<std::string> names;
  std::ifstream list(argv[1]);
  for (std::string name; std::getline(list, name);) names.push_back(name);
  const std::vector<int> ancestors = Ancestors();
  const int here = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (here < 0) Fail(".");
  const int made = openat(here, "RESULTS.TXT", O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (made < 0) Fail("RESULTS.TXT");
  close(made);

  char tail[128];
  struct stat st;
  for (const std::string& name : names) {
    for (int fd : ancestors) fstat(fd, &st);
    fstat(here, &st);
    fstatat(here, name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
    struct statfs fs;
    fstatfs(here, &fs);

    const int track = OpenProbed(here, name.c_str(), O_RDONLY, kRead, st);
    char byte;
    if (pread(track, &byte, 1, 0) < 0) Fail("pread");

    const int log = OpenProbed(here, "RESULTS.TXT", O_RDWR, kWrite, st);
    const off_t size = st.st_size;
    if (pread(log, tail, sizeof tail, size > 128 ? size - 128 : 0) < 0) Fail("pread");
    close(track);

    struct flock lock = {};
    lock.l_type = kWrite;
    lock.l_whence = SEEK_SET;
    if (fcntl(log, F_OFD_SETLK, &lock) != 0) Fail("F_OFD_SETLK");
    if (flock(log, LOCK_EX | LOCK_NB) != 0) Fail("flock");
    if (fstat(log, &st) != 0) Fail("fstat");
    if (pread(log, tail, sizeof tail, st.st_size > 128 ? st.st_size - 128 : 0) < 0) Fail("pread");
    const std::string record = "Track: " + name + "\r\nVersion: 1.05\r\n\r\n";
    if (pwrite(log, record.data(), record.size(), st.st_size) != static_cast<ssize_t>(record.size()))
      Fail("pwrite");
    close(log);
  }
  return 0;
}
