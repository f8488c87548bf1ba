#pragma once
// The directory listing printed on the console: the file layer's output,
// handed in by main(), so that the file layer and the console need not know
// each other.

#include <string_view>

#include "console/console.h"
#include "files/listing_output.h"

namespace lapscope {

class ConsoleListing final : public ListingOutput {
 public:
  // The console must outlive the adapter.
  explicit ConsoleListing(Console& console) : console_(console) {}

  void PrintText(std::string_view text) override { console_.PrintText(text); }
  void PrintLine(std::string_view text) override { console_.PrintLine(text); }
  int Column() const override { return console_.Column(); }
  int Width() const override { return console_.Width(); }

 private:
  Console& console_;
};

}  // namespace lapscope
