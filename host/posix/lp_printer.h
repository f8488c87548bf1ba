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
// A write to a pipe whose lp has gone raises SIGPIPE, which the program
// ignores: the printer takes that as given.

#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "host/host_clock.h"
#include "host/printer.h"

namespace lapscope {

class LpPrinter final : public Printer {
 public:
  static constexpr Millis kReadyTimeout = 2000;
  // How long the end of a job waits for lp to take the backlog.
  static constexpr Millis kEndTimeout = 1000;
  static constexpr std::size_t kBacklogLimit = 64 * 1024;

  explicit LpPrinter(HostClock& clock) : clock_(clock) {}
  // Ends a job still open; lp goes on to print it after the program ends.
  ~LpPrinter() override;
  LpPrinter(const LpPrinter&) = delete;
  LpPrinter& operator=(const LpPrinter&) = delete;

  PrinterState BeginJob() override;
  PrinterState Write(std::string_view bytes) override;
  void Push() override;
  void EndJob() override;

 private:
  // Writes what the pipe takes now; false when lp has gone.
  bool Drain();
  // Waits until lp took the job's first bytes; false when it did not.
  bool AwaitFirstBytes();
  // The job given up: its lp is told to stop when it never began.
  void Abandon(bool stop_lp);
  // Reaps the lp runs of ended jobs that have exited.
  void Reap();

  HostClock& clock_;
  bool job_ = false;         // a job is begun
  pid_t lp_ = -1;            // its lp, until reaped
  int pipe_ = -1;            // the writing end, non-blocking
  bool taken_ = false;       // lp took the job's first bytes
  bool failed_ = false;      // found by Push, told by the next Write
  std::size_t in_pipe_ = 0;  // bytes written into the pipe
  std::string backlog_;
  std::vector<pid_t> ended_;
};

}  // namespace lapscope
