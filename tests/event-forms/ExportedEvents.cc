/*
 * Supplies the tests with exported events and a few file and process helpers. A spill document,
 * read from the bundled sample or built here as JSON text, is parsed, converted to a spill and
 * exported event by event, and the caller gets each record with the name and path of its file. The
 * paths lie in the output folder of the sandbox passed in. Trouble with the sample, an export or a
 * file is thrown as std::runtime_error, while Run reports a command that failed to start as -1.
 */
#include "tests/event-forms/ExportedEvents.hh"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "Converters/JsonCppSpillConverter.hh"
#include "Utils/JsonWrapper.hh"
#include "event-viewer/EVExporter.hh"

extern char** environ;

namespace formstest {

std::vector<std::string> BundledSample() {
  std::ifstream in(testsupport::SourceDir() + "/data/sample/spills.jsonl");
  std::vector<std::string> documents;
  // A file that cannot be opened yields no lines, so a missing sample and an empty one both end at
  // the throw below.
  for (std::string line; std::getline(in, line);) documents.push_back(line);
  if (documents.empty()) throw std::runtime_error("the bundled sample is missing");
  return documents;
}

std::string HelixRichSpill() {
  // Reference z far below the tracker gives many samples; the last event's
  // reaches the sample cap.
  const double referenceZ[] = {0, -1500, -4000, -9000, -40000};
  std::ostringstream spill;
  spill << "{\"daq_event_type\":\"physics_event\",\"run_number\":1862,\"spill_number\":77,\"recon_events\":[";
  for (int e = 0; e < 5; ++e) {
    if (e > 0) spill << ',';
    spill << "{\"tof_event\":{\"tof_space_points\":{\"tof1\":[{\"global_pos_x\":" << 3 * e
          << ",\"global_pos_y\":-4.5,\"global_pos_z\":12500.25}]}},\"sci_fi_event\":{\"helical_pr_tracks\":[";
    for (int tracker = 0; tracker < 2; ++tracker) {
      if (tracker > 0) spill << ',';
      // The parameters shift with the event, so no two events share a helix: e = 2 gives circle_x0
      // 10.5, radius 83.3, dsdz 0.157 and reference z -4000.
      spill << "{\"tracker\":" << tracker << ",\"circle_x0\":" << 12.5 - e << ",\"circle_y0\":" << -7.25 * tracker
            << ",\"radius\":" << 61.3 + 11 * e << ",\"dsdz\":" << 0.137 + 0.01 * e << ",\"line_sz_c\":" << -0.4
            << ",\"reference_position\":{\"x\":0,\"y\":0,\"z\":" << referenceZ[e] << "}}";
    }
    spill << "],\"spacepoints\":[{\"tracker\":1,\"station\":2,\"position\":{\"x\":1.5,\"y\":2.25,\"z\":19104.5}}]";
    spill << ",\"clusters\":[{\"tracker\":1,\"station\":2,\"plane\":1,\"alpha\":17.5,"
             "\"position\":{\"x\":0,\"y\":0,\"z\":19104.5}}]}}";
  }
  spill << "]}";
  return spill.str();
}

std::vector<ExportedEvent> ExportEvents(const std::vector<std::string>& documents,
                                        const testsupport::ExportSandbox& sandbox) {
  std::vector<ExportedEvent> events;
  for (const std::string& text : documents) {
    const Json::Value document = VANT::JsonWrapper::StringToJson(text);
    // The converter's result is owned by data for this turn of the loop only; spill and the reader
    // built on it are not used beyond it.
    const std::unique_ptr<VANT::Data> data(VANT::JsonCppSpillConverter().convert(&document));
    VANT::Spill* spill = data->GetSpill();
    // Other kinds of spill, and physics spills without reconstructed events, are passed over
    // without an error.
    if (!spill || spill->GetDaqEventType() != "physics_event" || !spill->GetReconEvents()) continue;
    EventViewer::EVExporter reader(spill);
    for (std::size_t i = 0; i < spill->GetReconEvents()->size(); ++i) {
      if (reader.ReadOneEvent(static_cast<int>(i), "exp", 0, 0) == 0) {
        throw std::runtime_error("event " + std::to_string(i) + " could not be exported");
      }
      const EventViewer::EVEvent& record = reader.GetEvent();
      const std::string name = "DROVEvent_" + std::to_string(record.runNumber) + "_" +
                               std::to_string(record.spillNumber) + "_" + std::to_string(record.eventNumber) +
                               ".heprep";
      // The list keeps its own copy of the record, since the reader moves on to another event in
      // the next turn.
      events.push_back({record, name, sandbox.OutputFolder() + "/" + name});
    }
  }
  return events;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
  // Flushing brings a failed write to light here; the stream's destructor would drop the error
  // silently.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

int Run(const std::vector<std::string>& arguments, std::string* output) {
  std::string log = (std::filesystem::temp_directory_path() / "forms-run-XXXXXX").string();
  // mkstemp writes the name it chose over the X's, so log holds the real path from here on.
  const int logDescriptor = mkstemp(&log[0]);
  if (logDescriptor < 0) return -1;
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both streams are sent to the same open file and share its offset, so output and errors follow
  // one another instead of overwriting each other.
  posix_spawn_file_actions_adddup2(&actions, logDescriptor, 1);
  posix_spawn_file_actions_adddup2(&actions, logDescriptor, 2);
  pid_t child = 0;
  const int failure = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(logDescriptor);
  int status = 0;
  bool waited = failure == 0;
  while (waited && waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) waited = false;
  }
  // Read by name, as the parent's descriptor is closed by now, and only after the wait, when the
  // command has finished writing.
  if (output) *output = ReadFile(log);
  unlink(log.c_str());
  // A command ended by a signal has no exit status and so gives -1 as well.
  return waited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace formstest
