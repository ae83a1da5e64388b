// Zip archives of event files: the entries and their order, taken deflated from
// the events' gzip copies, replacement on a re-run, the commit rule that keeps
// the cost linear, and an archive that stays valid when the process is
// interrupted or killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <optional>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <tuple>

#include "tests/event-forms/Concurrently.hh"
#include "tests/event-forms/ExportedEvents.hh"
#include "event-forms/FormError.hh"
#include "event-forms/GzipCopy.hh"
#include "event-forms/HepRepArchive.hh"
#include "event-viewer/FolderLock.hh"
#include "tests/support/TemporaryFolder.hh"

namespace EventForms {
namespace {

using formstest::ExportedEvent;
using formstest::ReadFile;
using testsupport::TemporaryFolder;
using formstest::WriteFile;

struct Entry {
  std::string name;
  std::string content;
  zip_int32_t method;
  zip_uint64_t compressedSize;
};

// Every entry of the archive, read with libzip's consistency checks; throws
// when it cannot be read.
std::vector<Entry> ReadArchive(const std::string& path) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!archive) throw std::runtime_error("cannot open " + path + ": libzip error " + std::to_string(code));
  std::vector<Entry> entries;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    std::string content(stat.size, '\0');
    const zip_int64_t got = file ? zip_fread(file, &content[0], stat.size) : -1;
    if (file) zip_fclose(file);
    if (got != static_cast<zip_int64_t>(stat.size)) throw std::runtime_error("cannot read " + std::string(stat.name));
    entries.push_back({stat.name, content, static_cast<zip_int32_t>(stat.comp_method), stat.comp_size});
  }
  zip_close(archive);
  return entries;
}

std::vector<std::string> Names(const std::vector<Entry>& entries) {
  std::vector<std::string> names;
  for (const Entry& entry : entries) names.push_back(entry.name);
  return names;
}

class HepRepArchiveTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sandbox = new testsupport::ExportSandbox();
    std::vector<std::string> documents = formstest::BundledSample();
    documents.push_back(formstest::HelixRichSpill());
    events = new std::vector<ExportedEvent>(formstest::ExportEvents(documents, *sandbox));
    copies = new TemporaryFolder();
    for (const ExportedEvent& event : *events) WriteGzipCopy(event.path, *copies / (event.name + ".gz"));
  }
  static void TearDownTestSuite() {
    delete copies;
    delete events;
    delete sandbox;
  }

  // The gzip copy of the i-th event, as an archive takes its entries.
  static std::string Copy(std::size_t i) { return *copies / ((*events)[i].name + ".gz"); }
  static std::vector<std::string> Copies() {
    std::vector<std::string> all;
    for (std::size_t i = 0; i < events->size(); ++i) all.push_back(Copy(i));
    return all;
  }

  static testsupport::ExportSandbox* sandbox;
  static std::vector<ExportedEvent>* events;
  static TemporaryFolder* copies;
};

testsupport::ExportSandbox* HepRepArchiveTest::sandbox = nullptr;
std::vector<ExportedEvent>* HepRepArchiveTest::events = nullptr;
TemporaryFolder* HepRepArchiveTest::copies = nullptr;

