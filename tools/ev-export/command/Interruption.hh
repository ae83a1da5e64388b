#pragma once

namespace EvExport {

// Ctrl-C ends the run after the spill in hand, so that its files are in place
// and the summary is written; a second one stops at once. A termination
// request (SIGTERM: a batch system's time limit or scancel; SIGHUP: a closed
// terminal or session) must end the run within seconds, so the spills in hand
// are abandoned instead, and what is finished is published.
class Interruption {
 public:
  static void Install();
  // In a worker process, which its command starts with Ctrl-C held back: a
  // Ctrl-C (sent to every process of the terminal's job) lets it finish the
  // spill in hand while the command hands no more out, and a second one ends
  // it, as the first does when the run was interrupted already. A termination
  // request ends it at once: its command abandons what it held.
  static void InstallInWorker(bool interrupted);
  static bool Requested();
  // The signal that asked, 0 when none did.
  static int Signal();
  // Whether a termination request came: the spills in hand are abandoned.
  static bool Abandoning();
};

}  // namespace EvExport
