#pragma once

#include <string>
#include <vector>

#include "ev-export/command/ErrorText.hh"
#include "ev-export/forms/FormFailures.hh"
#include "ev-export/forms/FormText.hh"
#include "ev-export/output/OutputCapture.hh"

namespace EvExport {

// What exporting one spill came to. Its files wait in the spill's staging
// folder, and the files its other forms are made of in its forms folder; the
// names of the event files and the texts the forms made of it come with it.
// From a worker, each field travels as one row of the outcome's table in
// WorkerMessages.cc: a new field needs its row.
struct SpillOutcome {
  long sequence = 0;       // position among the spills handed over, from 0
  int spillNumber = 0;     // 0 when the document held no spill
  long attempted = 0;      // events the reader handed to the exporter (its progress lines)
  bool announced = false;  // the reducer selected the spill
  bool failed = false;     // the export raised an error, told by error
  bool filesKept = true;   // false when the exporting process died: its files may be partial
  ErrorText error;
  std::vector<OutputChunk> output;      // what the export wrote, in order, when it was held back
  std::vector<std::string> eventFiles;  // the event files the export wrote complete, in the order exported
  FormFailures formFailures;            // one for each form of the spill's files that could not be made
  std::vector<FormText> formTexts;      // made of the spill's events for the command's forms
};

}  // namespace EvExport