TEST_F(HepRepArchiveTest, EntriesArePlainFilesDeflatedInTheOrderAdded) {
  const TemporaryFolder folder;
  const std::string path = folder / "DROVEvents_1862.heprep.zip";
  std::vector<std::string> names;
  {
    HepRepArchive archive(path);
    for (std::size_t i = 0; i < events->size(); ++i) {
      EXPECT_TRUE(archive.Add((*events)[i].name, Copy(i)).empty()) << "fewer than a batch: no commit yet";
      names.push_back((*events)[i].name);
    }
    EXPECT_EQ(archive.Waiting(), events->size());
    EXPECT_EQ(archive.Commit(), names);
    EXPECT_EQ(archive.Committed(), events->size());
  }
  const std::vector<Entry> entries = ReadArchive(path);
  ASSERT_EQ(Names(entries), names);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].name);
    EXPECT_EQ(entries[i].method, ZIP_CM_DEFLATE);
    EXPECT_EQ(entries[i].content, ReadFile((*events)[i].path));
    // The copy's deflate stream as it is: its file less the gzip header and trailer.
    EXPECT_EQ(entries[i].compressedSize + 18, ReadFile(Copy(i)).size());
  }

  // The standard tools agree: Python's zipfile checks every CRC and compares,
  // unzip lists and tests.
  std::vector<std::string> python = {"python3", "-c",
                                     "import sys, zipfile\n"
                                     "z = zipfile.ZipFile(sys.argv[1])\n"
                                     "assert z.testzip() is None\n"
                                     "names, plain = sys.argv[2::2], sys.argv[3::2]\n"
                                     "assert z.namelist() == names, z.namelist()\n"
                                     "for n, p in zip(names, plain):\n"
                                     "    assert z.getinfo(n).compress_type == zipfile.ZIP_DEFLATED\n"
                                     "    assert z.read(n) == open(p, 'rb').read(), n\n",
                                     path};
  for (const ExportedEvent& event : *events) {
    python.push_back(event.name);
    python.push_back(event.path);
  }
  std::string output;
  EXPECT_EQ(formstest::Run(python, &output), 0) << output;
  EXPECT_EQ(formstest::Run({"unzip", "-l", path}, &output), 0) << output;
  EXPECT_NE(output.find(" " + std::to_string(events->size()) + " files"), std::string::npos) << output;
  EXPECT_NE(output.find(names.front()), std::string::npos) << output;
  EXPECT_EQ(formstest::Run({"unzip", "-tq", path}, &output), 0) << output;
}

// Event files by run, spill and event number, as a run exports them.
bool ByNumbers(const std::string& a, const std::string& b) {
  const auto numbers = [](const std::string& name) {
    int run = 0, spill = 0, event = 0;
    std::sscanf(name.c_str(), "DROVEvent_%d_%d_%d", &run, &spill, &event);
    return std::make_tuple(run, spill, event);
  };
  return numbers(a) < numbers(b);
}

// Sets an environment variable for the scope, and puts back what was there.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : _name(name) {
    if (const char* old = std::getenv(name)) _old = old;
    value ? setenv(name, value, 1) : unsetenv(name);
    tzset();
  }
  ~ScopedVariable() {
    _old ? setenv(_name, _old->c_str(), 1) : unsetenv(_name);
    tzset();
  }

 private:
  const char* _name;
  std::optional<std::string> _old;
};

TEST_F(HepRepArchiveTest, InAnOrderTheSameEntriesMakeTheSameBytesWhateverOrderTheyCameIn) {
  const TemporaryFolder folder;
  std::vector<std::size_t> order(events->size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [](std::size_t a, std::size_t b) { return ByNumbers((*events)[a].name, (*events)[b].name); });

  const std::string plain = folder / "plain.heprep.zip";
  {
    HepRepArchive archive(plain, ByNumbers);
    for (std::size_t i : order) archive.Add((*events)[i].name, Copy(i));
    archive.Commit();
  }
  // As shards and a re-run write it: two writers, each its events backwards,
  // in another time zone, then one event written again.
  const std::string sharded = folder / "sharded.heprep.zip";
  {
    const ScopedVariable zone("TZ", "America/New_York");
    HepRepArchive first(sharded, ByNumbers);
    HepRepArchive second(sharded, ByNumbers);
    for (std::size_t k = order.size(); k-- > 0;) {
      (k % 2 ? first : second).Add((*events)[order[k]].name, Copy(order[k]));
    }
    second.Commit();
    first.Commit();
    HepRepArchive rerun(sharded, ByNumbers);
    rerun.Add((*events)[order[3]].name, Copy(order[3]));
    rerun.Commit();
  }
  std::vector<std::string> names;
  for (std::size_t i : order) names.push_back((*events)[i].name);
  EXPECT_EQ(Names(ReadArchive(sharded)), names);
  EXPECT_TRUE(ReadFile(sharded) == ReadFile(plain)) << "the archives differ";
}

