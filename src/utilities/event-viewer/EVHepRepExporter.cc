#include "event-viewer/EVHepRepExporter.hh"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string_view>
#include <utility>

#include "Utils/Exception.hh"
#include "event-viewer/ClusterValues.hh"
#include "event-viewer/DisplayStyle.hh"
#include "event-viewer/EVExportRun.hh"
#include "event-viewer/FolderLock.hh"
#include "event-viewer/HelixSampler.hh"
#include "event-viewer/HepRepXMLWriter.hh"
#include "event-viewer/MergeFilters.hh"

extern char** environ;

namespace EventViewer {

namespace {

const char kDataFile[] = "data.heprep";
constexpr size_t kChunkSize = 1 << 18;  // bytes per read and per output buffer

void WritePoint(HepRepXMLWriter& writer, const VANT::ThreeVector& point) {
  if (!IsPresent(point)) return;
  writer.addPrimitive();
  writer.addPoint(point.x(), point.y(), point.z());
}

// Each type the exporter writes holds its values in one instance of its own.
void AddTypeInstance(HepRepXMLWriter& writer, const char* type, int depth) {
  writer.addType(type, depth);
  writer.addInstance();
}

// A top type of the event, with how its primitives are drawn.
void AddEventType(HepRepXMLWriter& writer, const char* type, const char* drawAs) {
  AddTypeInstance(writer, type, 0);
  writer.addAttValue(display::kDrawAs, drawAs);
}

void WriteColour(HepRepXMLWriter& writer, const char* name, const Colour& colour) {
  writer.addAttValue(name, colour.red, colour.green, colour.blue);
}

void WriteAttDef(HepRepXMLWriter& writer, const AttributeDefinition& definition) {
  writer.addAttDef(definition.name, definition.description, definition.type, definition.unit);
}

// Warns when the tracker's helix cannot be placed.
void ReportPlacement(const HelixSampler& helices, Tracker tracker) {
  const char* moduleName = HelixSampler::ModuleName(tracker);
  switch (helices.PlacementOf(tracker)) {
    case HelixSampler::Placement::placed:
      break;
    case HelixSampler::Placement::noModule:
      std::cerr << "WARNING: No module " << moduleName
                << " in the geometry module tree! Its helical track is not drawn." << std::endl;
      break;
    case HelixSampler::Placement::noDaughter:
      std::cerr << "WARNING: Module " << moduleName
                << " has no daughter to place its helical track! The track is not drawn." << std::endl;
      break;
  }
}

// Samples the helix into samples and writes them, and their numbers as written into text when it is given.
void WriteHelix(HepRepXMLWriter& writer, const HelixSampler& helices, Tracker tracker, const char* type,
                const std::vector<double>& p, HelixSamples& samples, std::string* text) {
  AddTypeInstance(writer, type, 1);
  writer.addPrimitive();
  const HelixSampler::Outcome outcome = helices.Sample(tracker, p, samples);
  if (text) {
    text->clear();
    text->reserve(samples.size() * 3 * 9);  // about as many characters as a number has, with its space
    for (const HelixPoint& point : samples) writer.addPoint(point.x, point.y, point.z, *text);
  } else {
    for (const HelixPoint& point : samples) writer.addPoint(point.x, point.y, point.z);
  }
  if (outcome == HelixSampler::Outcome::tooFewParameters) {
    std::cerr << "WARNING: " << type << " has " << p.size() << " parameters instead of 8! The track is not drawn."
              << std::endl;
  } else if (outcome == HelixSampler::Outcome::capped) {
    std::cerr << "WARNING: " << type << " reached " << helices.MaxSamples() << " samples from reference z = " << p[7]
              << " mm! The rest of the track is not drawn." << std::endl;
  }
}

// Puts the standard streams' buffers back on every way out of a scope. Only
// a buffer that was changed is set, so that exporters on other threads, which
// share the streams, see no write to them.
class StreamBufferGuard {
 public:
  StreamBufferGuard() : out(std::cout.rdbuf()), err(std::cerr.rdbuf()) {}
  ~StreamBufferGuard() {
    if (std::cout.rdbuf() != out) std::cout.rdbuf(out);
    if (std::cerr.rdbuf() != err) std::cerr.rdbuf(err);
  }
  StreamBufferGuard(const StreamBufferGuard&) = delete;
  StreamBufferGuard& operator=(const StreamBufferGuard&) = delete;

