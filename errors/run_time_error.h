#pragma once
// The one way a failure travels: RaiseError throws a RunTimeError, which
// abandons the failing step and everything in progress. The main flow's
// section loop is the one place that catches it and hands it to the error
// state, which decides between the handler and the fatal report.

#include <cstdint>
#include <exception>

#include "errors/error_codes.h"

namespace lapscope {

// The place of a failing operation in the program: a stable identifier of
// the source file that raised it and the line of the raise.
struct FailureLocation {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  friend bool operator==(const FailureLocation&, const FailureLocation&) = default;
};

// Where a raise stands in the source: filled in by default arguments at the
// call, as std::source_location would be (which not every standard library
// that the program is built with has yet).
struct RaisePlace {
  const char* file;
  unsigned line;
  static constexpr RaisePlace Here(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
    return {file, line};
  }
};

FailureLocation LocationOf(const RaisePlace& where);

class RunTimeError : public std::exception {
 public:
  // host_call: the host's system call whose failure this is ("openat"), a
  // string literal; empty when the failure is the program's own finding.
  // host_code: the host's own number of that failure, for its words; 0
  // where there is none.
  RunTimeError(std::uint16_t number, FailureLocation location, const char* host_call = "", int host_code = 0)
      : number_(number), location_(location), host_call_(host_call), host_code_(host_code) {}
  std::uint16_t number() const { return number_; }
  FailureLocation location() const { return location_; }
  const char* host_call() const { return host_call_; }
  int host_code() const { return host_code_; }
  const char* what() const noexcept override;

 private:
  std::uint16_t number_;
  FailureLocation location_;
  const char* host_call_;
  int host_code_;
};

[[noreturn]] void RaiseError(ErrorCode code, const RaisePlace& where = RaisePlace::Here());
[[noreturn]] void RaiseError(std::uint16_t number, const RaisePlace& where = RaisePlace::Here());

// Not an error: the program is to end now. Thrown by the Break check (and by
// Ctrl+C in the line editor) as a Break, and by the console when a Stream
// input ends at a key wait (an orderly end). Caught by the section loop,
// which runs the closing steps of the end of the program.
struct ProgramEnd {
  enum class Kind {
    Orderly,  // the end of the program from its first step
    Break,    // "*Break*", then the closing steps with the Break number kept
  };
  Kind kind;
};

}  // namespace lapscope
