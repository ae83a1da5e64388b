#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "ev-export/exporting/SpillFormMaker.hh"
#include "ev-export/exporting/SpillOutcome.hh"
#include "ev-export/output/RunFolder.hh"

namespace EvExport {

// Makes the forms of one spill on a thread of its own while the next spill is
// exported, so that the exporting thread never waits for them but to hand the
// next spill over; hands every outcome on, with what could not be made, once
// its forms are made, in the order given.
class FormStage {
 public:
  // Called on the stage's thread with each outcome in turn; false when it
  // cannot be handed on (the command is gone): the stage then takes no more.
  using Deliver = std::function<bool(const SpillOutcome&)>;

  // Neither maker nor folder is owned.
  FormStage(const SpillFormMaker& maker, const RunFolder& folder, Deliver deliver);
  FormStage(const FormStage&) = delete;
  FormStage& operator=(const FormStage&) = delete;
  // Makes the forms of what it was given, hands them on, and ends the thread.
  ~FormStage();

  // Hands over the outcome of an export with the events it drew, waiting
  // while the spill given before is not yet taken up. False when the stage
  // takes no more.
  bool Give(SpillOutcome outcome, SpillDrawing drawing);

 private:
  struct Job {
    SpillOutcome outcome;
    SpillDrawing drawing;
  };

  void Run();

  const SpillFormMaker& _maker;  // not owned
  const RunFolder& _folder;      // not owned
  const Deliver _deliver;
  std::mutex _mutex;
  std::condition_variable _changed;
  std::optional<Job> _next;  // given, not yet taken up
  bool _ending = false;      // nothing more will be given
  bool _broken = false;      // an outcome could not be handed on
  std::thread _thread;       // last: started once the rest is in place
};

}  // namespace EvExport