 private:
  std::streambuf* out;  // not owned
  std::streambuf* err;  // not owned
};

bool SameFile(std::FILE* file, const struct stat& other) {
  struct stat info;
  return fstat(fileno(file), &info) == 0 && info.st_dev == other.st_dev && info.st_ino == other.st_ino;
}

// The module tree of the settings, built by build(path), and their fallback
// when that one cannot be read.
template <typename Build>
auto ReadTreeWith(const EVExportSettings& settings, Build build) -> decltype(build(std::string())) {
  // The tree's reader may redirect the standard streams; they are put back
  // however it ends.
  StreamBufferGuard streams;
  try {
    return build(settings.moduleTree);
  } catch (VANT::Exceptions::Exception& exception) {
    std::cerr << "Caught exception while building DrovModules" << std::endl;
    exception.Print();
    return build(settings.fallbackModuleTree);
  }
}

// The output file of a merge, written through a buffer of the caller's.
// Only a regular file that this merge created or truncated is removed when it
// cannot be completed (never a device such as /dev/full).
class MergeOutput {
 public:
  // Opens path as fopen's "wb" does, emptied, written through buffer, or
  // unbuffered when there is none; false from ok() when it cannot be opened,
  // with OpenError() the errno. The file that is the input `kept` (by device
  // and inode), if given, is left as it is: then ok() is false and IsKept()
  // true. Told from the open file, that costs no look-up of the path unless
  // the open fails.
  MergeOutput(const std::string& path, char* buffer, size_t size, const FileStamp* kept = nullptr) : path(path) {
    Open(kept);
    if (file) std::setvbuf(file.get(), buffer, buffer ? _IOFBF : _IONBF, size);
  }

  bool ok() const { return file != nullptr; }
  bool IsKept() const { return isKept; }
  int OpenError() const { return openError; }
  std::FILE* get() const { return file.get(); }
  // Closes the file; false, with errno set, when its last bytes cannot be written.
  bool Close() { return std::fclose(file.release()) == 0; }
  void Abandon() { file.reset(); }
  // The end of the message on an incomplete file, which is removed if it can be.
  const char* RemoveIncomplete() const {
    struct stat now;
    const bool same =
        removable && stat(path.c_str(), &now) == 0 && now.st_dev == created.st_dev && now.st_ino == created.st_ino;
    return same && unlink(path.c_str()) == 0 ? " is incomplete and was removed." : " is incomplete.";
  }

 private:
  static bool Is(const struct stat& info, const FileStamp& stamp) {
    return info.st_dev == stamp.device && info.st_ino == stamp.inode;
  }

  void Open(const FileStamp* kept) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
      openError = errno;
      // An input that cannot be opened for writing (read-only, a running
      // program) is the input all the same: only its path can tell.
      struct stat named;
      isKept = kept != nullptr && stat(path.c_str(), &named) == 0 && Is(named, *kept);
      return;
    }
    if (fstat(fd, &created) != 0) return Fail(fd);
    if (kept != nullptr && Is(created, *kept)) {
      close(fd);
      isKept = true;
      return;
    }
    // Emptied only once it is known not to be the input.
    if (S_ISREG(created.st_mode) && created.st_size > 0 && ftruncate(fd, 0) != 0) return Fail(fd);
    file.reset(fdopen(fd, "wb"));
    if (!file) return Fail(fd);
    removable = S_ISREG(created.st_mode);
  }

  // A failed open leaves nothing open.
  void Fail(int fd) {
    openError = errno;
    close(fd);
  }

  const std::string& path;
  merge::File file;
  struct stat created {};
  bool removable = false;
  bool isKept = false;
  int openError = 0;
};

std::string WriteFailure(const std::string& outputFile, int error, const MergeOutput& output) {
  const char* outcome = output.RemoveIncomplete();
  return "ERROR: Could not write output heprep file " + outputFile + ": " + std::strerror(error) + "! The file" +
         outcome;
}

