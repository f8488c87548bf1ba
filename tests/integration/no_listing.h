#pragma once
// A listing's output that keeps nothing: for the integration tests whose file
// layer lists no folder.

#include <string_view>

#include "files/listing_output.h"

namespace lapscope::testing {

class NoListing final : public ListingOutput {
 public:
  void PrintText(std::string_view) override {}
  void PrintLine(std::string_view) override {}
  int Column() const override { return 1; }
  int Width() const override { return 80; }
};

}  // namespace lapscope::testing
