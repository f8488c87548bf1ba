#pragma once
// The standard printer device, as the console's printer copy uses it: one
// job at a time, fed bytes that the copy has laid out already (CR LF line
// ends). No call waits for the printer to print: what it has not taken yet
// waits in the program, within a bound.

#include <string_view>

namespace lapscope {

enum class PrinterState {
  Ready,
  NotReady,  // no job could be begun, or its first bytes were never taken
  Fault,     // the job failed once it had begun, or fell too far behind
};

class Printer {
 public:
  virtual ~Printer() = default;

  // Begins a job. NotReady when the printer cannot take one.
  virtual PrinterState BeginJob() = 0;
  // Bytes for the job begun. Anything but Ready ends the job: the next
  // bytes need a new one.
  virtual PrinterState Write(std::string_view bytes) = 0;
  // Hands on what waits in the program, as far as the printer takes it
  // without a wait (before the program itself waits for a key). A failure
  // found so is told by the next Write.
  virtual void Push() = 0;
  // Ends the job begun, if any: the printer prints what it was given.
  virtual void EndJob() = 0;
  // The end of the run: ends the job begun, if any, and ends whatever the
  // printer still runs for the jobs that ended: nothing of it outlives the
  // run. May wait, within a bound.
  virtual void Finish() = 0;
  // The jobs lost after they were ended, when no write was left to tell it
  // (all of them once Finish() has returned).
  virtual int lost_jobs() const = 0;
};

}  // namespace lapscope
