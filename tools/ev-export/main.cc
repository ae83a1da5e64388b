/*
 * Takes the command from its arguments to its exit status. A worker's command line is handed off
 * first; otherwise the options are parsed, the environment and datacards are checked, and one of
 * two jobs runs under taps on the standard streams: the single event when --spill is given, else
 * the whole run. The job fills the summary, which is printed last, and its status stands unless a
 * signal asked the run to stop. Bad usage ends in 2, a failed check in 1.
 */
#include <chrono>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ev-export/command/Datacards.hh"
#include "ev-export/command/ExportOptions.hh"
#include "ev-export/command/Interruption.hh"
#include "ev-export/command/OptionTable.hh"
#include "ev-export/command/RunEnvironment.hh"
#include "ev-export/command/RunSummary.hh"
#include "ev-export/command/StatusLine.hh"
#include "ev-export/command/UsageError.hh"
#include "ev-export/command/UsageText.hh"
#include "ev-export/exporting/WorkerProcess.hh"
#include "ev-export/jobs/SingleEventExport.hh"
#include "ev-export/jobs/SpillExport.hh"
#include "ev-export/output/LineTap.hh"

using namespace EvExport;

int main(int argc, char** argv) {
  // Taken first, so that the elapsed time in the summary covers the set-up and checks as well as
  // the job.
  const auto start = std::chrono::steady_clock::now();
  // Standard input read through the stream's own buffer, which shows whether a
  // line is there before reading waits for it. Nothing here writes through stdio.
  std::ios::sync_with_stdio(false);
  // Asked before the options are parsed: a worker returns from here and does not reach the
  // parsing, the checks or the summary.
  if (IsWorkerCommandLine(argc, argv)) return RunWorkerProcess();
  ExportOptions options;
  try {
    options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& e) {
    std::cerr << "ev-export: " << e.what() << "\nTry 'ev-export --help' for more information." << std::endl;
    return 2;
  }
  if (options.help) {
    std::cout << UsageText();
    return 0;
  }
  if (options.version) {
    std::cout << "ev-export " << EV_EXPORT_VERSION << std::endl;
    return 0;
  }

  // Everything is checked before any file is written.
  const RunEnvironment environment = RunEnvironment::Apply(options);
  Datacards datacards;
  try {
    // The one-event job is given no datacards, so none are loaded for it and datacards stays as
    // constructed.
    if (!options.spill) {
      datacards = LoadDatacards(environment.datacards(), options.datacardsFile.value_or(""), options.step);
    }
    environment.Check();
  } catch (const std::exception& e) {
    std::cerr << "ev-export: " << e.what() << std::endl;
    return 1;
  }
  // A warning only: the run goes on with the shards and the step as given.
  if (options.shard && !options.shard->DealsEvenly(datacards.step)) {
    std::cerr << "ev-export: warning: shards take spill lines in turn before the step selects spills, so with "
              << options.shard->count << " shards and the step " << datacards.step
              << " some shards get few or no spills to export; choose a number of shards with no factor in "
                 "common with the step"
              << std::endl;
  }
  Interruption::Install();

  RunSummary summary;
  int status = 0;
  {
    // Under the taps, so that what they close off never reaches it.
    StatusLine statusLine(!options.quiet && !options.spill);
    // Both taps and the status line end with this block, before the closing messages and the
    // summary are written.
    LineTap standardOutput(std::cout);
    LineTap standardError(std::cerr);
    if (options.spill) {
      status = SingleEventExport(options, environment, standardOutput).Run(summary);
    } else {
      status =
          SpillExport(options, environment, datacards.text, standardOutput, standardError, statusLine).Run(summary);
    }
  }
  // Asked before Requested, whose message would be untrue of a run that gave up its spills in
  // hand.
  if (Interruption::Abandoning()) {
    std::cerr << "ev-export: asked to terminate; the spills in hand are abandoned and every one finished is in place"
              << std::endl;
  } else if (Interruption::Requested()) {
    std::cerr << "ev-export: interrupted; the spills read so far are exported" << std::endl;
  }
  // As the shell reports a command a signal ended: 130 for Ctrl-C, 143 for SIGTERM, 129 for SIGHUP.
  if (Interruption::Requested()) status = 128 + Interruption::Signal();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  // Printed after a failed or interrupted job too, and on standard output, while the messages
  // above go to standard error.
  std::cout << summary.Line(environment.dest(), elapsed.count()) << std::endl;
  return status;
}
