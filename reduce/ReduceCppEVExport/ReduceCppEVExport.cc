/*
 * Decides which spills are exported and hands each one to an EVExporter. Birth takes the step from
 * the datacards and must come first, since a step of 0 selects nothing. Processing then filters by
 * event type, step, the caller's narrowing and, when one event is asked for, its presence. What
 * passes is announced and read by an exporter made for that call alone.
 */
#include "ReduceCppEVExport/ReduceCppEVExport.hh"

#include <iostream>

#include "DataStructure/Image.hh"
#include "Utils/Exception.hh"
#include "Utils/JsonWrapper.hh"
#include "event-viewer/EVExportRun.hh"
#include "event-viewer/ProgressLines.hh"

namespace VANT {

namespace {

const char kBirthLocation[] = "ReduceCppEVExport::_birth";
const char kProcessLocation[] = "ReduceCppEVExport::_process";

// n is selected when it is a non-zero multiple of step. Widened so that
// INT_MIN % -1 cannot overflow; a negative step selects like its absolute value.
bool IsSelected(int spillNumber, int step) {
  // Spill 0 would count as a multiple of any step, and a step of 0 would divide by zero. With step
  // 5, spills 10 and -10 pass and 7 does not.
  if (spillNumber == 0 || step == 0) return false;
  return static_cast<long long>(spillNumber) % static_cast<long long>(step) == 0;
}

}  // namespace

ReduceCppEVExport::ReduceCppEVExport() : ReduceBase<Data, ImageData>("ReduceCppEVExport") {}

void ReduceCppEVExport::_birth(const std::string& datacards) {
  if (_output_data == nullptr)
    throw Exceptions::Exception(Exceptions::nonRecoverable, "The output is disconnected.", kBirthLocation);
  if (_output_data->GetImage() == nullptr) _output_data->SetImage(new Image());

  const Json::Value cards = JsonWrapper::StringToJson(datacards);
  // A missing key reads as a null value, whose asInt is 0, so leaving the datacard out is the same
  // as a step of 0.
  _spill_step = cards["EVOnlineSpillStep"].asInt();
  if (_spill_step == 0)
    std::cerr << "ReduceCppEVExport: EVOnlineSpillStep is 0, so no spill will be exported" << std::endl;
}

void ReduceCppEVExport::_death() {}

void ReduceCppEVExport::_process(Data* data) {
  if (data == nullptr) throw Exceptions::Exception(Exceptions::recoverable, "Data was NULL", kProcessLocation);
  Spill* spill = data->GetSpill();
  if (spill == nullptr) throw Exceptions::Exception(Exceptions::recoverable, "Spill was NULL", kProcessLocation);
  // Tested before the reconstructed events, so a spill of another type may lack them without
  // raising an error.
  if (spill->GetDaqEventType() != "physics_event") return;
  if (spill->GetReconEvents() == nullptr)
    throw Exceptions::Exception(Exceptions::recoverable, "ReconEvents were NULL", kProcessLocation);

  const int spillNumber = spill->GetSpillNumber();
  if (!IsSelected(spillNumber, _spill_step)) return;
  if (_narrowing.takes && !_narrowing.takes(spill->GetRunNumber(), spillNumber)) return;
  if (_narrowing.event) {
    const ReconEventPArray& events = *spill->GetReconEvents();
    const int index = *_narrowing.event;
    if (index >= static_cast<int>(events.size()) || events[index] == nullptr) {
      // Told here, where the spill's events are known; not announced, the spill is not exported.
      std::cerr << "ReduceCppEVExport: " << NoSuchEvent(spillNumber, events, index) << std::endl;
      return;
    }
  }

  // Announced before the reading starts, so a spill whose export then throws has still been
  // reported.
  if (_export_run) {
    _export_run->SpillSelected(spillNumber);
  } else {
    EventViewer::WriteSpillLine(std::cerr, spillNumber);
  }
  // The reader points into the caller's spill, so it must not outlive this call.
  _exporter = std::make_unique<EventViewer::EVExporter>(spill, _export_run);
  try {
    if (_narrowing.event) {
      _exporter->ReadOneEvent(*_narrowing.event, "exp", _narrowing.mode, 0);
    } else {
      _exporter->ReadAllEvents(_narrowing.mode, true);
    }
  } catch (...) {
    _exporter.reset();
    throw;
  }
  _exporter.reset();
}

std::string NoSuchEvent(int spillNumber, const ReconEventPArray& events, int index) {
  const std::string spill = "spill " + std::to_string(spillNumber);
  const std::string none = ", so no event " + std::to_string(index) + " to export";
  // Takes for granted that the event cannot be exported, so an index inside the array is told as a
  // null entry without looking.
  if (index < static_cast<int>(events.size()))
    return spill + ": its event " + std::to_string(index) + " is null" + none;
  // Must come before the last return, where size() - 1 would wrap round for an empty array.
  if (events.empty()) return spill + " has no events" + none;
  if (events.size() == 1) return spill + " has 1 event (0)" + none;
  return spill + " has " + std::to_string(events.size()) + " events (0 to " + std::to_string(events.size() - 1) + ")" +
         none;
}

}  // namespace VANT