TEST_F(HepRepArchiveTest, BackgroundCommitsWriteWhatCommitsInTheCallersThreadWrite) {
  const TemporaryFolder folder;
  const std::size_t total = 5 * HepRepArchive::kMinimumBatch;
  const auto name = [](std::size_t i) { return "DROVEvent_1_1_" + std::to_string(i) + ".heprep"; };
  const std::vector<std::string> all = Copies();
  std::vector<std::string> added, reported;
  {
    HepRepArchive inThread(folder / "here.heprep.zip", ByNumbers);
    HepRepArchive background(folder / "there.heprep.zip", ByNumbers, HepRepArchive::Commits::inBackground);
    for (std::size_t i = 0; i < total; ++i) {
      added.push_back(name(i));
      inThread.Add(name(i), all[i % all.size()]);
      for (std::string& written : background.Add(name(i), all[i % all.size()])) reported.push_back(written);
      EXPECT_EQ(background.Waiting() + reported.size(), i + 1) << "an entry is waiting or reported, never both";
    }
    inThread.Commit();
    for (std::string& written : background.Commit()) reported.push_back(written);
    EXPECT_EQ(background.Waiting(), 0u);
    EXPECT_EQ(background.Committed(), total);
  }
  EXPECT_EQ(reported, added) << "every name reported once, in the order added";
  EXPECT_TRUE(ReadFile(folder / "there.heprep.zip") == ReadFile(folder / "here.heprep.zip"));

  // A copy gone before its background commit reads it: the commit fails, and
  // with it every entry waiting; the archive stays as last committed.
  const std::string path = folder / "failing.heprep.zip";
  HepRepArchive archive(path, ByNumbers, HepRepArchive::Commits::inBackground);
  archive.Add(name(0), all[0]);
  archive.Commit();
  WriteGzipCopy((*events)[0].path, folder / "soon.heprep.gz");
  archive.Add(name(1), folder / "soon.heprep.gz");
  std::remove((folder / "soon.heprep.gz").c_str());
  const auto addTheRestAndCommit = [&] {
    for (std::size_t i = 2; i <= HepRepArchive::kMinimumBatch + 5; ++i) archive.Add(name(i), all[i % all.size()]);
    archive.Commit();
  };
  // The first call after the background commit has ended tells its failure: one of the adds, or the commit.
  EXPECT_THROW(addTheRestAndCommit(), FormError);
  EXPECT_EQ(archive.Waiting(), 0u);
  EXPECT_EQ(Names(ReadArchive(path)), std::vector<std::string>{name(0)});
  archive.Add(name(2), all[2]);
  EXPECT_EQ(archive.Commit(), std::vector<std::string>{name(2)});
  EXPECT_EQ(Names(ReadArchive(path)), (std::vector<std::string>{name(0), name(2)}));
}

TEST_F(HepRepArchiveTest, AFailedCommitStillTellsTheEntriesTheBackgroundCommitBeforeItWrote) {
  const TemporaryFolder folder;
  const auto name = [](std::size_t i) { return "DROVEvent_1_1_" + std::to_string(i) + ".heprep"; };
  const std::vector<std::string> all = Copies();
  const std::string path = folder / "run.heprep.zip";
  HepRepArchive archive(path, ByNumbers, HepRepArchive::Commits::inBackground);
  std::vector<std::string> background, reported;
  {
    // Held, the folder's lock keeps the background commit waiting until the
    // next batch, whose copy goes before it is read, is queued behind it.
    const EventViewer::FolderLock held(folder.path());
    for (std::size_t i = 0; i < HepRepArchive::kMinimumBatch; ++i) {
      background.push_back(name(i));
      for (std::string& written : archive.Add(name(i), all[i % all.size()])) reported.push_back(written);
    }
    WriteGzipCopy((*events)[0].path, folder / "soon.heprep.gz");
    for (std::string& written : archive.Add(name(HepRepArchive::kMinimumBatch), folder / "soon.heprep.gz")) {
      reported.push_back(written);
    }
    std::remove((folder / "soon.heprep.gz").c_str());
  }
  EXPECT_THROW(archive.Commit(), FormError);
  for (std::string& written : archive.Commit()) reported.push_back(written);
  EXPECT_EQ(reported, background) << "the entries the archive holds are told as written";
  EXPECT_EQ(Names(ReadArchive(path)), background);
  EXPECT_EQ(archive.Committed(), background.size());
}

// The time and date fields of the archive's first entry, from its local header.
std::pair<unsigned, unsigned> FirstEntryTime(const std::string& path) {
  const std::string bytes = ReadFile(path);
  const auto field = [&bytes](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes.at(at))) |
           static_cast<unsigned>(static_cast<unsigned char>(bytes.at(at + 1))) << 8;
  };
  return {field(10), field(12)};
}

