#pragma once

namespace EvExport {

// Ctrl-C or a termination request ends the run after the spill in hand, so that
// its files are in place and the summary is written; a second one stops at once.
class Interruption {
 public:
  static void Install();
  static bool Requested();
  // The signal that asked, 0 when none did.
  static int Signal();
};

}  // namespace EvExport