// Writes every piece, in order, through short writes and interrupted calls;
// false, with errno set, when a write fails.
bool WriteVector(int fd, const struct iovec* pieces, int count) {
  std::vector<struct iovec> left(pieces, pieces + count);
  size_t first = 0;
  while (first < left.size()) {
    if (left[first].iov_len == 0) {
      ++first;
      continue;
    }
    const ssize_t wrote = writev(fd, &left[first], static_cast<int>(left.size() - first));
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    auto done = static_cast<size_t>(wrote);
    while (first < left.size() && done >= left[first].iov_len) done -= left[first++].iov_len;
    if (first < left.size()) {
      left[first].iov_base = static_cast<char*>(left[first].iov_base) + done;
      left[first].iov_len -= done;
    }
  }
  return true;
}

void ReportWriteFailure(const std::string& outputFile, int error, const MergeOutput& output) {
  std::cerr << WriteFailure(outputFile, error, output) << std::endl;
}

const char kNoGeometryWarning[] =
    "WARNING: Detector geometry file not defined! Modify and source configure.sh or "
    "choose geometry file using selection button (if using GUI). Not writting output heprep file!";

}  // namespace

EVHepRepExporter::EVHepRepExporter(EVEvent event, EVExportRun* run) : drawn{std::move(event), {}, {}}, run(run) {}

std::string EVHepRepExporter::OutputFileName(int runNumber, int spillNumber, int eventNumber) {
  std::string name = "DROVEvent_";
  name += std::to_string(runNumber);
  name += "_";
  name += std::to_string(spillNumber);
  name += "_";
  name += std::to_string(eventNumber);
  name += ".heprep";
  return name;
}

std::string EVHepRepExporter::ComposeOutputPath(const char* destDir, int runNumber, int spillNumber, int eventNumber) {
  const std::string folder = destDir ? std::string(destDir) + "/" : std::string("./");
  return folder + OutputFileName(runNumber, spillNumber, eventNumber);
}