TEST_F(HepRepArchiveTest, EveryEntryCarriesTheSourceDateOrAFixedDate) {
  struct Case {
    const char* name;
    const char* epoch;  // SOURCE_DATE_EPOCH; null: unset
    const char* zone;
    int year, month, day, hour, minute, second;  // what the entry holds, in UTC
  } const cases[] = {
      {"unset", nullptr, "UTC", 1980, 1, 1, 0, 0, 0},
      {"a source date", "1700000000", "UTC", 2023, 11, 14, 22, 13, 20},
      {"a source date, another time zone", "1700000000", "Asia/Tokyo", 2023, 11, 14, 22, 13, 20},
      {"unset, another time zone", nullptr, "America/New_York", 1980, 1, 1, 0, 0, 0},
      {"not a number", "yesterday", "UTC", 1980, 1, 1, 0, 0, 0},
      {"before a zip entry's first date", "1000", "UTC", 1980, 1, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TemporaryFolder folder;
    const std::string path = folder / "DROVEvents_1862.heprep.zip";
    {
      const ScopedVariable epoch("SOURCE_DATE_EPOCH", c.epoch);
      const ScopedVariable zone("TZ", c.zone);
      HepRepArchive archive(path);
      archive.Add((*events)[0].name, Copy(0));
      archive.Commit();
    }
    const auto [time, date] = FirstEntryTime(path);
    // DOS fields: seconds halved.
    EXPECT_EQ(date, static_cast<unsigned>((c.year - 1980) << 9 | c.month << 5 | c.day));
    EXPECT_EQ(time, static_cast<unsigned>(c.hour << 11 | c.minute << 5 | c.second / 2));
  }
}

TEST_F(HepRepArchiveTest, ARerunReplacesItsEntriesInPlaceAndKeepsTheOthers) {
  const TemporaryFolder folder;
  const std::string path = folder / "DROVEvents_1862.heprep.zip";
  {
    HepRepArchive archive(path);
    for (int i = 0; i < 10; ++i) archive.Add((*events)[i].name, Copy(i));
    archive.Commit();
  }
  {
    // The re-run writes event 3 and the first event of the helix-rich spill.
    HepRepArchive archive(path);
    EXPECT_EQ(archive.Committed(), 10u);
    archive.Add((*events)[3].name, Copy(40));
    archive.Add(events->back().name, Copy(events->size() - 1));
    archive.Commit();
    EXPECT_EQ(archive.Committed(), 11u);
  }
  const std::vector<Entry> entries = ReadArchive(path);
  ASSERT_EQ(entries.size(), 11u);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i].name, (*events)[i].name);
    EXPECT_EQ(entries[i].content, ReadFile((*events)[i == 3 ? 40 : i].path));
  }
  EXPECT_EQ(entries[10].name, events->back().name);
  EXPECT_EQ(entries[10].content, ReadFile(events->back().path));
}

TEST_F(HepRepArchiveTest, WaitingEntriesAreNotWrittenUntilCommitted) {
  const TemporaryFolder folder;
  const std::string path = folder / "DROVEvents_1862.heprep.zip";
  {
    HepRepArchive archive(path);
    archive.Add((*events)[0].name, Copy(0));
  }
  EXPECT_EQ(folder.Files(), std::vector<std::string>{}) << "an archive never committed is not written";
  {
    HepRepArchive archive(path);
    archive.Add((*events)[0].name, Copy(0));
    archive.Commit();
    archive.Add((*events)[1].name, Copy(1));
    EXPECT_EQ(archive.Waiting(), 1u);
    EXPECT_EQ(archive.Committed(), 1u);
  }
  EXPECT_EQ(Names(ReadArchive(path)), std::vector<std::string>{(*events)[0].name});
}

TEST_F(HepRepArchiveTest, CommitsGrowWithTheArchiveSoTheCostStaysLinear) {
  const TemporaryFolder folder;
  WriteFile(folder / "event.heprep", "<heprep/>\n");
  WriteGzipCopy(folder / "event.heprep", folder / "event.heprep.gz");
  HepRepArchive archive(folder / "run.heprep.zip");
  const std::size_t total = 3000;
  std::size_t written = 0;  // entries written by all commits: what the cost grows with
  std::vector<std::size_t> batches;
  for (std::size_t i = 0; i < total; ++i) {
    const std::size_t before = archive.Committed();
    const std::vector<std::string> committed = archive.Add("e" + std::to_string(i), folder / "event.heprep.gz");
    if (committed.empty()) continue;
    batches.push_back(committed.size());
    EXPECT_GE(committed.size(), HepRepArchive::kMinimumBatch);
    EXPECT_GE(4 * committed.size(), before) << "a batch is at least a quarter of the archive";
    EXPECT_EQ(archive.Committed(), before + committed.size());
    EXPECT_EQ(committed.back(), "e" + std::to_string(i));
    written += archive.Committed();
  }
  archive.Commit();
  written += archive.Committed();
  ASSERT_FALSE(batches.empty());
  EXPECT_EQ(batches.front(), HepRepArchive::kMinimumBatch);
  EXPECT_EQ(archive.Committed(), total);
  // Each commit writes a quarter more than the one before: five times the last
  // automatic commit, the final commit, and the first batches of the minimum size.
  EXPECT_LE(written, 6 * total + 10 * HepRepArchive::kMinimumBatch) << batches.size() << " commits";
  EXPECT_EQ(ReadArchive(folder / "run.heprep.zip").size(), total);
}

