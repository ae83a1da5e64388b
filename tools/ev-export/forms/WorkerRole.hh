#pragma once

#include "ev-export/forms/SpillMaking.hh"

namespace EvExport {

// A form's part in a worker: what it makes of every exported spill beside the
// export (files in the spill's forms folder, texts that travel with the
// spill's outcome), so that the command only moves and appends what it is
// handed. Made once a worker, from the settings the worker's exports read.
class WorkerRole {
 public:
  virtual ~WorkerRole() = default;

  // Makes the form's part of the spill; what cannot be made goes to
  // spill.Fail. Safe on another thread than the exports.
  virtual void Make(SpillMaking& spill) const = 0;
};

}  // namespace EvExport
