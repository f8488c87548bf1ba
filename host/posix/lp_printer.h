#pragma once
// The host's default print queue as the standard printer: each job is one
// run of lp (its destination from LPDEST or PRINTER, else the system's
// default), fed through a pipe that never blocks the program.
//
// A job is ready once lp has taken its first bytes. An lp that cannot be
// started, or that ends (no destination, no print service) or takes nothing
// within kReadyTimeout before it took them, is a printer that is not ready.
// Once it has taken them, an lp that fails, and a backlog past
// kBacklogLimit (an lp that stopped taking), are a fault.
//
// A Break pending (signals given) ends the wait for the first bytes at
// once: the job stays begun, not yet taken, so that the Break is acted on at
// the next check and not taken for a printer that is not ready.
//
// No lp outlives the run: at Finish() each lp is given kEndTimeout to end
// after its job did, an lp that was told to stop kStopGrace after SIGTERM;
// one still running then gets SIGKILL with its process group, and each is
// reaped. A job that lp lost once it was ended (it failed, was killed, or
// did not take it all), when no Write was left to tell, is counted for the
// run's end to tell.
//
// A write to a pipe whose lp has gone raises SIGPIPE, which the program
// ignores: the printer takes that as given.

#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "host/host_clock.h"
#include "host/printer.h"
#include "host/signal_flags.h"

namespace lapscope {

class LpPrinter final : public Printer {
 public:
  static constexpr Millis kReadyTimeout = 2000;
  // How long the end of a job waits for lp to take the backlog, and the end
  // of the run for lp to end after its job did.
  static constexpr Millis kEndTimeout = 1000;
  // How long an lp told to stop (SIGTERM) has before SIGKILL.
  static constexpr Millis kStopGrace = 250;
  static constexpr std::size_t kBacklogLimit = 64 * 1024;

  explicit LpPrinter(HostClock& clock, const SignalFlags* signals = nullptr)
      : clock_(clock), signals_(signals) {}
  // Finishes, if that was not done.
  ~LpPrinter() override;
  LpPrinter(const LpPrinter&) = delete;
  LpPrinter& operator=(const LpPrinter&) = delete;

  PrinterState BeginJob() override;
  PrinterState Write(std::string_view bytes) override;
  void Push() override;
  void EndJob() override;
  void Finish() override;

  int lost_jobs() const override { return lost_jobs_; }

 private:
  enum class FirstBytes { Taken, NotTaken, BreakPending };

  // An lp whose job has ended, until reaped.
  struct EndedLp {
    pid_t pid;
    bool counts;      // a failure of it is a lost job, for the run's end to tell
    bool stopping;    // SIGTERM sent
    Millis deadline;  // of the next step at Finish(); for one stopping, of its grace
  };

  // Writes what the pipe takes now; false when lp has gone.
  bool Drain();
  // Waits until lp took the job's first bytes.
  FirstBytes AwaitFirstBytes();
  // The job given up: its lp is told to stop when it never began. counts:
  // a failure of lp from here on is a lost job.
  void Abandon(bool stop_lp, bool counts);
  // Reaps the lp runs of ended jobs that have exited.
  void Reap();
  bool BreakPending() const;

  HostClock& clock_;
  const SignalFlags* signals_;
  bool job_ = false;         // a job is begun
  pid_t lp_ = -1;            // its lp, until reaped
  int pipe_ = -1;            // the writing end, non-blocking
  bool taken_ = false;       // lp took the job's first bytes
  bool failed_ = false;      // found by Push, told by the next Write
  std::size_t in_pipe_ = 0;  // bytes written into the pipe
  std::string backlog_;
  std::vector<EndedLp> ended_;
  int lost_jobs_ = 0;
};

}  // namespace lapscope