TEST_F(HepRepArchiveTest, RefusalsLeaveTheArchiveAsLastCommitted) {
  const TemporaryFolder folder;
  WriteFile(folder / "notes.heprep.zip", "not an archive");
  EXPECT_THROW(HepRepArchive(folder / "notes.heprep.zip"), FormError);
  EXPECT_EQ(ReadFile(folder / "notes.heprep.zip"), "not an archive");

  const std::string path = folder / "run.heprep.zip";
  HepRepArchive archive(path);
  archive.Add((*events)[0].name, Copy(0));
  archive.Commit();
  // Not gzip copies as WriteGzipCopy writes them: a missing file, a folder, the
  // plain file, a gzip file with a name in its header, one cut short.
  WriteFile(folder / "named.gz", std::string("\x1f\x8b\x08\x08", 4) + std::string(30, 'x'));
  WriteFile(folder / "short.gz", ReadFile(Copy(0)).substr(0, 12));
  for (const std::string& source : {folder / "missing.heprep.gz", folder.path(), (*events)[0].path,
                                    folder / "named.gz", folder / "short.gz"}) {
    SCOPED_TRACE(source);
    EXPECT_THROW(archive.Add("refused", source), FormError);
  }
  EXPECT_EQ(archive.Waiting(), 0u);

  // A copy that goes, or is cut short, before the commit fails the commit, and the batch with it.
  for (const char* fate : {"removed", "cut short"}) {
    SCOPED_TRACE(fate);
    WriteGzipCopy((*events)[5].path, folder / "soon.heprep.gz");
    archive.Add((*events)[1].name, Copy(1));
    archive.Add("soon.heprep", folder / "soon.heprep.gz");
    if (std::string(fate) == "removed") {
      std::remove((folder / "soon.heprep.gz").c_str());
    } else {
      WriteFile(folder / "soon.heprep.gz", ReadFile(folder / "soon.heprep.gz").substr(0, 200));
    }
    EXPECT_THROW(archive.Commit(), FormError);
    EXPECT_EQ(archive.Waiting(), 0u);
    EXPECT_EQ(archive.Committed(), 1u);
    EXPECT_EQ(Names(ReadArchive(path)), std::vector<std::string>{(*events)[0].name});
  }
  // The archive goes on from its last commit.
  archive.Add((*events)[2].name, Copy(2));
  archive.Commit();
  EXPECT_EQ(Names(ReadArchive(path)), (std::vector<std::string>{(*events)[0].name, (*events)[2].name}));
}

// Adds events to the archive for ever (up to a bound), as a long run would, in
// a child process; on SIGINT it commits what it added, writes the count to
// countFile and exits 0.
volatile sig_atomic_t interrupted = 0;

[[noreturn]] void AddForEver(const std::string& path, const std::vector<std::string>& copies,
                             const std::string& countFile) {
  signal(SIGINT, [](int) { interrupted = 1; });
  try {
    HepRepArchive archive(path);
    std::size_t added = 0;
    while (!interrupted && added < 200000) {
      archive.Add("DROVEvent_1_1_" + std::to_string(added) + ".heprep", copies[added % copies.size()]);
      ++added;
    }
    archive.Commit();
    WriteFile(countFile, std::to_string(added));
    _exit(0);
  } catch (...) {
    _exit(3);
  }
}

