/*
 * Checks how a raised error is routed, worded and located. The routing tests drive an ErrorState
 * through TakeError and look at both the returned route and the fields left behind. The others
 * compare exact texts and report bytes, and check that a location depends on the place of the
 * raise.
 */
#include "errors/error_state.h"

#include <gtest/gtest.h>

#include "errors/fatal_report.h"

namespace lapscope {
namespace {

struct RouteCase {
  std::uint16_t number;
  bool registered;
  bool active;
  ErrorRoute route;
};

TEST(ErrorState, WhereARaisedErrorGoes) {
  // The numbers 1 and 255 are the ends of the ordinary range, with 0 and 256 just outside it.
  const RouteCase cases[] = {
      {53, true, false, ErrorRoute::Handler},      {1, true, false, ErrorRoute::Handler},
      {255, true, false, ErrorRoute::Handler},     {53, false, false, ErrorRoute::FatalReport},
      {53, true, true, ErrorRoute::FatalReport},   {61, false, true, ErrorRoute::FatalReport},
      {256, true, false, ErrorRoute::FatalReport}, {257, true, false, ErrorRoute::FatalReport},
      {0, true, false, ErrorRoute::FatalReport},
  };
  for (const auto& c : cases) {
    ErrorState state;
    state.handler_registered = c.registered;
    state.handler_active = c.active;
    const RunTimeError error(c.number, FailureLocation{0x1234, 0x0042});
    EXPECT_EQ(TakeError(state, error, 20), c.route)
        << "number " << c.number << " registered " << c.registered << " active " << c.active;
    EXPECT_EQ(state.number, c.number);
    EXPECT_EQ(state.line_label, 20);
    EXPECT_EQ(state.location, (FailureLocation{0x1234, 0x0042}));
    // Holds whatever the flag was before: the rows that start with it set end with it cleared,
    // because they go to the fatal report.
    EXPECT_EQ(state.handler_active, c.route == ErrorRoute::Handler);
  }
}

TEST(ErrorState, RegisteringChangesNothingElseAndClearingClearsAll) {
  ErrorState state;
  state.number = 61;
  state.handler_active = true;
  SetErrorHandler(state);
  EXPECT_TRUE(state.handler_registered);
  EXPECT_TRUE(state.handler_active);
  EXPECT_EQ(state.number, 61);
  ClearErrorState(state);
  EXPECT_EQ(state.number, 0);
  EXPECT_FALSE(state.handler_active);
  EXPECT_FALSE(state.handler_registered);
  EXPECT_EQ(state.line_label, 0);
}

TEST(ErrorState, ASecondErrorWhileHandlingIsFatal) {
  ErrorState state;
  SetErrorHandler(state);
  EXPECT_EQ(TakeError(state, RunTimeError(53, {}), 10), ErrorRoute::Handler);
  // The handler is still registered here; the flag set by the first error alone turns this one
  // away.
  EXPECT_EQ(TakeError(state, RunTimeError(75, {}), 70), ErrorRoute::FatalReport);
  EXPECT_EQ(state.line_label, 70);
}

struct TextCase {
  std::uint16_t number;
  const char* text;
};

TEST(ErrorCodes, Texts) {
  // The number 255 is ordinary and may reach a handler, yet has no text, so having a text and
  // being ordinary are separate matters.
  const TextCase cases[] = {
      {7, "Out of memory"},           {14, "Out of string space"},   {52, "Bad file name or number"},
      {53, "File not found"},         {57, "Device I/O error"},      {61, "Disk full"},
      {62, "Input past end of file"}, {72, "Disk-media error"},      {73, "Advanced feature unavailable"},
      {75, "Path/File access error"}, {76, "Path not found"},        {255, "Unprintable error"},
      {1, "Unprintable error"},       {99, "Unprintable error"},     {256, "Out of stack space"},
      {257, "String space corrupt"},  {0xFFFF, "Unprintable error"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorText(c.number), c.text) << c.number;
}

TEST(FatalReport, BytesInOrder) {
  // The label is printed in decimal, the address as zero-padded upper-case hex.
  EXPECT_EQ(FatalReport(61, 90, {0x0A3F, 0x0012}),
            "\r\nDisk full in line 90 of module LAPSCOPE at address 0A3F:0012\r\n");
  EXPECT_EQ(FatalReport(200, 70, {0xFFFF, 0x0000}),
            "\r\nUnprintable error in line 70 of module LAPSCOPE at address FFFF:0000\r\n");
}

TEST(FailureLocation, IsStableAndNamesTheLine) {
  const RaisePlace here = RaisePlace::Here();
  const FailureLocation a = LocationOf(here);
  const FailureLocation b = LocationOf(here);
  EXPECT_EQ(a, b);
  // The offset is the line cut to 16 bits, so this equality needs a line below 65536.
  EXPECT_EQ(a.offset, here.line);
  try {
    // The default argument takes its file and line from this call, not from the header that
    // declares it.
    RaiseError(ErrorCode::DiskFull);
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number(), 61);
    // The offset is left out because this raise stands on another line than `here`.
    EXPECT_EQ(error.location().segment, a.segment);  // the same source file
  }
}

}  // namespace
}  // namespace lapscope