void EVHepRepExporter::Export(int display) {
  // Taken before the writer exists, so that on every way out the writer has
  // closed the data file before another exporter may open it.
  // In memory no file of the working folder is written: there is nothing to take turns with.
  std::optional<FolderLock> folderLock;
  if (run == nullptr) folderLock.emplace(".");  // the working folder, where the data file lives
  HepRepXMLWriter writer;
  // Without a run every phase reads the environment as it then is.
  const std::optional<std::string> destination =
      run ? run->Settings().destination : EVExportSettings::FromEnvironment().destination;
  const EVEvent& event = drawn.record;
  std::string outputPath = ComposeOutputPath(destination ? destination->c_str() : nullptr, event.runNumber,
                                             event.spillNumber, event.eventNumber);
  OpenData(writer);

  using display::kDownstream;
  using display::kUpstream;
  WriteTOFPoints(writer);
  AddEventType(writer, display::kTrackPoints, display::kPoint);
  for (const Tracker tracker : kTrackers) WriteTrackPoints(writer, ViewOf(event, tracker));
  AddEventType(writer, display::kSpacePoints, display::kPoint);
  for (const Tracker tracker : kTrackers) WriteSpacePoints(writer, ViewOf(event, tracker));
  AddEventType(writer, display::kStraightTracks, display::kLine);
  WriteColour(writer, display::kLineColour, display::kTrackColour);
  const TrackerView upstream = ViewOf(event, Tracker::upstream);
  const TrackerView downstream = ViewOf(event, Tracker::downstream);
  WriteStraightTrack(writer, upstream);

  BuildGeometryTree();

  const HelixSampler helices(*geometryRoot);
  tkuModules = helices.Modules(Tracker::upstream);
  ReportPlacement(helices, Tracker::upstream);
  if (!helices.CanSample()) {
    std::cerr << "WARNING: Sampling length " << helices.Length() << " mm of "
              << HelixSampler::ModuleName(Tracker::upstream)
              << " gives no sampling step of at least 1 mm! Helical tracks not drawn." << std::endl;
  }
  const bool keepText = run && run->Settings().helixText;
  WriteHelix(writer, helices, Tracker::upstream, kUpstream.helicalTrack, upstream.helicalTrack,
             drawn.helices[static_cast<int>(Tracker::upstream)],
             keepText ? &drawn.helixText[static_cast<int>(Tracker::upstream)] : nullptr);
  WriteStraightTrack(writer, downstream);
  tkdModules = helices.Modules(Tracker::downstream);
  ReportPlacement(helices, Tracker::downstream);
  WriteHelix(writer, helices, Tracker::downstream, kDownstream.helicalTrack, downstream.helicalTrack,
             drawn.helices[static_cast<int>(Tracker::downstream)],
             keepText ? &drawn.helixText[static_cast<int>(Tracker::downstream)] : nullptr);

  writer.close();
  // In a run the observer hears how the file came out before the message that
  // tells a person; without one, each message is written as it comes.
  MergeOutcome merged;
  const auto tell = [this, &merged](std::string message) {
    if (run) {
      merged.message = std::move(message);
    } else {
      std::cerr << message << std::endl;
    }
  };
  // A data file the writer could not complete (a full disk, an unwritable
  // folder, a stale file it could not replace) must not become an output file:
  // without it the merge reports the missing data file and writes nothing; one
  // that cannot be removed is not merged at all.
  bool mergeData = true;
  if (!writer.good()) {
    tell("ERROR: Could not complete " + (run ? "the event's data" : "data file " + std::string(kDataFile)) +
         " needed for output to heprep! Not writing output heprep file " + outputPath + "!");
    mergeData = run != nullptr ? false : unlink(kDataFile) == 0 || errno == ENOENT;
  }

  const std::optional<std::string> geometry =
      run ? run->Settings().geometryFile : EVExportSettings::FromEnvironment().geometryFile;
  if (!mergeData) {
    // Told above.
  } else if (geometry) {
    std::string geometryFile = *geometry;
    std::string dataFile = kDataFile;
    if (run != nullptr) {
      merged = MergeInMemory(geometryFile, outputPath);
    } else {
      Concatenate(geometryFile, dataFile, outputPath);
    }
  } else {
    tell(kNoGeometryWarning);
  }

  if (run) {
    run->EventFinished(
        drawn, {OutputFileName(event.runNumber, event.spillNumber, event.eventNumber), merged.written, merged.error});
    if (!merged.message.empty()) std::cerr << merged.message << std::endl;
  }

  if (folderLock) {
    std::remove(kDataFile);
    folderLock->Release();  // the viewer may stay open for long; the folder is free again
  }

  if (display != 0) StartViewer(display, outputPath);
}

void EVHepRepExporter::WriteTOFPoints(HepRepXMLWriter& writer) const {
  AddEventType(writer, display::kTofPoints, display::kPoint);
  writer.addAttValue(display::kMarkName, display::kBox);
  WriteColour(writer, display::kMarkColour, display::kTofColour);
  for (const VANT::ThreeVector& point : drawn.record.tofPoints) WritePoint(writer, point);
}

void EVHepRepExporter::WriteTrackPoints(HepRepXMLWriter& writer, const TrackerView& tracker) const {
  const std::vector<VANT::ThreeVector>& positions = tracker.trackPointPositions;
  const std::vector<VANT::ThreeVector>& momenta = tracker.trackPointMomenta;
  AddTypeInstance(writer, tracker.names.trackPoints, 1);
  writer.addAttValue(display::kMarkName, display::kCross);
  WriteColour(writer, display::kMarkColour, display::kTrackPointColour);
  const size_t stations = std::min(positions.size(), momenta.size());
  for (size_t s = 0; s < stations; ++s) {
    AddTypeInstance(writer, tracker.names.trackPoint, 2);
    for (const AttributeDefinition& component : display::kMomentum) WriteAttDef(writer, component);
    writer.addAttValue(display::kMomentum[0].name, momenta[s].x());
    writer.addAttValue(display::kMomentum[1].name, momenta[s].y());
    writer.addAttValue(display::kMomentum[2].name, momenta[s].z());
    WritePoint(writer, positions[s]);
  }
}

