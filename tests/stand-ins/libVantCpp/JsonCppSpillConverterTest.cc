/*
 * Checks how a spill document in JSON becomes a Data tree, and what missing, extreme or malformed
 * fields lead to. Most tests pass text through SpillDocuments::Convert and then read the result
 * through its getters, or catch the exception and compare its message, which holds the path to the
 * faulty field. The last test calls the converter directly, because no text can stand for a null
 * document pointer: the text "null" is a JSON value and a different case.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "Converters/JsonCppSpillConverter.hh"
#include "Utils/Exception.hh"
#include "errors/NullInputException.hh"
#include "tests/stand-ins/libVantCpp/SpillDocuments.hh"

namespace VANT {
namespace {

// The values are read and not computed, so EXPECT_DOUBLE_EQ with its tolerance of a few units in
// the last place is enough.
void ExpectVector(const ThreeVector& v, double x, double y, double z) {
  EXPECT_DOUBLE_EQ(v.X(), x);
  EXPECT_DOUBLE_EQ(v.Y(), y);
  EXPECT_DOUBLE_EQ(v.Z(), z);
}

TEST(JsonCppSpillConverterTest, EveryKindOfRecordReadsBackAsWritten) {
  // Everything below is reached by reference or raw pointer into this tree, so data has to stay
  // alive until the end of the test.
  const std::unique_ptr<Data> data = SpillDocuments::Convert(SpillDocuments::Full());
  const Spill* spill = data->GetSpill();
  ASSERT_NE(spill, nullptr);
  EXPECT_EQ(spill->GetDaqEventType(), "physics_event");
  EXPECT_EQ(spill->GetRunNumber(), 512);
  EXPECT_EQ(spill->GetSpillNumber(), 40);
  const ReconEventPArray* events = spill->GetReconEvents();
  ASSERT_NE(events, nullptr);
  ASSERT_EQ(events->size(), 3u);
  // A null entry stays in the list as a null pointer. The event after it therefore keeps index 2,
  // and code that walks the list has to test each entry.
  EXPECT_EQ((*events)[1], nullptr);

  const ReconEvent& first = *(*events)[0];
  ASSERT_NE(first.GetTOFEvent(), nullptr);
  const TOFEventSpacePoint& tof = first.GetTOFEvent()->GetTOFEventSpacePoint();
  // The size is asserted before any indexing, here and for each list below, because a failed
  // ASSERT ends the test before an element that does not exist is read.
  ASSERT_EQ(tof.GetTOF0SpacePointArray().size(), 2u);
  EXPECT_DOUBLE_EQ(tof.GetTOF0SpacePointArray()[0].GetGlobalPosX(), 1.0);
  EXPECT_DOUBLE_EQ(tof.GetTOF0SpacePointArray()[0].GetGlobalPosY(), 2.0);
  EXPECT_DOUBLE_EQ(tof.GetTOF0SpacePointArray()[0].GetGlobalPosZ(), 3.0);
  EXPECT_DOUBLE_EQ(tof.GetTOF0SpacePointArray()[1].GetGlobalPosZ(), 6.0);  // an integer is a number too
  ASSERT_EQ(tof.GetTOF1SpacePointArray().size(), 1u);
  EXPECT_DOUBLE_EQ(tof.GetTOF1SpacePointArray()[0].GetGlobalPosX(), -1.5);
  EXPECT_DOUBLE_EQ(tof.GetTOF1SpacePointArray()[0].GetGlobalPosY(), 0.25);
  EXPECT_DOUBLE_EQ(tof.GetTOF1SpacePointArray()[0].GetGlobalPosZ(), 7000.0);
  EXPECT_TRUE(tof.GetTOF2SpacePointArray().empty());  // key missing

  const SciFiEvent* scifi = first.GetSciFiEvent();
  ASSERT_NE(scifi, nullptr);
  ASSERT_EQ(scifi->GetClusters().size(), 1u);
  // The fields checked here all have different values (0, 1, 2, 0.25, 0.5, -0.5, 1200), so two
  // fields swapped in the converter would show.
  const SciFiCluster& cluster = *scifi->GetClusters()[0];
  EXPECT_EQ(cluster.GetTracker(), 0);
  EXPECT_EQ(cluster.GetStation(), 1);
  EXPECT_EQ(cluster.GetPlane(), 2);
  EXPECT_DOUBLE_EQ(cluster.GetAlpha(), 0.25);
  ExpectVector(cluster.GetPosition(), 0.5, -0.5, 1200.0);

  ASSERT_EQ(scifi->GetSpacePoints().size(), 1u);
  EXPECT_EQ(scifi->GetSpacePoints()[0]->GetTracker(), 1);
  EXPECT_EQ(scifi->GetSpacePoints()[0]->GetStation(), 5);
  ExpectVector(scifi->GetSpacePoints()[0]->GetPosition(), 1.0, 2.0, 3.0);

  ASSERT_EQ(scifi->GetStraightPRTracks().size(), 1u);
  const SciFiStraightPRTrack& straight = *scifi->GetStraightPRTracks()[0];
  EXPECT_EQ(straight.GetTracker(), 0);
  EXPECT_DOUBLE_EQ(straight.GetX0(), 1.0);
  EXPECT_DOUBLE_EQ(straight.GetMx(), 0.001);
  EXPECT_DOUBLE_EQ(straight.GetY0(), -2.0);
  EXPECT_DOUBLE_EQ(straight.GetMy(), 0.5);

  ASSERT_EQ(scifi->GetHelicalPRTracks().size(), 1u);
  // Again no two numbers are alike, which matters most for the neighbouring doubles such as the
  // circle's centre and radius, where a swap would still compile.
  const SciFiHelicalPRTrack& helix = *scifi->GetHelicalPRTracks()[0];
  EXPECT_EQ(helix.GetTracker(), 1);
  EXPECT_DOUBLE_EQ(helix.GetCircleX0(), 10.0);
  EXPECT_DOUBLE_EQ(helix.GetCircleY0(), -5.0);
  EXPECT_DOUBLE_EQ(helix.GetRadius(), 80.0);
  EXPECT_DOUBLE_EQ(helix.GetDsDz(), 0.2);
  EXPECT_DOUBLE_EQ(helix.GetLineSzC(), 0.5);
  ExpectVector(helix.GetReferencePosition(), 7.0, 8.0, 9.0);

  ASSERT_EQ(scifi->GetTracks().size(), 1u);
  const SciFiTrack& track = *scifi->GetTracks()[0];
  EXPECT_EQ(track.GetTracker(), 1);
  // The points keep the order of the document: station 3 comes first, then station 4.
  ASSERT_EQ(track.GetTrackPoints().size(), 2u);
  const SciFiTrackPoint& point = *track.GetTrackPoints()[0];
  EXPECT_EQ(point.GetTracker(), 1);
  EXPECT_EQ(point.GetStation(), 3);
  EXPECT_EQ(point.GetPlane(), 1);
  ExpectVector(point.GetPosition(), 1.0, 2.0, 3.0);
  ExpectVector(point.GetMomentum(), 0.1, -0.2, 200.0);
  EXPECT_EQ(track.GetTrackPoints()[1]->GetStation(), 4);
  ExpectVector(track.GetTrackPoints()[1]->GetMomentum(), 0.0, 0.0, 199.5);

  // An event can have a TOF part without any points: the TOF event exists and its three arrays are
  // empty. The SciFi part of this event reads as a null pointer, so callers must test for it
  // before use.
  const ReconEvent& third = *(*events)[2];
  ASSERT_NE(third.GetTOFEvent(), nullptr);
  EXPECT_TRUE(third.GetTOFEvent()->GetTOFEventSpacePoint().GetTOF0SpacePointArray().empty());
  EXPECT_TRUE(third.GetTOFEvent()->GetTOFEventSpacePoint().GetTOF1SpacePointArray().empty());
  EXPECT_TRUE(third.GetTOFEvent()->GetTOFEventSpacePoint().GetTOF2SpacePointArray().empty());
  EXPECT_EQ(third.GetSciFiEvent(), nullptr);
}

// One known key is enough to make a spill, even when its value is null, while unknown keys alone
// are ignored and make none. Fields left out read as 0 or as empty text. A null event list gives a
// null pointer, but an empty one gives a list of size 0, and the has_event_list column keeps the
// two apart.
TEST(JsonCppSpillConverterTest, WhetherASpillIsMadeAndWhatMissingPartsReadAs) {
  struct Case {
    const char* name;
    const char* text;
    bool has_spill;
    bool has_event_list;
    int spill_number;
  } const cases[] = {
      {"empty object", "{}", false, false, 0},
      {"only unknown keys", R"({"maus_event_type": "Spill", "errors": {}})", false, false, 0},
      {"spill number alone", R"({"spill_number": 7})", true, false, 7},
      {"null event list", R"({"recon_events": null})", true, false, 0},
      {"empty event list", R"({"recon_events": []})", true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<Data> data = SpillDocuments::Convert(c.text);
    // Compared with ASSERT because the getters below would go through a null spill if one was
    // expected and not made.
    ASSERT_EQ(data->GetSpill() != nullptr, c.has_spill);
    if (!c.has_spill) continue;
    EXPECT_EQ(data->GetSpill()->GetDaqEventType(), "");
    EXPECT_EQ(data->GetSpill()->GetRunNumber(), 0);
    EXPECT_EQ(data->GetSpill()->GetSpillNumber(), c.spill_number);
    EXPECT_EQ(data->GetSpill()->GetReconEvents() != nullptr, c.has_event_list);
  }
}

// The limits are 2^31 - 1 and -2^31. Both must pass the range check unchanged; the table of
// malformed documents holds -2147483649, one below the lower limit, which is refused.
TEST(JsonCppSpillConverterTest, IntegersAtTheEdgesOfIntAreKept) {
  const std::unique_ptr<Data> data =
      SpillDocuments::Convert(R"({"run_number": 2147483647, "spill_number": -2147483648})");
  EXPECT_EQ(data->GetSpill()->GetRunNumber(), std::numeric_limits<int>::max());
  EXPECT_EQ(data->GetSpill()->GetSpillNumber(), std::numeric_limits<int>::min());
}

TEST(JsonCppSpillConverterTest, NaNAndInfinitiesSurvive) {
  // NaN and Infinity are not part of standard JSON, so this depends on the reader accepting them
  // as bare words and on the converter counting them as numbers.
  const std::unique_ptr<Data> data = SpillDocuments::Convert(R"({"recon_events": [{"sci_fi_event": {
      "clusters": [{"tracker": 0, "station": 1, "plane": 0, "alpha": NaN,
                    "position": {"x": Infinity, "y": -Infinity, "z": 1.0}}]}}]})");
  const SciFiCluster& cluster = *(*data->GetSpill()->GetReconEvents())[0]->GetSciFiEvent()->GetClusters()[0];
  // NaN is unequal even to itself, so it needs isnan; the infinities can be compared directly.
  EXPECT_TRUE(std::isnan(cluster.GetAlpha()));
  EXPECT_EQ(cluster.GetPosition().X(), std::numeric_limits<double>::infinity());
  EXPECT_EQ(cluster.GetPosition().Y(), -std::numeric_limits<double>::infinity());
}

TEST(JsonCppSpillConverterTest, EachMalformedDocumentNamesItsFault) {
  // Types are strict: 512.0 is not an integer, and 4294967296 is 2^32, which would become 0 if it
  // were simply cut to 32 bits. A null is allowed as the event list or as an entry in it, but not
  // as a string or a coordinate. A required key that is absent "is missing", while one present
  // with null is of the wrong type.
  struct Case {
    const char* name;
    const char* text;
    // Holds the whole message, path included. Indices count from 0 and include null entries, so in
    // [null, null, 5] the fault is at recon_events[2]. The path grows with each level, down to
    // "track_points[0].momentum".
    const char* message;
  } const cases[] = {
      {"array document", "[1, 2]", "the spill document is not an object"},
      {"null document", "null", "the spill document is not an object"},
      {"run number as text", R"({"run_number": "512"})", "run_number is not an integer"},
      {"run number as real", R"({"run_number": 512.0})", "run_number is not an integer"},
      {"run number too large", R"({"run_number": 4294967296})", "run_number does not fit an int"},
      {"spill number too small", R"({"spill_number": -2147483649})", "spill_number does not fit an int"},
      {"spill number as bool", R"({"spill_number": true})", "spill_number is not an integer"},
      {"event type as number", R"({"daq_event_type": 7})", "daq_event_type is not a string"},
      {"event type null", R"({"daq_event_type": null})", "daq_event_type is not a string"},
      {"event list an object", R"({"recon_events": {}})", "recon_events is not an array"},
      {"event entry a number", R"({"recon_events": [null, null, 5]})", "recon_events[2] is not an object"},
      {"tof event an array", R"({"recon_events": [{"tof_event": []}]})", "recon_events[0].tof_event is not an object"},
      {"tof station an object", R"({"recon_events": [{"tof_event": {"tof_space_points": {"tof2": {}}}}]})",
       "recon_events[0].tof_event.tof_space_points.tof2 is not an array"},
      {"tof coordinate as text",
       R"({"recon_events": [{"tof_event": {"tof_space_points": {"tof0": [
           {"global_pos_x": 1, "global_pos_y": 2, "global_pos_z": 3},
           {"global_pos_x": "a", "global_pos_y": 2, "global_pos_z": 3}]}}}]})",
       "recon_events[0].tof_event.tof_space_points.tof0[1].global_pos_x is not a number"},
      {"cluster alpha missing",
       R"({"recon_events": [null, {}, {"sci_fi_event": {"clusters": [
           {"tracker": 0, "station": 1, "plane": 2, "position": {"x": 0, "y": 0, "z": 0}}]}}]})",
       "recon_events[2].sci_fi_event.clusters[0].alpha is missing"},
      {"cluster entry a number", R"({"recon_events": [{"sci_fi_event": {"clusters": [3]}}]})",
       "recon_events[0].sci_fi_event.clusters[0] is not an object"},
      {"space point z missing",
       R"({"recon_events": [{"sci_fi_event": {"spacepoints": [
           {"tracker": 0, "station": 1, "position": {"x": 0, "y": 0}}]}}]})",
       "recon_events[0].sci_fi_event.spacepoints[0].position.z is missing"},
      {"space point position an array",
       R"({"recon_events": [{"sci_fi_event": {"spacepoints": [
           {"tracker": 0, "station": 1, "position": [0, 0, 0]}]}}]})",
       "recon_events[0].sci_fi_event.spacepoints[0].position is not an object"},
      {"straight track tracker as real",
       R"({"recon_events": [{"sci_fi_event": {"straight_pr_tracks": [
           {"tracker": 0.5, "x0": 0, "mx": 0, "y0": 0, "my": 0}]}}]})",
       "recon_events[0].sci_fi_event.straight_pr_tracks[0].tracker is not an integer"},
      {"helix reference coordinate null",
       R"({"recon_events": [{"sci_fi_event": {"helical_pr_tracks": [
           {"tracker": 1, "circle_x0": 0, "circle_y0": 0, "radius": 1, "dsdz": 0, "line_sz_c": 0,
            "reference_position": {"x": null, "y": 0, "z": 0}}]}}]})",
       "recon_events[0].sci_fi_event.helical_pr_tracks[0].reference_position.x is not a number"},
      {"track point momentum missing",
       R"({"recon_events": [{"sci_fi_event": {"tracks": [{"tracker": 0, "track_points": [
           {"tracker": 0, "station": 1, "plane": 0, "position": {"x": 0, "y": 0, "z": 0}}]}]}}]})",
       "recon_events[0].sci_fi_event.tracks[0].track_points[0].momentum is missing"},
      {"track tracker missing", R"({"recon_events": [{"sci_fi_event": {"tracks": [{"track_points": []}]}}]})",
       "recon_events[0].sci_fi_event.tracks[0].tracker is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // The result is dropped, since only the exception matters. If nothing is thrown, the next
      // statement records the failure and the loop goes on with the next case.
      SpillDocuments::Convert(c.text);
      ADD_FAILURE() << "no exception";
    } catch (const Exceptions::Exception& error) {
      // The whole text is compared, so a change of wording or of path in the converter has to be
      // made in this table too.
      EXPECT_EQ(error.GetMessage(), c.message);
      EXPECT_EQ(error.GetLocation(), "JsonCppSpillConverter::_convert");
      EXPECT_EQ(error.GetErrorLevel(), Exceptions::recoverable);
    }
  }
}

TEST(JsonCppSpillConverterTest, NullDocumentIsRefusedNamingTheConverter) {
  try {
    // A null pointer is reported through NullInputException and not through the exception type of
    // the malformed documents, so a caller that handles only the latter does not see it.
    JsonCppSpillConverter().convert(nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const NullInputException& error) {
    // EXPECT_STREQ compares the characters, where EXPECT_EQ would compare two pointers. The
    // message names the converter 'JsonCppConverter', which differs from the class name
    // JsonCppSpillConverter.
    EXPECT_STREQ(error.what(), "The input to 'JsonCppConverter' was a null pointer");
  }
}

}  // namespace
}  // namespace VANT