// Waits until the archive at path holds at least count entries.
bool WaitForEntries(const std::string& path, std::size_t count) {
  for (int attempt = 0; attempt < 3000; ++attempt) {
    int code = 0;
    if (zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code)) {
      const zip_int64_t entries = zip_get_num_entries(archive, 0);
      zip_discard(archive);
      if (entries >= static_cast<zip_int64_t>(count)) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Every entry holds the complete file that was added under its name.
void ExpectCompleteEntries(const std::vector<Entry>& entries, const std::vector<ExportedEvent>& events) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    ASSERT_EQ(entries[i].name, "DROVEvent_1_1_" + std::to_string(i) + ".heprep");
    ASSERT_EQ(entries[i].content, ReadFile(events[i % events.size()].path)) << entries[i].name;
  }
}

TEST_F(HepRepArchiveTest, WritersSharingTheArchiveKeepEachOthersEntries) {
  const TemporaryFolder folder;
  const std::string path = folder / "DROVEvents_1862.heprep.zip";
  {
    // Both open before either commits: each commit keeps what the other committed.
    HepRepArchive first(path);
    HepRepArchive second(path);
    first.Add((*events)[0].name, Copy(0));
    second.Add((*events)[1].name, Copy(1));
    second.Add((*events)[0].name, Copy(2));  // the same name: replaced, still one entry
    EXPECT_EQ(first.Commit(), std::vector<std::string>{(*events)[0].name});
    EXPECT_EQ(second.Commit(), (std::vector<std::string>{(*events)[1].name, (*events)[0].name}));
    EXPECT_EQ(second.Committed(), 2u);
  }
  const std::vector<Entry> entries = ReadArchive(path);
  ASSERT_EQ(Names(entries), (std::vector<std::string>{(*events)[0].name, (*events)[1].name}));
  EXPECT_EQ(entries[0].content, ReadFile((*events)[2].path));
  EXPECT_EQ(entries[1].content, ReadFile((*events)[1].path));

  // Two processes at once, each committing batch after batch as a shard does.
  const std::string shared = folder / "DROVEvents_1.heprep.zip";
  const std::size_t perWriter = 5 * HepRepArchive::kMinimumBatch;
  const std::vector<std::string> all = Copies();
  ASSERT_TRUE(formstest::RunConcurrently(2, [&](int writer) {
    HepRepArchive archive(shared);
    for (std::size_t i = 0; i < perWriter; ++i) {
      const std::size_t n = 2 * i + static_cast<std::size_t>(writer);
      archive.Add("DROVEvent_1_1_" + std::to_string(n) + ".heprep", all[n % all.size()]);
    }
    archive.Commit();
  }));
  std::vector<Entry> written = ReadArchive(shared);
  ASSERT_EQ(written.size(), 2 * perWriter);
  std::sort(written.begin(), written.end(), [](const Entry& a, const Entry& b) {
    return std::stoul(a.name.substr(14)) < std::stoul(b.name.substr(14));
  });
  ExpectCompleteEntries(written, *events);
}

TEST_F(HepRepArchiveTest, AKilledRunLeavesTheLastCommittedArchive) {
  const TemporaryFolder folder;
  const std::string path = folder / "DROVEvents_1.heprep.zip";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) AddForEver(path, Copies(), folder / "count");
  // Killed once a few commits are in, most likely in the middle of the next one.
  const bool committed = WaitForEntries(path, 4 * HepRepArchive::kMinimumBatch);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(committed) << "the child committed nothing";
  ASSERT_TRUE(WIFSIGNALED(status));
  const std::vector<Entry> entries = ReadArchive(path);
  EXPECT_GE(entries.size(), 4 * HepRepArchive::kMinimumBatch);
  ExpectCompleteEntries(entries, *events);
  std::string output;
  EXPECT_EQ(formstest::Run({"python3", "-c",
                            "import sys, zipfile; sys.exit(zipfile.ZipFile(sys.argv[1]).testzip() is not None)",
                            path},
                           &output),
            0)
      << output;
}

TEST_F(HepRepArchiveTest, AnInterruptedRunCommitsEveryEventItFinished) {
  const TemporaryFolder folder;
  const std::string path = folder / "DROVEvents_1.heprep.zip";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) AddForEver(path, Copies(), folder / "count");
  const bool committed = WaitForEntries(path, HepRepArchive::kMinimumBatch);
  kill(child, SIGINT);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(committed) << "the child committed nothing";
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::vector<Entry> entries = ReadArchive(path);
  EXPECT_EQ(std::to_string(entries.size()), ReadFile(folder / "count"));
  ExpectCompleteEntries(entries, *events);
}

}  // namespace
}  // namespace EventForms