void EVHepRepExporter::WriteSpacePoints(HepRepXMLWriter& writer, const TrackerView& tracker) const {
  const std::vector<VANT::ThreeVector>& points = tracker.spacePoints;
  AddTypeInstance(writer, tracker.names.spacePoints, 1);
  writer.addAttValue(display::kMarkName, display::kCross);
  WriteColour(writer, display::kMarkColour, display::kSpacePointColour);
  for (size_t i = 0; i < points.size(); ++i) {
    AddTypeInstance(writer, tracker.names.spacePoint, 2);
    for (size_t p = 0; p < 3; ++p) {
      WriteAttDef(writer, display::kClusterAlpha[p]);
      WriteAttDef(writer, display::kClusterZ[p]);
    }
    for (const ClusterValue& cluster : ClusterValues(tracker.clusters, i)) {
      writer.addAttValue(cluster.attribute->name, cluster.value);
    }
    WritePoint(writer, points[i]);
  }
}

void EVHepRepExporter::WriteStraightTrack(HepRepXMLWriter& writer, const TrackerView& tracker) const {
  AddTypeInstance(writer, tracker.names.straightTrack, 1);
  writer.addPrimitive();
  // Both ends go into the one primitive, so the line joins them.
  for (const VANT::ThreeVector& point : tracker.straightTrack) {
    if (IsPresent(point)) writer.addPoint(point.x(), point.y(), point.z());
  }
}

void EVHepRepExporter::OpenData(HepRepXMLWriter& writer) {
  if (run != nullptr) {
    writer.openInMemory(run->DataText());
  } else {
    writer.open(kDataFile);
  }
}

void EVHepRepExporter::BuildGeometryTree() {
  if (run != nullptr) {
    geometryRoot = ReadTreeWith(run->Settings(), [this](const std::string& path) { return run->ModuleTree(path); });
  } else {
    geometryRoot = ReadModuleTree();
  }
}

std::unique_ptr<DrovModule> EVHepRepExporter::ReadModuleTree() {
  return ReadTreeWith(EVExportSettings::FromEnvironment(),
                      [](const std::string& path) { return std::make_unique<DrovModule>(path); });
}

