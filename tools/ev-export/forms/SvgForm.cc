#include "ev-export/forms/SvgForm.hh"

#include <unistd.h>

#include <vector>

#include "ev-export/forms/OutputMove.hh"
#include "ev-export/forms/SpillEvents.hh"
#include "event-forms/DetectorOutline.hh"
#include "event-forms/EventPictureFile.hh"
#include "event-forms/FormError.hh"

namespace EvExport {
namespace {

constexpr char kHepRepSuffix[] = ".heprep";

// The geometry the exports put in front of every event, which the command checked before the run.
std::vector<EventForms::DetectorPart> OutlineOf(const EventViewer::EVExportSettings& settings) {
  try {
    if (settings.geometryFile) return EventForms::ReadDetectorOutline(*settings.geometryFile);
  } catch (const EventForms::FormError&) {
    // The pictures are drawn without the outline; the export itself tells of a geometry it cannot read.
  }
  return {};
}

}  // namespace

const FormDescription SvgForm::kDescription = {
    "svg", "DROVEvent_<run>_<spill>_<event>.svg",
    "a quick-look picture of each event: the\nside and beam views side by side (.svg)",
    "a quick-look picture per event for logbooks and talks: the side and beam views side by side, with the "
    "detector's outline, the numbers of the event, scale bars, in the HepRep file's colours"};

std::string SvgForm::PictureName(const std::string& eventFile) {
  const std::string stem = eventFile.substr(0, eventFile.size() - (sizeof kHepRepSuffix - 1));
  return stem + ".svg";
}

SvgForm::Worker::Worker(const EventViewer::EVExportSettings& settings) : _picture(OutlineOf(settings)) {}

void SvgForm::Worker::Make(SpillMaking& spill) const {
  ForEachEvent(spill, "the pictures", [&](const std::string& name, const EventViewer::DrawnEvent& event) {
    try {
      EventForms::WritePictureFile(spill.formsFolder + "/" + PictureName(name), _picture.Svg(event));
    } catch (const EventForms::FormError& e) {
      spill.Fail(e);
    }
  });
}

bool SvgForm::Command::Publish(const EventPublishing& event) {
  if (!event.event) return false;  // no picture is made of a file that is no event's
  const std::string picture = PictureName(event.name);
  const std::string made = event.formsFolder + "/" + picture;
  if (access(made.c_str(), F_OK) != 0) return false;  // the worker said why
  MoveIntoOutput(made, picture, false, _place);
  return true;
}

}  // namespace EvExport
