#!/bin/sh
# Exports the bundled sample spills with ev-export, three ways, and writes one page
# that shows the events; run it from any folder, it writes below ./ev-examples/.
#
#   sh /usr/share/doc/reducecppevexport/examples/export-sample.sh
#
# The installation is the one this script lies in (/usr for the package, or any
# make install PREFIX, moved or not): its commands and its sample are used.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
prefix=${here%/share/doc/reducecppevexport/examples}
PATH=$prefix/bin:$PATH
data=${DATA:-$prefix/share/reducecppevexport}
sample=$data/sample/spills.jsonl
out=ev-examples

# Every physics spill, one HepRep file per event.
ev-export --dest "$out/all" "$sample"
# Every 5th physics spill, as one zip archive and one Phoenix file per run.
ev-export --quiet --step 5 --format heprep.zip,phoenix --dest "$out/every-5th" "$sample"
# A bigger sample made on the spot, read from standard input by 2 worker processes.
ev-sample --spills 20 --events 10 --seed 7 | ev-export --quiet --jobs 2 --dest "$out/generated" -
# One page that opens from disk with no server, holding the first folder's events.
ev-view --static "$out/all" -o "$out/events.html"
echo "Open $out/events.html in a browser, or run: ev-view $out/all"
