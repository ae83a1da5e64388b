#include "UsageText.hh"

namespace EvExport {

std::string UsageText() {
  return R"(Usage: ev-export [options] SPILLS...
       ev-export [options] --spill K --event I [--mode M] [--view] SPILLS...

Writes the reconstructed events of spills as HepRep files, one file per event,
named DROVEvent_<run>_<spill>_<event>.heprep. SPILLS are files of spill
documents, one JSON document a line; - reads standard input.

Options:
  --step N          export every physics spill whose number is a multiple of N
                    (the "EVOnlineSpillStep" datacard; default 1)
  --datacards FILE  take the datacards from a JSON document instead of --step
  --dest DIR        write the files into DIR, created when missing
                    (EV_DEST_DIR; default the current folder)
  --geometry FILE   detector-geometry HepRep file put in front of every event
                    (EV_DETGEOM_FILE; default the bundled sample geometry)
  --modules DIR     folder holding the module tree ParentGeometryFile.dat
                    (EV_GEOM_HOME; default the bundled module tree)
  --format F        write the events in the forms F, comma-separated, of:
                      heprep      one file per event (the default)
                      heprep.gz   the same files gzip-compressed (.heprep.gz)
                      heprep.zip  one archive per run holding its files in
                                  the order exported: DROVEvents_<run>.heprep.zip
                      phoenix     one Phoenix event-data file per run:
                                  DROVEvents_<run>.json
  --spill K --event I
                    export only event I (counted from 0) of the spill numbered K
  --mode M          with --spill: export the event only if it passes the rule
                    M (0 any event, 1 no detector, else that exact detector mask:
                    2 TOF0, 4 TOF1, 8 tracker 0, 16 tracker 1, 32 TOF2, summed)
  --view            with --spill: open the file in HepRApp and wait for it
  --java DIR        Java runtime home for --view (EV_JAVA_DIR; runs DIR/bin/java)
  --heprapp DIR     folder holding HepRApp.jar for --view (EV_HEPRAPP_DIR)
  --jobs N          export with N worker processes (default 1; 0: one per
                    core); the files, lines and counts are those of --jobs 1
  --shard I/N       export only part I of N (0 <= I < N) of the run: the spill
                    lines (non-blank lines of all inputs, in order, counted
                    from 0) whose position modulo N is I; the N parts together
                    write the files of the whole run, for array jobs
  -q, --quiet       leave out the progress lines; errors still show
  -h, --help        show this text
  --version         show the version

An option wins over its environment variable, and a variable over the bundled
default. VANT_ROOT_DIR, when set, is the root below which the bundled files are
looked for (src/utilities/event-viewer/). The geometry must be a HepRep
document and the datacards a JSON object with an integer EVOnlineSpillStep;
both are checked before any file is written. Each export works in a folder of
its own inside DIR (removed at the end), so any number of runs may share a
working folder, and the working folder need not be writable. A file appears in
DIR only once it is complete. Ctrl-C ends the run after the spills in hand,
keeping their files; a second Ctrl-C stops at once.

With --format, an event counts as written once every form chosen holds it
complete: a file once it is in DIR, an archive entry once the archive that
holds it is in DIR (it is rewritten in batches and at the end of the run), a
Phoenix event once it is appended (the file is valid JSON after each one).
Forms other than heprep are made by a worker process while it exports the
next spill (by each worker, with --jobs). A run into a DIR that holds the
archive or Phoenix file of its run already replaces the events of the same
names in it and keeps the others. --spill writes heprep only.

Exit status: 0 when every spill went through, 1 when any failed, 2 for a
usage error.

Examples:
  ev-export data/sample/spills.jsonl
  ev-export --dest demo-output --step 5 run1862.jsonl run1863.jsonl
  generate_sample.py --spills 100 | ev-export --quiet --dest big -
  ev-export --jobs 0 --dest out run1862.jsonl
  ev-export --format heprep.zip,phoenix --dest out run1862.jsonl
  ev-export --shard "$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT" --dest out run1862.jsonl
  ev-export --spill 1 --event 0 --view --java "$JAVA_HOME" \
            --heprapp ~/heprapp data/sample/spills.jsonl
)";
}

}  // namespace EvExport
