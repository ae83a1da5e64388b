#pragma once

namespace EvExport {

// The forms a run writes its events in (--format), each into the output folder.
struct OutputForms {
  bool heprep = true;    // DROVEvent_<run>_<spill>_<event>.heprep, one file per event
  bool gzip = false;     // the same files gzip-compressed, named ....heprep.gz
  bool zip = false;      // DROVEvents_<run>.heprep.zip, the run's files as entries, in the order exported
  bool phoenix = false;  // DROVEvents_<run>.json, the run's events in the Phoenix event-data format

  // Only the plain files: what the exporter itself writes, nothing to make.
  bool plainOnly() const { return heprep && !gzip && !zip && !phoenix; }
  // An archive entry is a gzip copy's deflate stream: both forms need the copies.
  bool gzipCopies() const { return gzip || zip; }
};

}  // namespace EvExport
