// The Phoenix form of an event against the HepRep file of the same event: the
// same points and values to the last printed digit, the same colours; the
// whole run's file read back by jsoncpp and by Python.
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/writer.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "event-forms/PhoenixEvent.hh"
#include "event-forms/PhoenixJoin.hh"
#include "event-forms/PhoenixPart.hh"
#include "event-viewer/EVHepRepExporter.hh"
#include "event-viewer/GrowingText.hh"
#include "event-viewer/HelixSampler.hh"
#include "event-viewer/HepRepXMLWriter.hh"
#include "tests/event-forms/ExportedEvents.hh"
#include "tests/event-forms/HepRepReading.hh"
#include "tests/event-forms/StrictJson.hh"
#include "tests/support/TemporaryFolder.hh"

namespace EventForms {
namespace {

using EventViewer::EVEvent;
using EventViewer::HelixSampler;
using formstest::ExportedEvent;
using formstest::HepRepInstance;
using formstest::ParseStrictJson;
using formstest::ReadFile;
using testsupport::TemporaryFolder;
using HepRepTypes = std::map<std::string, std::vector<HepRepInstance>>;

// A number as printed in each form; null stands for NaN, as jsoncpp writes it.
double Number(const Json::Value& value) {
  // The null test has to come first: asDouble turns null into 0, and a NaN coordinate would then
  // pass for a true zero.
  return value.isNull() ? std::numeric_limits<double>::quiet_NaN() : value.asDouble();
}
// std::stod also reads the words nan and inf, and throws on text that does not begin with a
// number.
double Number(const std::string& text) { return std::stod(text); }
// NaN is unequal to itself, so a pair of NaNs needs its own test. There is no tolerance: both
// sides are parsed from printed digits, and equal digits give equal doubles.
bool Same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The event as the export draws it: the record and both helices sampled by helices.
EventViewer::DrawnEvent Drawn(const EVEvent& record, const HelixSampler& helices) {
  // Nothing is put in helixText here, so PhoenixEventText has to print the helix numbers from the
  // samples. The enum value of the tracker is the index into helices.
  EventViewer::DrawnEvent drawn{record, {}, {}};
  for (const EventViewer::Tracker tracker : EventViewer::kTrackers) {
    helices.Sample(tracker, EventViewer::ViewOf(record, tracker).helicalTrack,
                   drawn.helices[static_cast<int>(tracker)]);
  }
  return drawn;
}

std::string Text(const EVEvent& record, const HelixSampler& helices) {
  return PhoenixEventText(Drawn(record, helices));
}

Json::Value EventValue(const EVEvent& record, const HelixSampler& helices) {
  return ParseStrictJson(Text(record, helices));
}

// A failed ASSERT leaves only this helper, so the caller goes on with its next point. The size is
// asserted before the loop because the three strings of the HepRep point are compared index by
// index.
void ExpectSamePoint(const Json::Value& position, const std::array<std::string, 3>& point) {
  ASSERT_TRUE(position.isArray());
  ASSERT_EQ(position.size(), 3u);
  for (Json::ArrayIndex i = 0; i < 3; ++i) {
    EXPECT_TRUE(Same(Number(position[i]), Number(point[i])))
        << "coordinate " << i << ": JSON " << position[i] << ", HepRep " << point[i];
  }
}

// "0,255,255" as the Phoenix form writes it after prefix.
std::string ColourOf(const std::string& levels, const std::string& prefix) {
  // The levels start at 0, so text with fewer than three numbers still gives a defined colour
  // beside the recorded failure. For example, 255,76,0 with the prefix 0x becomes 0xff4c00, nine
  // bytes with the terminator, which fits the buffer of 16.
  int r = 0, g = 0, b = 0;
  EXPECT_EQ(std::sscanf(levels.c_str(), "%d,%d,%d", &r, &g, &b), 3) << levels;
  char text[16];
  std::snprintf(text, sizeof text, "%s%02x%02x%02x", prefix.c_str(), r, g, b);
  return text;
}

// The instances of typeName that hold a point, each with its index.
std::vector<std::pair<std::size_t, const HepRepInstance*>> Drawn(const HepRepTypes& types,
                                                                 const std::string& typeName) {
  // The index counts the instances without points too, since callers derive the station from it.
  // The pointers lead into types, so the result must not outlive that map. A type that is not in
  // the map gives an empty list, not a failure.
  std::vector<std::pair<std::size_t, const HepRepInstance*>> drawn;
  const auto type = types.find(typeName);
  if (type == types.end()) return drawn;
  for (std::size_t i = 0; i < type->second.size(); ++i) {
    if (!type->second[i].points.empty()) drawn.push_back({i, &type->second[i]});
  }
  return drawn;
}

// Wants exactly one instance and records a failure otherwise, but still returns a reference: the
// first instance if there are several, or a shared empty one if there is none. On the empty one,
// values.at throws std::out_of_range, which ends the calling test.
const HepRepInstance& Only(const HepRepTypes& types, const std::string& typeName) {
  static const HepRepInstance none;
  const auto type = types.find(typeName);
  EXPECT_TRUE(type != types.end() && type->second.size() == 1) << typeName;
  return type == types.end() || type->second.empty() ? none : type->second.front();
}

// A track collection against the one primitive of its HepRep type; returns the points compared.
std::size_t ExpectSameTrack(const Json::Value& tracks, const HepRepTypes& types, const std::string& typeName,
                            const std::string& colour) {
  SCOPED_TRACE(typeName);
  const HepRepInstance& instance = Only(types, typeName);
  // A track that is not drawn must be an empty array in the JSON. Neither null nor an array
  // holding a track without points is equal to that.
  if (instance.points.empty()) {
    EXPECT_EQ(tracks, Json::Value(Json::arrayValue));
    return 0;
  }
  EXPECT_EQ(tracks.size(), 1u);
  const Json::Value& pos = tracks[0]["pos"];
  EXPECT_EQ(tracks[0]["color"].asString(), colour);
  EXPECT_EQ(pos.size(), instance.points.size());
  // The size check above does not stop the function, so the loop is bounded by both lengths. On a
  // mismatch the common points are still compared and nothing is read past the end.
  for (Json::ArrayIndex i = 0; i < pos.size() && i < instance.points.size(); ++i) {
    ExpectSamePoint(pos[i], instance.points[i]);
  }
  return instance.points.size();
}

// Sums over all events of the run, so that the test can tell at its end that helices were really
// compared and that long ones were among them.
struct Compared {
  std::size_t helixPoints = 0;
  std::size_t longestHelix = 0;
};

// Compares one event of the JSON file with the HepRep types of the same event, collection by
// collection. Colours are taken from the HepRep values and not from constants, so a colour changed
// in one form alone fails here. The ASSERTs on sizes guard the indexing that follows them, and a
// failed one skips the rest of this event only.
void ExpectSameEvent(const Json::Value& event, const EVEvent& record, const HepRepTypes& types, Compared& compared) {
  EXPECT_EQ(event["run number"], record.runNumber);
  EXPECT_EQ(event["event number"], record.eventNumber);
  EXPECT_EQ(event["spill number"], record.spillNumber);

  const Json::Value& tof = event["Hits"]["TOFPoints"];
  const HepRepInstance& tofInstance = Only(types, "TOFPoints");
  ASSERT_EQ(tof.size(), tofInstance.points.size());
  for (Json::ArrayIndex i = 0; i < tof.size(); ++i) {
    ExpectSamePoint(tof[i]["pos"], tofInstance.points[i]);
    EXPECT_EQ(tof[i]["type"], "Point");
    EXPECT_EQ(tof[i]["color"].asString(), ColourOf(tofInstance.values.at("MarkColor"), "0x"));
  }

  // The one LineColor of the StraightTrack type is expected of the straight and the helical tracks
  // of both trackers.
  const std::string trackColour = ColourOf(Only(types, "StraightTrack").values.at("LineColor"), "0x");
  for (const char* prefix : {"TKU", "TKD"}) {
    SCOPED_TRACE(prefix);
    const std::string tracker = prefix;
    const Json::Value& trackPoints = event["Vertices"][tracker + "TrackPoints"];
    // The HepRep type has an instance for a station even when no point is drawn there, while the
    // JSON lists just the drawn ones. The position among all instances therefore gives the
    // station: a point in the instance at index 2 belongs to station 3, even if it is the first in
    // the JSON array.
    const auto drawnTrackPoints = Drawn(types, tracker + "TrackPoint");
    const std::string trackPointColour = ColourOf(Only(types, tracker + "TrackPoints").values.at("MarkColor"), "#");
    ASSERT_EQ(trackPoints.size(), drawnTrackPoints.size());
    for (Json::ArrayIndex i = 0; i < trackPoints.size(); ++i) {
      const auto& [station, instance] = drawnTrackPoints[i];
      const Json::Value& point = trackPoints[i];
      ExpectSamePoint(point["pos"], instance->points.front());
      EXPECT_EQ(point["station"], static_cast<int>(station + 1));
      EXPECT_EQ(point["color"].asString(), trackPointColour);
      for (const auto& [name, key] : {std::pair{"Px", "px"}, {"Py", "py"}, {"Pz", "pz"}}) {
        EXPECT_TRUE(Same(Number(point[key]), Number(instance->values.at(name)))) << key;
      }
    }

    const Json::Value& spacePoints = event["Vertices"][tracker + "SpacePoints"];
    const auto drawnSpacePoints = Drawn(types, tracker + "SpacePoint");
    const std::string spacePointColour = ColourOf(Only(types, tracker + "SpacePoints").values.at("MarkColor"), "#");
    ASSERT_EQ(spacePoints.size(), drawnSpacePoints.size());
    for (Json::ArrayIndex i = 0; i < spacePoints.size(); ++i) {
      const HepRepInstance& instance = *drawnSpacePoints[i].second;
      const Json::Value& point = spacePoints[i];
      ExpectSamePoint(point["pos"], instance.points.front());
      EXPECT_EQ(point["color"].asString(), spacePointColour);
      // Every cluster value of the HepRep instance, and nothing else besides pos and color.
      EXPECT_EQ(point.size(), instance.values.size() + 2);
      for (const auto& [name, value] : instance.values) {
        EXPECT_TRUE(point.isMember(name) && Same(Number(point[name]), Number(value))) << name;
      }
    }

    const Json::Value& tracks = event["Tracks"];
    ExpectSameTrack(tracks[tracker + "StraightTrack"], types, tracker + "StraightTrack", trackColour);
    const std::size_t helix =
        ExpectSameTrack(tracks[tracker + "HelicalTrackTest"], types, tracker + "HelicalTrackTest", trackColour);
    compared.helixPoints += helix;
    compared.longestHelix = std::max(compared.longestHelix, helix);
  }
}

// Exports the sample to HepRep files, writes the same records through a PhoenixPart and a join,
// then looks up each event in the joined file by its key and compares it with its own HepRep file.
TEST(PhoenixEventTest, ShowsWhatTheHepRepFileOfTheSameEventShows) {
  const testsupport::ExportSandbox sandbox;
  std::vector<std::string> documents = formstest::BundledSample();
  documents.push_back(formstest::HelixRichSpill());
  const std::vector<ExportedEvent> events = formstest::ExportEvents(documents, sandbox);
  // The tree the export read, so both forms are placed alike.
  const std::unique_ptr<DrovModule> tree = EventViewer::EVHepRepExporter::ReadModuleTree();
  const HelixSampler helices(*tree);

  const TemporaryFolder folder;
  const std::string path = folder / "DROVEvents_1862.json";
  {
    PhoenixPart file(folder / "share");
    for (const ExportedEvent& event : events) {
      file.Append(PhoenixEventKey(event.record), Text(event.record, helices));
    }
    // The share is closed before the join reads it by name. The folder is new, so nothing stands
    // at path when the join gets it as both its first and its last argument.
    file.Close();
    JoinPhoenixFiles(path, {folder / "share"}, path);
  }
  const Json::Value run = ParseStrictJson(ReadFile(path));
  ASSERT_EQ(run.size(), events.size());
  Compared compared;
  for (const ExportedEvent& event : events) {
    SCOPED_TRACE(event.name);
    // The key is spelled out here instead of taken from PhoenixEventKey, so a change of its format
    // fails this test even though writer and helper would still agree.
    const std::string key = "run " + std::to_string(event.record.runNumber) + " spill " +
                            std::to_string(event.record.spillNumber) + " event " +
                            std::to_string(event.record.eventNumber);
    ASSERT_TRUE(run.isMember(key)) << key;
    ExpectSameEvent(run[key], event.record, formstest::ReadHepRepTypes(ReadFile(event.path)), compared);
  }
  // The helices of the sample and the long ones of the helix-rich spill, up to the sample cap.
  EXPECT_GT(compared.helixPoints, 40000u);
  EXPECT_EQ(static_cast<double>(compared.longestHelix), helices.MaxSamples());

  // Python reads it as plain JSON (no NaN or Infinity words) with every event's numbers.
  std::string output;
  // Python's json accepts NaN and Infinity by default, and parse_constant is called for just those
  // words, so refuse turns them into an error. In a key such as "run 1862 spill 5 event 0" the
  // even words are the labels and the odd ones the numbers, which must agree with the event's own
  // fields. The printed count is checked against the number of exported events below.
  EXPECT_EQ(formstest::Run({"python3", "-c",
                            "import json, sys\n"
                            "def refuse(word): raise ValueError(word)\n"
                            "run = json.load(open(sys.argv[1]), parse_constant=refuse)\n"
                            "for key, event in run.items():\n"
                            "    words = key.split()\n"
                            "    assert words[::2] == ['run', 'spill', 'event'], key\n"
                            "    assert event['run number'] == int(words[1]), key\n"
                            "    assert event['spill number'] == int(words[3]), key\n"
                            "    assert event['event number'] == int(words[5]), key\n"
                            "print(len(run))\n",
                            path},
                           &output),
            0)
      << output;
  EXPECT_EQ(output, std::to_string(events.size()) + "\n");
}

// What jsoncpp's writer makes of the value the text holds, in the form the
// text keeps: one line, members by name, 6 significant digits, plain JSON.
std::string AsJsoncppWritesIt(const std::string& text) {
  Json::CharReaderBuilder reading;
  Json::Value value;
  std::string errors;
  std::istringstream in(text);
  // The error text is returned in place of the document. It cannot equal the input, so the
  // caller's comparison fails and shows the parser's message.
  if (!Json::parseFromStream(reading, in, &value, &errors)) return "<not JSON: " + errors + ">";
  Json::StreamWriterBuilder writing;
  writing["indentation"] = "";
  writing["precision"] = 6;
  writing["precisionType"] = "significant";
  writing["useSpecialFloats"] = false;
  return Json::writeString(writing, value);
}

// The value is read back from the text itself, so the text must be a fixed point: parsing it and
// writing it again gives the same bytes. This covers member order, spacing and the spelling of
// numbers.
TEST(PhoenixEventTest, TheTextIsWhatJsoncppWritesOfTheSameValue) {
  const testsupport::ExportSandbox sandbox;
  std::vector<std::string> documents = formstest::BundledSample();
  documents.push_back(formstest::HelixRichSpill());
  std::vector<EVEvent> records;
  for (const ExportedEvent& event : formstest::ExportEvents(documents, sandbox)) records.push_back(event.record);
  // Numbers whose printing is easy to get subtly wrong, and members that come and go.
  EVEvent edges;
  // Reset comes before the assignments here and in the tests below. What is not set afterwards
  // counts as absent and leaves its collection empty or shorter.
  edges.Reset();
  edges.runNumber = -3;
  edges.spillNumber = 0;
  edges.eventNumber = 2147483647;
  edges.tofPoints[0].SetXYZ(-0.0, 1e-5, 123456.5);
  edges.tofPoints[2].SetXYZ(std::numeric_limits<double>::quiet_NaN(), 0.1, 2.5e-7);
  // With 6 significant digits, 999999.5 rounds up to a seventh digit before the point and so
  // changes to exponent form, 1e+06. The value 4.9e-324 is the smallest double above zero, and
  // 1e22 is a whole number that needs an exponent.
  edges.tkuTrackPointPositions[4].SetXYZ(1e22, 4.9e-324, 999999.5);
  edges.tkuTrackPointMomenta[4].SetXYZ(0.000123456789, -1234567, 100000);
  edges.tkdSpacePoints = {VANT::ThreeVector(1, 2, 3), VANT::ThreeVector(4, 5, 6)};
  // The inner lists differ in length, two values in entry 1 and one in entry 2, beside two space
  // points, and entry 0 is left as Reset made it. The space points thus do not all have the same
  // cluster values.
  edges.tkdClusterInfo[1] = {{0.5, 7.25}, {-1, -2}};
  edges.tkdClusterInfo[2] = {{3}, {4}};
  edges.tkdStraightTrack[0].SetXYZ(1, 1, 18804);
  records.push_back(edges);

  const std::unique_ptr<DrovModule> tree = EventViewer::EVHepRepExporter::ReadModuleTree();
  const HelixSampler helices(*tree);
  for (const EVEvent& record : records) {
    SCOPED_TRACE(PhoenixEventKey(record));
    const std::string text = Text(record, helices);
    EXPECT_EQ(text, AsJsoncppWritesIt(text));
    EXPECT_EQ(text.find('\n'), std::string::npos);
  }

  // jsoncpp reads no infinity back, so the words it wrote are pinned as they stand.
  EVEvent infinite;
  infinite.Reset();
  const double inf = std::numeric_limits<double>::infinity();
  infinite.tofPoints[1].SetXYZ(inf, -inf, std::numeric_limits<double>::quiet_NaN());
  // 1e+9999 is valid as a JSON number but beyond the range of a double, so it can stand for
  // infinity where JSON has no word for it. NaN becomes null.
  EXPECT_NE(Text(infinite, helices).find(R"("pos":[1e+9999,-1e+9999,null])"), std::string::npos)
      << Text(infinite, helices);
}

// The numbers of the samples as a HepRep file writes them, as the export hands them over.
std::string AsTheFileWritesThem(const EventViewer::HelixSamples& samples) {
  // The document is only scratch space. The writer is taken through type, instance and primitive
  // first because a point belongs inside a primitive, and addPoint gathers the printed coordinates
  // of all samples in numbers. Without samples the result is empty.
  GrowingText document;
  HepRepXMLWriter writer;
  writer.openInMemory(document);
  writer.addType("T", 0);
  writer.addInstance();
  writer.addPrimitive();
  std::string numbers;
  for (const EventViewer::HelixPoint& point : samples) writer.addPoint(point.x, point.y, point.z, numbers);
  writer.close();
  return numbers;
}

// With the helices' numbers as the export wrote them, the text is the one
// written from the samples alone, for whole numbers and non-finite ones too;
// from where a text too short for its helix ends, the numbers are written anew.
TEST(PhoenixEventTest, TheHelicesAsTheExportWroteThemGiveTheSameText) {
  const testsupport::ExportSandbox sandbox;
  std::vector<std::string> documents = formstest::BundledSample();
  documents.push_back(formstest::HelixRichSpill());
  const std::unique_ptr<DrovModule> tree = EventViewer::EVHepRepExporter::ReadModuleTree();
  const HelixSampler helices(*tree);
  std::size_t withHelices = 0;
  for (const ExportedEvent& event : formstest::ExportEvents(documents, sandbox)) {
    SCOPED_TRACE(PhoenixEventKey(event.record));
    EventViewer::DrawnEvent drawn = Drawn(event.record, helices);
    for (EventViewer::HelixSamples& samples : drawn.helices) {
      // A helix with fewer than three samples is left alone, as the lines below write to the first
      // three. The changes are made before expected is computed, so both ways of printing start
      // from the same samples.
      if (samples.size() < 3) continue;
      samples[0].x = std::numeric_limits<double>::quiet_NaN();
      samples[1].z = 18808;
      samples[2].y = -std::numeric_limits<double>::infinity();
    }
    // The reference text: drawn has no helixText, so every helix number in it is printed from the
    // samples.
    const std::string expected = PhoenixEventText(drawn);
    EventViewer::DrawnEvent written = drawn;
    for (int t = 0; t < 2; ++t) written.helixText[t] = AsTheFileWritesThem(drawn.helices[t]);
    // Counts the events in which at least one tracker has helix text. The check after the loop
    // needs this to be above zero, or the test could pass without using such text at all.
    withHelices += written.helixText[0].empty() && written.helixText[1].empty() ? 0 : 1;
    EXPECT_EQ(PhoenixEventText(written), expected);
    for (std::string& text : written.helixText) {
      // Each round moves cut to the next space, so after four rounds it stands behind the fourth
      // number. Text such as "1 2 3 4 5 6 " is cut to "1 2 3 4 ", which ends inside the second
      // point, so the rest of that point and all later ones must come from the samples. Text with
      // fewer than four spaces, the empty one included, stays as it is.
      std::size_t cut = 0;  // past the fourth number: the second sample's first
      for (int n = 0; n < 4 && cut != std::string::npos; ++n) cut = text.find(' ', cut == 0 ? 0 : cut + 1);
      if (cut != std::string::npos) text.resize(cut + 1);
    }
    EXPECT_EQ(PhoenixEventText(written), expected);
  }
  EXPECT_GT(withHelices, 0u);
}

// Both tracker modules are in the geometry, so the empty collections come from the record alone.
// Run 7 with spill and event 0 also shows that a zero number is written and not left out.
TEST(PhoenixEventTest, AnEventWithNothingPresentHasEmptyCollections) {
  const TemporaryFolder folder;
  formstest::WriteFile(folder / "ParentGeometryFile.dat",
                       "Module Tracker0.dat { Dimensions 350 900 350 mm Module S { } }\n"
                       "Module Tracker1.dat { Dimensions 350 900 350 mm Module S { } }\n");
  const DrovModule tree(folder / "ParentGeometryFile.dat");
  EVEvent record;
  record.Reset();
  record.runNumber = 7;
  record.spillNumber = 0;
  record.eventNumber = 0;
  EXPECT_EQ(PhoenixEventKey(record), "run 7 spill 0 event 0");
  const Json::Value event = EventValue(record, HelixSampler(tree));
  EXPECT_EQ(event["run number"], 7);
  EXPECT_EQ(event["event number"], 0);
  EXPECT_EQ(event["spill number"], 0);
  EXPECT_EQ(event["eventNumber"], 0);
  EXPECT_EQ(event["runNumber"], 7);
  const Json::Value empty(Json::arrayValue);
  const std::map<std::string, std::vector<std::string>> collections = {
      {"Hits", {"TOFPoints"}},
      {"Vertices", {"TKDSpacePoints", "TKDTrackPoints", "TKUSpacePoints", "TKUTrackPoints"}},
      {"Tracks", {"TKDHelicalTrackTest", "TKDStraightTrack", "TKUHelicalTrackTest", "TKUStraightTrack"}},
  };
  for (const auto& [type, names] : collections) {
    // getMemberNames returns the names sorted, so the expected lists are in that order, and the
    // equality also rules out further collections. A missing collection would read as null, which
    // is not equal to the empty array.
    EXPECT_EQ(event[type].getMemberNames(), names) << type;
    for (const std::string& name : names) EXPECT_EQ(event[type][name], empty) << name;
  }
}

TEST(PhoenixEventTest, ColoursAreWrittenAsEachTypeReadsThem) {
  const TemporaryFolder folder;
  // Only Tracker0 is described, so there is no module in which a downstream helix could be
  // sampled.
  formstest::WriteFile(folder / "ParentGeometryFile.dat",
                       "Module Tracker0.dat { Dimensions 350 900 350 mm Module S { } }\n");
  const DrovModule tree(folder / "ParentGeometryFile.dat");
  EVEvent record;
  record.Reset();
  // The points are set at indexes above 0 on purpose of the checks below: absent ones before them
  // are skipped, so each is found at index 0 of its JSON array, and the track point set at index 2
  // still reports station 3.
  record.tofPoints[1].SetXYZ(1, 2, 3);
  record.tkuTrackPointPositions[2].SetXYZ(4, 5, 6);
  record.tkuTrackPointMomenta[2].SetXYZ(0.5, -0.25, 200);
  record.tkdSpacePoints = {VANT::ThreeVector(7, 8, 9)};
  record.tkuStraightTrack[1].SetXYZ(1, 1, 15109);
  record.tkuHelicalTrack = {10, -5, 80, 0.2, 0.5, 0, 0, 0};
  const Json::Value event = EventValue(record, HelixSampler(tree));
  // Hits and tracks take their colours with the prefix 0x, vertices with #. The digits are the
  // same hexadecimal levels in both.
  EXPECT_EQ(event["Hits"]["TOFPoints"][0]["color"], "0x00ffff");
  EXPECT_EQ(event["Vertices"]["TKUTrackPoints"][0]["color"], "#ffff00");
  EXPECT_EQ(event["Vertices"]["TKUTrackPoints"][0]["station"], 3);
  EXPECT_EQ(event["Vertices"]["TKUTrackPoints"][0]["pz"], 200.0);
  EXPECT_EQ(event["Vertices"]["TKDSpacePoints"][0]["color"], "#ff4c00");
  EXPECT_EQ(event["Tracks"]["TKUStraightTrack"][0]["color"], "0xff0000");
  EXPECT_EQ(event["Tracks"]["TKUStraightTrack"][0]["pos"].size(), 1u) << "only the point present";
  EXPECT_EQ(event["Tracks"]["TKUHelicalTrackTest"][0]["color"], "0xff0000");
  EXPECT_EQ(event["Tracks"]["TKUHelicalTrackTest"][0]["pos"].size(), 300u);
  EXPECT_EQ(event["Tracks"]["TKDHelicalTrackTest"], Json::Value(Json::arrayValue)) << "no downstream module";
}

// Phoenix's loader shows eventData["event number"] when it tests true, else
// eventData["eventNumber"] (and the same for the run): the number it shows
// must be the event's, 0 included.
TEST(PhoenixEventTest, TheDisplayFindsEveryNumberZeroIncluded) {
  const testsupport::TemporaryFolder folder;
  formstest::WriteFile(folder / "ParentGeometryFile.dat",
                       "Module Tracker0.dat { Dimensions 350 900 350 mm Module S { } }\n"
                       "Module Tracker1.dat { Dimensions 350 900 350 mm Module S { } }\n");
  const DrovModule tree(folder / "ParentGeometryFile.dat");
  const HelixSampler helices(tree);
  // Repeats the loader's choice: asBool is false for 0 and for a missing field, and then the
  // second spelling is used. For run 1862, spill 5, event 0 the field "event number" tests false,
  // so "eventNumber" must itself hold 0; if it held the spill, 5 would be shown. A negative run
  // such as -1 tests true and is taken from the first field.
  const auto shown = [](const Json::Value& event, const char* spaced, const char* camel) {
    return event[spaced].asBool() ? event[spaced] : event[camel];
  };
  // Three different numbers in each case, so that no two can stand in for each other.
  struct Case {
    int run, spill, event;
  } const cases[] = {{1862, 5, 0}, {1862, 40, 3}, {0, 1, 2}, {-1, 2147483647, 0}, {7, 0, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE("run " + std::to_string(c.run) + " spill " + std::to_string(c.spill) + " event " +
                 std::to_string(c.event));
    EVEvent record;
    record.Reset();
    record.runNumber = c.run;
    record.spillNumber = c.spill;
    record.eventNumber = c.event;
    const Json::Value event = EventValue(record, helices);
    EXPECT_EQ(shown(event, "event number", "eventNumber"), c.event);
    EXPECT_EQ(shown(event, "run number", "runNumber"), c.run);
    EXPECT_EQ(event["event number"], c.event) << "the field written before stays";
    EXPECT_EQ(event["run number"], c.run);
    EXPECT_EQ(event["spill number"], c.spill);
    EXPECT_EQ(PhoenixEventKey(record), "run " + std::to_string(c.run) + " spill " + std::to_string(c.spill) +
                                           " event " + std::to_string(c.event));
  }
}

}  // namespace
}  // namespace EventForms