void EVHepRepExporter::StartViewer(int display, const std::string& outputPath) const {
  std::cout << display << std::endl;
  std::vector<std::string> arguments;
  const EVExportSettings settings = run ? run->Settings() : EVExportSettings::FromEnvironment();
  const std::optional<std::string>& javaDir = settings.javaHome;
  if (javaDir) {
    arguments.push_back(*javaDir + "/bin/java");
    arguments.push_back("-jar");
  } else {
    std::cerr << "WARNING: No java directory selected! HepRApp display unavailable! "
              << "Select directory in which your JRE can be found!" << std::endl;
  }
  const std::optional<std::string>& heprappDir = settings.heprappFolder;
  if (heprappDir) {
    arguments.push_back(*heprappDir + "/HepRApp.jar");
    arguments.push_back("-file");
  } else {
    std::cerr << "WARNING: No HepRapp directory selected! HepRApp display unavailable! "
              << "Select directory in which your HepRApp.jar can be found!" << std::endl;
  }
  arguments.push_back(outputPath);

  std::string invocation;
  for (const std::string& argument : arguments) {
    if (!invocation.empty()) invocation += ' ';
    invocation += argument;
  }
  std::cout << invocation << std::endl;
  if (!javaDir || !heprappDir) return;

  // An argument vector, no shell: the paths reach the viewer as they are.
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(&argument[0]);
  argv.push_back(nullptr);
  pid_t child = 0;
  const int failure = posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ);
  if (failure != 0) {
    std::cerr << "WARNING: Could not start the HepRApp viewer " << arguments[0] << ": " << std::strerror(failure)
              << std::endl;
    return;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

bool EVHepRepExporter::Concatenate(std::string& geometryFile, std::string& dataFile, std::string& outputFile) {
  using merge::Copy;
  using merge::File;
  File geometry(std::fopen(geometryFile.c_str(), "rb"));
  if (!geometry) {
    std::cerr << "ERROR: Could not open geometry file needed for output to heprep!" << std::endl;
    return false;
  }
  File data(std::fopen(dataFile.c_str(), "rb"));
  if (!data) {
    std::cerr << "ERROR: Could not open data file needed for output to heprep!" << std::endl;
    return false;
  }
  // Truncating an input would destroy what is about to be copied.
  struct stat existing;
  if (stat(outputFile.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
      (SameFile(geometry.get(), existing) || SameFile(data.get(), existing))) {
    std::cerr << "ERROR: Output heprep file " << outputFile << " is one of its input files!" << std::endl;
    return false;
  }
  // The read buffer, then the output's buffer: without one of its own the
  // stream would write the file in pieces of a few kilobytes. Declared before
  // the output, which writes through it until it is closed; never zeroed, as
  // every byte is written before it is read.
  std::unique_ptr<char[]> buffers(new char[2 * kChunkSize]);
  MergeOutput output(outputFile, buffers.get() + kChunkSize, kChunkSize);
  if (!output.ok()) {
    std::cerr << "ERROR: Could not open temporary file needed for output to heprep!" << std::endl;
    return false;
  }

  int error = 0;
  merge::GeometryLineFilter geometryLines(output.get());
  const char* input = "geometry";
  Copy copy = merge::Pump(geometry.get(), geometryLines, buffers.get(), kChunkSize, error);
  if (copy == Copy::done) {
    merge::DataLineFilter dataLines(output.get());
    input = "data";
    copy = merge::Pump(data.get(), dataLines, buffers.get(), kChunkSize, error);
  }
  if (copy == Copy::readFailed) {
    output.Abandon();
    const char* outcome = output.RemoveIncomplete();
    std::cerr << "ERROR: Could not read " << input << " file needed for output to heprep: " << std::strerror(error)
              << "! Output file " << outputFile << outcome << std::endl;
    return false;
  }
  // The last buffered bytes reach the file only at close: a full disk may show then.
  if (!output.Close() && copy == Copy::done) {
    copy = Copy::writeFailed;
    error = errno;
  }
  if (copy == Copy::writeFailed) {
    ReportWriteFailure(outputFile, error, output);
    return false;
  }
  return true;
}

EVHepRepExporter::MergeOutcome EVHepRepExporter::MergeInMemory(const std::string& geometryFile,
                                                               const std::string& outputFile) {
  const std::string* head = nullptr;
  int error = 0;
  switch (run->GeometryHead(geometryFile, head, error)) {
    case EVExportRun::Geometry::read:
      break;
    case EVExportRun::Geometry::cannotOpen:
      return {false, error, "ERROR: Could not open geometry file needed for output to heprep!"};
    case EVExportRun::Geometry::cannotRead:
      return {false, error,
              "ERROR: Could not read geometry file needed for output to heprep: " + std::string(std::strerror(error)) +
                  "! Not writing output heprep file " + outputFile + "!"};
  }
  // The data's lines after its three header lines, the merge's rule, are the
  // end of its text: the file is the geometry's kept lines and that end,
  // written from where they lie in one call, with no copy.
  const std::string_view data = run->DataText().view();
  size_t body = 0;
  for (int line = 0; line < 3 && body != std::string_view::npos; ++line) {
    body = data.find('\n', body);
    if (body != std::string_view::npos) ++body;
  }
  if (body == std::string_view::npos) body = data.size();
  static const char kNewline = '\n';
  const bool endsLine = body == data.size() || data.back() == '\n';
  const struct iovec pieces[] = {{const_cast<char*>(head->data()), head->size()},
                                 {const_cast<char*>(data.data() + body), data.size() - body},
                                 {const_cast<char*>(&kNewline), endsLine ? 0u : 1u}};
  // Truncating the geometry would destroy what the run goes on copying.
  MergeOutput output(outputFile, nullptr, 0, &run->GeometryStamp());
  if (output.IsKept()) return {false, 0, "ERROR: Output heprep file " + outputFile + " is one of its input files!"};
  if (!output.ok()) {
    return {false, output.OpenError(), "ERROR: Could not open temporary file needed for output to heprep!"};
  }
  bool written = WriteVector(fileno(output.get()), pieces, 3);
  if (!written) error = errno;
  if (!output.Close() && written) {
    written = false;
    error = errno;
  }
  if (!written) return {false, error, WriteFailure(outputFile, error, output)};
  return {true, 0, ""};
}

}  // namespace EventViewer
