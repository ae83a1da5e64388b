// What each Debian deflate library and level makes of exported event files:
// CPU seconds and bytes, against zlib at its default level, which the gzip
// copies once used and must not grow past.
//
//     bench_deflate_levels FOLDER
//
// FOLDER holds the .heprep files of an export. Every file begins with the
// same detector geometry, which the gzip copies deflate once a run: each
// library here compresses only the rest of every file, and its size counts
// the geometry's blocks (zlib's best level, sync-flushed) once per file.
#include <dirent.h>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// CPU time of this process, so waiting on the disk or on other processes adds nothing. The
// absolute value is not used; Measure subtracts two readings.
double CpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

std::vector<std::string> ReadEvents(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      // The length test comes first because size() - 7 would wrap round for shorter names. It also
      // leaves out a file called just ".heprep"; "a.heprep" has 8 characters and is compared from
      // index 1.
      if (name.size() > 7 && name.compare(name.size() - 7, 7, ".heprep") == 0) names.push_back(name);
    }
    closedir(dir);
  }
  // readdir gives no fixed order, so sorting makes every run take the files in the same sequence.
  std::sort(names.begin(), names.end());
  std::vector<std::string> events;
  for (const std::string& name : names) {
    std::ifstream in(folder + "/" + name, std::ios::binary);
    events.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return events;
}

// Length of the run of whole lines that all events share at their start. The list must not be
// empty, which main checks. For "a\nbc\n" and "a\nbd\n" the shared bytes are "a\nb", so same is 3;
// the last newline within them is at index 1 and the result is 2.
std::size_t CommonStart(const std::vector<std::string>& events) {
  std::size_t same = events.front().size();
  for (const std::string& event : events) {
    // Shrinking to this event's size first keeps begin() + same inside it. The first event is
    // never overrun either, since same starts at its size and only falls.
    same = std::min(same, event.size());
    same = static_cast<std::size_t>(std::mismatch(event.begin(), event.begin() + same, events.front().begin()).first -
                                    event.begin());
  }
  // Whole lines only, as the geometry is.
  const std::size_t line = events.front().rfind('\n', same == 0 ? 0 : same - 1);
  // With no newline found there is no whole line in common, and the files are then compressed from
  // their first byte.
  return line == std::string::npos ? 0 : line + 1;
}

// Bytes of a raw deflate stream of data, or 0 on failure.
using Compress = std::function<std::size_t(const char* data, std::size_t size, std::vector<unsigned char>& out)>;

std::size_t Zlib(int level, bool syncFlush, const char* data, std::size_t size, std::vector<unsigned char>& out) {
  // Zeroing the stream leaves its allocator pointers null, which makes zlib use its own allocation
  // functions.
  z_stream stream{};
  // Negative window bits ask for raw deflate with a 32 KiB window and no header or checksum, so
  // the sizes compare with those of the other two libraries.
  deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // deflateBound is meant for a single finishing call; the 16 bytes more leave room for the empty
  // stored block that a sync flush appends.
  out.resize(deflateBound(&stream, size) + 16);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  stream.avail_in = static_cast<uInt>(size);
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  // A sync flush ends on a byte boundary without marking a last block, so further deflate blocks
  // can follow the geometry's. Z_FINISH closes the stream instead.
  deflate(&stream, syncFlush ? Z_SYNC_FLUSH : Z_FINISH);
  const std::size_t made = stream.total_out;
  deflateEnd(&stream);
  return made;
}

Compress Libdeflate(int level) {
  return [level](const char* data, std::size_t size, std::vector<unsigned char>& out) {
    // One slot for each of libdeflate's levels 0 to 12, indexed by level. A compressor is
    // allocated at its first use and reused by later calls, so only the first file of a level pays
    // for it.
    thread_local libdeflate_compressor* compressors[13] = {};
    if (!compressors[level]) compressors[level] = libdeflate_alloc_compressor(level);
    out.resize(libdeflate_deflate_compress_bound(compressors[level], size));
    return libdeflate_deflate_compress(compressors[level], data, size, out.data(), out.size());
  };
}

