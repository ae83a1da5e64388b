/*
 * Builds small spill documents by pasting the caller's text, unquoted and unparsed, between raw
 * string literals, so whatever spelling is given reaches the reader unchanged.
 */
#include "tests/tools/ev-export/records/NumberSlots.hh"

namespace EvExportTest {

std::string NumberInRealSlots(std::string_view number) {
  // A string_view cannot be joined to a literal with +, hence the copy.
  const std::string n(number);
  return R"({"run_number":1,"spill_number":2,"recon_events":[{"tof_event":{"tof_space_points":{"tof0":[)"
         R"({"global_pos_x":)" +
         n + R"(,"global_pos_y":)" + n +
         R"(,"global_pos_z":0}]}},)"
         R"("sci_fi_event":{"clusters":[{"tracker":0,"station":1,"plane":2,"alpha":)" +
         n + R"(,"position":{"x":1,"y":)" + n + R"(,"z":2}}],"straight_pr_tracks":[{"tracker":1,"x0":)" + n +
         R"(,"mx":0,"y0":0,"my":)" + n + "}]}}]}";
}

// The text lands twice, as the run number and as a spacepoint's tracker.
std::string NumberInIntegerSlots(std::string_view number) {
  const std::string n(number);
  return R"({"run_number":)" + n +
         R"(,"spill_number":2,"recon_events":[{"sci_fi_event":{"spacepoints":[)"
         R"({"tracker":)" +
         n + R"(,"station":1,"position":{"x":0,"y":0,"z":0}}]}}]})";
}

}  // namespace EvExportTest
