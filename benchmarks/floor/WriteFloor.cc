// The I/O floor of an export: writes the bytes of finished export files again,
// into the same number of fresh files, as plainly as the system allows.
//
//   bench_write_floor whole|lines|staged GEOMETRY SOURCE_DIR DEST_DIR [RUNS]
//
// Every regular file of SOURCE_DIR is read into memory first (not timed). Then,
// timed, each is written to DEST_DIR under its own name: "whole" with one write
// call per file, "lines" with one write call for the geometry part (the lines
// of GEOMETRY that the merge keeps) and one write call per line of the rest,
// the cost of flushing every line of the event's data; "staged" with one write
// call into a staging folder in DEST_DIR and a rename into DEST_DIR, as the
// command publishes a file, for files of any kind (GEOMETRY is not read).
// This is done RUNS times (default 1), the files being removed after each run
// (not timed). Prints one line per run, with the CPU time (user and system) of
// the timed part:
//   files=N bytes=B write_calls=W seconds=S cpu_seconds=C
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Source {
  std::string name;
  std::string bytes;
  std::vector<size_t> writeEnds;  // end offset of each write call, in order
};

[[noreturn]] void Die(const std::string& message) {
  std::fprintf(stderr, "bench_write_floor: %s\n", message.c_str());
  std::exit(1);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Die("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The geometry file as the merge copies it: lines opening with the closing root
// tag dropped, every kept line ended by a newline.
std::string MergedGeometry(const std::string& geometry) {
  static const std::string kRootEnd = "</heprep:heprep>";
  std::string kept;
  size_t start = 0;
  while (start < geometry.size()) {
    size_t end = geometry.find('\n', start);
    if (end == std::string::npos) end = geometry.size();
    if (geometry.compare(start, kRootEnd.size(), kRootEnd) != 0 || end - start < kRootEnd.size()) {
      kept.append(geometry, start, end - start);
      kept += '\n';
    }
    start = end + 1;
  }
  return kept;
}

std::vector<std::string> FileNames(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) Die("cannot list " + folder + ": " + std::strerror(errno));
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    struct stat info;
    if (stat((folder + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

void SplitWrites(Source& source, bool perLine, size_t geometryLength) {
  if (!perLine) {
    source.writeEnds.push_back(source.bytes.size());
    return;
  }
  size_t start = geometryLength;
  if (start > 0) source.writeEnds.push_back(start);
  while (start < source.bytes.size()) {
    size_t end = source.bytes.find('\n', start);
    end = end == std::string::npos ? source.bytes.size() : end + 1;
    source.writeEnds.push_back(end);
    start = end;
  }
}

void WriteAll(int fd, const char* data, size_t size, const std::string& path) {
  while (size > 0) {
    const ssize_t done = write(fd, data, size);
    if (done < 0) {
      if (errno == EINTR) continue;
      Die("cannot write " + path + ": " + std::strerror(errno));
    }
    data += done;
    size -= static_cast<size_t>(done);
  }
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc == 6 ? std::atoi(argv[5]) : 1;
  if ((argc != 5 && argc != 6) || runs < 1 ||
      (std::strcmp(argv[1], "whole") != 0 && std::strcmp(argv[1], "lines") != 0 &&
       std::strcmp(argv[1], "staged") != 0)) {
    std::fprintf(stderr, "usage: bench_write_floor whole|lines|staged GEOMETRY SOURCE_DIR DEST_DIR [RUNS]\n");
    return 2;
  }
  const bool perLine = std::strcmp(argv[1], "lines") == 0;
  const bool staged = std::strcmp(argv[1], "staged") == 0;
  const std::string geometry = staged ? std::string() : MergedGeometry(ReadFile(argv[2]));
  const std::string sourceDir = argv[3];
  const std::string destDir = argv[4];
  const std::string stagingDir = destDir + "/.staging";
  if (staged && mkdir(stagingDir.c_str(), 0700) != 0 && errno != EEXIST) {
    Die("cannot make " + stagingDir + ": " + std::strerror(errno));
  }

  std::vector<Source> sources;
  size_t bytes = 0, calls = 0;
  for (const std::string& name : FileNames(sourceDir)) {
    Source source{name, ReadFile(sourceDir + "/" + name), {}};
    if (!staged && source.bytes.compare(0, geometry.size(), geometry) != 0)
      Die(name + " does not begin with the geometry part of " + argv[2]);
    SplitWrites(source, perLine, geometry.size());
    bytes += source.bytes.size();
    calls += source.writeEnds.size();
    sources.push_back(std::move(source));
  }
  if (sources.empty()) Die("no files in " + sourceDir);

  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuSeconds();
    for (const Source& source : sources) {
      const std::string path = (staged ? stagingDir : destDir) + "/" + source.name;
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) Die("cannot create " + path + ": " + std::strerror(errno));
      size_t begin = 0;
      for (size_t end : source.writeEnds) {
        WriteAll(fd, source.bytes.data() + begin, end - begin, path);
        begin = end;
      }
      if (close(fd) != 0) Die("cannot close " + path + ": " + std::strerror(errno));
      const std::string published = destDir + "/" + source.name;
      if (staged && std::rename(path.c_str(), published.c_str()) != 0) {
        Die("cannot rename " + path + ": " + std::strerror(errno));
      }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double cpu = CpuSeconds() - cpuStart;
    std::printf("files=%zu bytes=%zu write_calls=%zu seconds=%.6f cpu_seconds=%.6f\n", sources.size(), bytes, calls,
                elapsed.count(), cpu);
    std::fflush(stdout);
    // Each run starts from an empty folder, as the export does.
    for (const Source& source : sources) unlink((destDir + "/" + source.name).c_str());
  }
  return 0;
}
