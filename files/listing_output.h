#pragma once
// Where the directory listing prints: text by the fit rule of the screen it
// lands on. main() hands in the console through an adapter; tests replace it
// by a recording fake.

#include <string_view>

namespace lapscope {

class ListingOutput {
 public:
  virtual ~ListingOutput() = default;
  // Writes the text by the fit rule; the cursor stays right after it.
  virtual void PrintText(std::string_view text) = 0;
  // As PrintText, then a line end.
  virtual void PrintLine(std::string_view text) = 0;
  // The current column, from 1: the cursor column on the Screen route,
  // StreamColumn on the Stream route.
  virtual int Column() const = 0;
  // The screen width W: 80, or 40.
  virtual int Width() const = 0;
};

}  // namespace lapscope
