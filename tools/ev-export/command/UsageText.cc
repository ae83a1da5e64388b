/*
 * Builds one long string from fixed prose and the option list that OptionsHelp() supplies, so
 * options are described in one place and only the text around them is written here. It keeps no
 * state and takes no input, and each call assembles the string anew. The prose also states
 * behaviour that other code carries out, such as exit statuses, file names and how spills are
 * counted, and nothing here ties the two together, so a change to either side needs the other
 * changed by hand.
 */
#include "ev-export/command/UsageText.hh"

#include "ev-export/command/OptionTable.hh"

namespace EvExport {

// The result is the synopsis, then OptionsHelp(), then the notes and examples, joined in that
// order. The second literal opens with a line break, which is printed straight after the last
// character of the option list.
std::string UsageText() {
  // In a raw literal every character is printed as typed: line breaks and indentation count, and
  // the backslashes ending some example lines appear in the help, so that a copied command
  // continues on the next line. Quotes such as those around $JAVA_HOME need no escape, but a
  // closing parenthesis directly followed by a double quote would end the literal early.
  return R"(Usage: ev-export [options] SPILLS...
       ev-export [options] --spill K --event I [--runs LIST] [--mode M] [--view] SPILLS...

Writes the reconstructed events of spills as HepRep files, one file per event,
named DROVEvent_<run>_<spill>_<event>.heprep. SPILLS are files of spill
documents, one JSON document a line; - reads standard input.

Options:
)" + OptionsHelp() +
         R"(
An option wins over its environment variable, and a variable over the bundled
default. VANT_ROOT_DIR, when set, is the root below which the bundled files are
looked for (src/utilities/event-viewer/). The geometry must be a HepRep
document and the datacards a JSON object with an integer EVOnlineSpillStep
(strict JSON: no comments, trailing commas or keys given twice); both are
checked, and that an input opens and DIR can be written, before any file is
written. Each export works in a folder of its own inside DIR (removed at the
end), so any number of runs may share a working folder, and the working folder
need not be writable. A file appears in DIR only once it is complete. Ctrl-C
ends the run after the spills in hand, keeping their files; a second Ctrl-C
stops at once.

--spills, --runs, --event and --mode narrow what the step selects: every spill
read counts once in the closing line, as exported, skipped (not selected, or
not chosen) or failed. On a terminal one line, rewritten in place, tells how
far the run is: the spills and events done, of about how many spills (from
the part of the input files read; exact once all is read), the rate and the
time left. It is off with --quiet, and whenever standard error is no terminal.

With --format, an event counts as written once every form chosen holds it
complete: a file once it is in DIR, an archive entry or a Phoenix event once
it is in the run's own share of the archive or the Phoenix file; the last run
at work in DIR joins the shares into the run's files, by spill and event.
Forms other than heprep are made by the command itself after each spill
with --jobs 1, on one core; with more jobs, by each worker while it exports
the next spill. A run into a DIR that holds the archive or Phoenix file of
its run already replaces the events of the same names in it and keeps the
others. --spill writes heprep only.

Exit status: 0 when every spill went through, 1 when any failed, 2 for a
usage error; when a signal ends the run, 128 plus
its number, as the shell reports it: 130 for Ctrl-C (SIGINT), 143 for SIGTERM,
129 for SIGHUP.

Examples:
  ev-export --dest out /usr/share/reducecppevexport/sample/spills.jsonl
  ev-export --dest out --step 5 /usr/share/reducecppevexport/sample/spills.jsonl
  ev-sample --spills 100 | ev-export --quiet --dest big -
  ev-export --jobs 0 --dest out /usr/share/reducecppevexport/sample/spills.jsonl
  ev-export --format heprep.zip,phoenix --dest out \
            /usr/share/reducecppevexport/sample/spills.jsonl
  ev-export --dest out --spills 1-5,9,12- --event 0 \
            /usr/share/reducecppevexport/sample/spills.jsonl
  ev-export --shard 0/4 --dest out /usr/share/reducecppevexport/sample/spills.jsonl
  ev-export --spill 1 --event 0 --view --java "$JAVA_HOME" --heprapp ~/heprapp \
            /usr/share/reducecppevexport/sample/spills.jsonl
)";
}

}  // namespace EvExport
