/*
 * Passes spills from the exporting thread to one worker thread through a single slot, guarded by a
 * mutex and one condition variable. Give fills the slot, Run empties it, makes the forms and
 * delivers the outcome, and the destructor lets Run finish before joining it. At most one spill
 * waits while another is in work.
 */
#include "ev-export/exporting/FormStage.hh"

#include <utility>

namespace EvExport {

FormStage::FormStage(const SpillFormMaker& maker, const RunFolder& folder, Deliver deliver)
    : _maker(maker), _folder(folder), _deliver(std::move(deliver)), _thread(&FormStage::Run, this) {}

FormStage::~FormStage() {
  {
    const std::lock_guard<std::mutex> lock(_mutex);
    _ending = true;
  }
  _changed.notify_all();
  _thread.join();
}

bool FormStage::Give(SpillOutcome outcome, SpillDrawing drawing) {
  std::unique_lock<std::mutex> lock(_mutex);
  // Waking on _broken too matters: once Run has returned, nobody empties the slot.
  _changed.wait(lock, [this] { return !_next || _broken; });
  if (_broken) return false;
  _next = Job{std::move(outcome), std::move(drawing)};
  lock.unlock();
  _changed.notify_all();
  return true;
}

void FormStage::Run() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(_mutex);
      _changed.wait(lock, [this] { return _next || _ending; });
      // Testing the slot rather than _ending lets a spill given just before destruction still be
      // made.
      if (!_next) return;
      job = std::move(*_next);
      _next.reset();
    }
    // The slot is free before the slow work starts, so Give can already place the next spill.
    _changed.notify_all();
    _maker.MakeInRunFolder(_folder, job.drawing, job.outcome);
    // Frees the drawn events before delivery, which needs only the outcome.
    job.drawing = SpillDrawing{};
    if (!_deliver(job.outcome)) {
      {
        const std::lock_guard<std::mutex> lock(_mutex);
        _broken = true;
      }
      _changed.notify_all();
      return;
    }
  }
}

}  // namespace EvExport