// The level indexes both kLevelBuffer and buffers, so it must lie between 0 and 3.
Compress Isal(int level) {
  static const std::size_t kLevelBuffer[] = {ISAL_DEF_LVL0_DEFAULT, ISAL_DEF_LVL1_DEFAULT, ISAL_DEF_LVL2_DEFAULT,
                                             ISAL_DEF_LVL3_DEFAULT};
  return [level](const char* data, std::size_t size, std::vector<unsigned char>& out) -> std::size_t {
    thread_local std::vector<unsigned char> buffers[4];
    std::vector<unsigned char>& buffer = buffers[level];
    buffer.resize(kLevelBuffer[level]);
    // Room for input that hardly compresses: 1000 bytes get 1000 + 500 + 1024 = 2524.
    out.resize(size + size / 2 + 1024);
    isal_zstream stream;
    // This must come before the assignments below, because it sets the level and its buffer back
    // to their defaults.
    isal_deflate_stateless_init(&stream);
    stream.level = static_cast<uint32_t>(level);
    stream.level_buf = buffer.data();
    stream.level_buf_size = static_cast<uint32_t>(buffer.size());
    stream.next_in = reinterpret_cast<uint8_t*>(const_cast<char*>(data));
    stream.avail_in = static_cast<uint32_t>(size);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uint32_t>(out.size());
    // The whole input is handed over in this one call, so its last block is marked as the final
    // one.
    stream.end_of_stream = 1;
    stream.flush = NO_FLUSH;
    stream.gzip_flag = 0;
    return isal_deflate_stateless(&stream) == COMP_OK ? stream.total_out : 0;
  };
}

struct Figures {
  double seconds;
  std::size_t bytes;
};

// Compresses what follows the first skipped bytes of every event, and adds perFile to each result
// for the blocks left out. Two files that make 100 and 120 bytes with a perFile of 30 count as
// 280.
Figures Measure(const std::vector<std::string>& events, std::size_t skipped, std::size_t perFile,
                const Compress& compress) {
  constexpr int kRounds = 3;
  std::vector<unsigned char> out;
  std::size_t bytes = 0;
  const double start = CpuSeconds();
  for (int round = 0; round < kRounds; ++round) {
    // Starting again each round keeps bytes the size of one export, while the time is summed over
    // the rounds and divided at the end.
    bytes = 0;
    for (const std::string& event : events) {
      const std::size_t made = compress(event.data() + skipped, event.size() - skipped, out);
      if (made == 0) return {0, 0};
      bytes += made + perFile;
    }
  }
  return {(CpuSeconds() - start) / kRounds, bytes};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_deflate_levels FOLDER\n");
    return 2;
  }
  const std::vector<std::string> events = ReadEvents(argv[1]);
  if (events.empty()) {
    std::fprintf(stderr, "bench_deflate_levels: no .heprep file in %s\n", argv[1]);
    return 1;
  }
  std::size_t total = 0;
  for (const std::string& event : events) total += event.size();
  const std::size_t head = CommonStart(events);
  std::vector<unsigned char> blocks;
  // Done once, outside Measure, so no row's CPU time includes it; its size reaches the rows as
  // perFile.
  const std::size_t headBlocks = Zlib(Z_BEST_COMPRESSION, true, events.front().data(), head, blocks);
  std::printf("%zu files, %zu bytes; the geometry they begin with: %zu bytes, %zu deflated once\n", events.size(),
              total, head, headBlocks);

  const auto whole = [](int level) {
    return [level](const char* data, std::size_t size, std::vector<unsigned char>& out) {
      return Zlib(level, false, data, size, out);
    };
  };
  // Nothing is skipped or added here, because this row stands for files compressed whole. Its
  // bytes are the divisor of the last column for all rows.
  const Figures reference = Measure(events, 0, 0, whole(Z_DEFAULT_COMPRESSION));
  struct Row {
    std::string name;
    Figures figures;
  };
  std::vector<Row> rows = {{"zlib 6, whole files", reference},
                           {"zlib 1, whole files", Measure(events, 0, 0, whole(1))}};
  for (int level = 1; level <= 7; ++level) {  // 8 and 9 take seconds for a few per cent
    rows.push_back({"libdeflate " + std::to_string(level), Measure(events, head, headBlocks, Libdeflate(level))});
  }
  for (int level = 0; level <= 3; ++level) {
    rows.push_back({"isa-l " + std::to_string(level), Measure(events, head, headBlocks, Isal(level))});
  }
  std::printf("%-22s %10s %9s %12s %14s\n", "", "CPU s", "MB/s", "bytes", "of zlib 6's");
  for (const Row& row : rows) {
    const Figures& f = row.figures;
    // The rate divides the full size of the files, geometry included, even for rows that skip it:
    // 200,000,000 bytes in 0.5 s print as 400 MB/s. The reference row itself shows 1.000 and no
    // mark.
    std::printf("%-22s %10.3f %9.0f %12zu %13.3f%s\n", row.name.c_str(), f.seconds, 1e-6 * total / f.seconds, f.bytes,
                static_cast<double>(f.bytes) / reference.bytes, f.bytes <= reference.bytes ? "" : "  larger");
  }
  return 0;
}
