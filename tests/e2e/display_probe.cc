// Shows the frames of one display case (named by the argument) on the real
// terminal, through the host console as lapscope starts it, and keeps the
// last frame until a key comes.
#include <optional>
#include <string_view>

#include "display_cases.h"
#include "host/host_console.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const lapscope_e2e::DisplayCase* found = nullptr;
  for (const auto& c : lapscope_e2e::kDisplayCases) {
    if (std::string_view(c.name) == argv[1]) found = &c;
  }
  if (found == nullptr) return 2;
  auto host = lapscope::HostConsole::Start();
  found->present(host->display());
  std::optional<lapscope::PcKey> key;
  while (!(key = host->keys().TakeKey()) && !host->keys().Ended()) host->keys().Wait();
  host->control().Restore();
  return 0;
}
