// The first of many spellings of a name that is an entry, asked by several
// threads at once.

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "host/posix/posix_files.h"

namespace lapscope {

std::size_t PosixFiles::FirstEntryAt(int dir, std::size_t from, std::size_t to, const NameOf& name,
                                     HostStat& st, HostStatus& status) {
  // The 2,048 spellings of an eight-letter name before its all-lower-case
  // one cost a one-shot check in a big folder 4 ms asked in order, twice
  // the rest of the check; asked by eight threads at once, a third of that.
  // The first 32, where most answers are (the program's own names are in
  // upper case, spelling 0; a name of five letters has 32 spellings), are
  // asked in order first; fewer names than a thread's share of 128 are not
  // worth a thread.
  constexpr std::size_t kMaxThreads = 8;
  constexpr std::size_t kNamesAThread = 128;
  constexpr std::size_t kInOrder = 32;
  const std::size_t alone = std::min(to, from + kInOrder);
  if (const std::size_t at = HostFiles::FirstEntryAt(dir, from, alone, name, st, status);
      at < alone || alone == to)
    return at;
  from = alone;
  const std::size_t count = to - from;
  const std::size_t threads =
      std::min({kMaxThreads, std::size_t{std::thread::hardware_concurrency()}, count / kNamesAThread});
  if (threads < 2) return HostFiles::FirstEntryAt(dir, from, to, name, st, status);

  // Each thread asks its share in order and stops at its first answer, or
  // where another has an earlier one: the earliest of the shares' answers
  // is the first in order.
  struct Answer {
    std::size_t at;
    HostStat st;
    HostStatus status;
  };
  std::vector<Answer> answers(threads, Answer{to, {}, {}});
  std::atomic<std::size_t> first{to};
  auto ask = [&](std::size_t share) {
    const std::size_t end = from + count * (share + 1) / threads;
    for (std::size_t i = from + count * share / threads; i < end && i < first.load(std::memory_order_relaxed);
         ++i) {
      HostStat found;
      HostStatus r = EntryAt(dir, name(i), found);
      if (r == HostFailure::Missing) continue;
      answers[share] = {i, found, r};
      std::size_t seen = first.load();
      while (i < seen && !first.compare_exchange_weak(seen, i)) {
      }
      return;
    }
  };
  // The helpers take no signal: the program's handlers run on this thread,
  // which waits for them only as long as their stats take.
  std::vector<std::thread> helpers;
  helpers.reserve(threads - 1);
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  try {
    for (std::size_t share = 1; share < threads; ++share) helpers.emplace_back(ask, share);
  } catch (const std::system_error&) {
    // No thread to be had: this one asks what is left.
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ask(0);
  for (std::thread& t : helpers) t.join();
  for (std::size_t share = helpers.size() + 1; share < threads; ++share) ask(share);
  for (const Answer& a : answers) {
    if (a.at < to && a.at == first.load()) {
      st = a.st;
      status = a.status;
      return a.at;
    }
  }
  status = {HostFailure::Missing, "fstatat"};
  return to;
}

}  // namespace lapscope
