// Zip archives of event files: a writer's own archive (its entries and their
// order, taken deflated from the events' gzip copies or as raw deflate
// streams), and the join of such archives into a run's archive: the same
// entries make the same bytes whatever order and writer they came from,
// replacement on a re-run, entry dates in any time zone, refusals.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <tuple>

#include "event-forms/ArchiveJoin.hh"
#include "event-forms/FormError.hh"
#include "event-forms/GzipCopy.hh"
#include "event-forms/GzipMember.hh"
#include "event-forms/HepRepArchive.hh"
#include "tests/event-forms/ExportedEvents.hh"
#include "tests/support/TemporaryFolder.hh"

namespace EventForms {
namespace {

using formstest::ExportedEvent;
using formstest::ReadFile;
using formstest::WriteFile;
using testsupport::TemporaryFolder;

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

std::pair<unsigned, unsigned> FirstEntryTime(const std::string& path) {
  const std::string bytes = ReadFile(path);
  const auto field = [&bytes](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes.at(at))) |
           static_cast<unsigned>(static_cast<unsigned char>(bytes.at(at + 1))) << 8;
  };
  return {field(10), field(12)};
}

// An archive of the entries (name, gzip copy), written as one writer writes its share.
void WriteShare(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  HepRepArchive archive(path);
  for (const auto& [name, copy] : entries) archive.Add(name, copy);
  archive.Seal();
}

TEST_F(HepRepArchiveTest, EntriesArePlainFilesDeflatedInTheOrderAdded) {
  const TemporaryFolder folder;
  const std::string path = folder / "DROVEvents_1862.heprep.zip";
  std::vector<std::string> names;
  {
    HepRepArchive archive(path);
    for (std::size_t i = 0; i < events->size(); ++i) {
      archive.Add((*events)[i].name, Copy(i));
      names.push_back((*events)[i].name);
    }
    EXPECT_EQ(archive.Entries(), events->size());
    archive.Seal();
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

TEST_F(HepRepArchiveTest, AnEntryGivenAsARawDeflateStreamIsTheEntryOfItsGzipCopy) {
  const TemporaryFolder folder;
  WriteShare(folder / "from-copies.zip", {{(*events)[0].name, Copy(0)}, {(*events)[1].name, Copy(1)}});
  {
    HepRepArchive archive(folder / "from-streams.zip");
    for (std::size_t i : {0u, 1u}) {
      const GzipMember member = GzipMember::Read(Copy(i));
      const std::string copy = ReadFile(Copy(i));
      archive.AddDeflated((*events)[i].name, std::string_view(copy).substr(member.offset, member.length), member.crc,
                          member.size);
    }
    archive.Seal();
  }
  EXPECT_TRUE(ReadFile(folder / "from-streams.zip") == ReadFile(folder / "from-copies.zip"));
}

TEST_F(HepRepArchiveTest, JoinedTheSameEntriesMakeTheSameBytesWhateverOrderAndWriterTheyCameFrom) {
  const TemporaryFolder folder;
  std::vector<std::size_t> order(events->size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [](std::size_t a, std::size_t b) { return ByNumbers((*events)[a].name, (*events)[b].name); });

  const std::string plain = folder / "plain.heprep.zip";
  std::vector<std::pair<std::string, std::string>> all;
  for (std::size_t i : order) all.push_back({(*events)[i].name, Copy(i)});
  WriteShare(folder / "plain-share", all);
  JoinArchives(plain, {folder / "plain-share"}, folder / "plain-joined", ByNumbers);
  std::rename((folder / "plain-joined").c_str(), plain.c_str());

  // As shards and a re-run write it: two writers, each its events backwards,
  // in another time zone, joined; then one event written again and joined in.
  const std::string sharded = folder / "sharded.heprep.zip";
  {
    const ScopedVariable zone("TZ", "America/New_York");
    std::vector<std::pair<std::string, std::string>> first, second;
    for (std::size_t k = order.size(); k-- > 0;) (k % 2 ? first : second).push_back(all[k]);
    WriteShare(folder / "first", first);
    WriteShare(folder / "second", second);
    JoinArchives(sharded, {folder / "second", folder / "first"}, folder / "joined", ByNumbers);
    std::rename((folder / "joined").c_str(), sharded.c_str());
    WriteShare(folder / "rerun", {all[3]});
    JoinArchives(sharded, {folder / "rerun"}, folder / "joined", ByNumbers);
    std::rename((folder / "joined").c_str(), sharded.c_str());
  }
  std::vector<std::string> names;
  for (std::size_t i : order) names.push_back((*events)[i].name);
  EXPECT_EQ(Names(ReadArchive(sharded)), names);
  EXPECT_TRUE(ReadFile(sharded) == ReadFile(plain)) << "the archives differ";
}

TEST_F(HepRepArchiveTest, AJoinReplacesEntriesByNameTheLaterShareWinningAndKeepsTheOthers) {
  const TemporaryFolder folder;
  const std::string path = folder / "DROVEvents_1862.heprep.zip";
  std::vector<std::pair<std::string, std::string>> first;
  for (int i = 0; i < 10; ++i) first.push_back({(*events)[i].name, Copy(i)});
  WriteShare(folder / "first", first);
  JoinArchives(path, {folder / "first"}, folder / "joined", ByNumbers);
  std::rename((folder / "joined").c_str(), path.c_str());
  // A re-run writes event 3 twice in one share (a spill number twice in its
  // input: the later one wins) and a later share writes event 5 and the first
  // event of the helix-rich spill.
  WriteShare(folder / "rerun",
             {{(*events)[3].name, Copy(41)}, {(*events)[3].name, Copy(40)}, {(*events)[5].name, Copy(42)}});
  WriteShare(folder / "later", {{(*events)[5].name, Copy(43)}, {events->back().name, Copy(events->size() - 1)}});
  JoinArchives(path, {folder / "rerun", folder / "later"}, folder / "joined", ByNumbers);
  std::rename((folder / "joined").c_str(), path.c_str());
  const std::vector<Entry> entries = ReadArchive(path);
  ASSERT_EQ(entries.size(), 11u);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i].name, (*events)[i].name);
    EXPECT_EQ(entries[i].content, ReadFile((*events)[i == 3 ? 40 : i == 5 ? 43 : i].path));
  }
  EXPECT_EQ(entries[10].name, events->back().name);
  EXPECT_EQ(entries[10].content, ReadFile(events->back().path));
}

TEST_F(HepRepArchiveTest, AJoinReadsArchivesOfOtherWriters) {
  // As an older release left the run's archive: written by libzip, with its own records.
  const TemporaryFolder folder;
  const std::string path = folder / "DROVEvents_1862.heprep.zip";
  {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(archive, nullptr);
    for (std::size_t i : {2u, 0u}) {
      zip_source_t* source = zip_source_file(archive, (*events)[i].path.c_str(), 0, -1);
      ASSERT_GE(zip_file_add(archive, (*events)[i].name.c_str(), source, 0), 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
  }
  WriteShare(folder / "share", {{(*events)[1].name, Copy(1)}});
  JoinArchives(path, {folder / "share"}, folder / "joined", ByNumbers);
  std::vector<std::pair<std::string, std::string>> plain;
  for (std::size_t i : {0u, 1u, 2u}) plain.push_back({(*events)[i].name, Copy(i)});
  WriteShare(folder / "plain", plain);
  EXPECT_EQ(Names(ReadArchive(folder / "joined")), Names(ReadArchive(folder / "plain")));
  for (const Entry& entry : ReadArchive(folder / "joined")) EXPECT_EQ(entry.method, ZIP_CM_DEFLATE);
}

TEST_F(HepRepArchiveTest, PastTheLimitsOfPlainZipRecordsTheArchiveUsesZip64) {
  // More than 65,535 entries: the count lies in the zip64 end record.
  const TemporaryFolder folder;
  WriteFile(folder / "event.heprep", "<heprep/>\n");
  WriteGzipCopy(folder / "event.heprep", folder / "event.heprep.gz");
  const std::size_t total = 70000;
  {
    HepRepArchive archive(folder / "share");
    for (std::size_t i = 0; i < total; ++i) {
      archive.Add("DROVEvent_1_1_" + std::to_string(i) + ".heprep", folder / "event.heprep.gz");
    }
    archive.Seal();
  }
  JoinArchives(folder / "run.heprep.zip", {folder / "share"}, folder / "joined", ByNumbers);
  std::string output;
  EXPECT_EQ(formstest::Run({"python3", "-c",
                            "import sys, zipfile\n"
                            "z = zipfile.ZipFile(sys.argv[1])\n"
                            "assert len(z.infolist()) == int(sys.argv[2]), len(z.infolist())\n"
                            "assert z.read('DROVEvent_1_1_69999.heprep') == b'<heprep/>\\n'\n"
                            "assert z.testzip() is None\n",
                            folder / "joined", std::to_string(total)},
                           &output),
            0)
      << output;
  EXPECT_EQ(ReadArchive(folder / "joined").size(), total);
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
      // Zones whose rule has summer time (given as POSIX rules, so no zone database is needed): in
      // summer and in winter, and on the date itself, the entry still names the moment in UTC.
      {"a summer date, central Europe", "1720000000", "CET-1CEST,M3.5.0,M10.5.0/3", 2024, 7, 3, 9, 46, 40},
      {"a winter date, central Europe", "1700000000", "CET-1CEST,M3.5.0,M10.5.0/3", 2023, 11, 14, 22, 13, 20},
      {"unset, central Europe", nullptr, "CET-1CEST,M3.5.0,M10.5.0/3", 1980, 1, 1, 0, 0, 0},
      {"a summer date, southern summer", "1700000000", "AEST-10AEDT,M10.1.0,M4.1.0/3", 2023, 11, 14, 22, 13, 20},
      {"a summer date, New York", "1720000000", "EST5EDT,M3.2.0,M11.1.0", 2024, 7, 3, 9, 46, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TemporaryFolder folder;
    const std::string share = folder / "share", path = folder / "DROVEvents_1862.heprep.zip";
    {
      const ScopedVariable epoch("SOURCE_DATE_EPOCH", c.epoch);
      const ScopedVariable zone("TZ", c.zone);
      WriteShare(share, {{(*events)[0].name, Copy(0)}});
      JoinArchives(folder / "none", {share}, path, ByNumbers);
    }
    for (const std::string& archive : {share, path}) {
      const auto [time, date] = FirstEntryTime(archive);
      // DOS fields: seconds halved.
      EXPECT_EQ(date, static_cast<unsigned>((c.year - 1980) << 9 | c.month << 5 | c.day));
      EXPECT_EQ(time, static_cast<unsigned>(c.hour << 11 | c.minute << 5 | c.second / 2));
      // As a reader shows it, from the central directory.
      std::string output;
      EXPECT_EQ(formstest::Run({"python3", "-c",
                                "import sys, zipfile\n"
                                "print(zipfile.ZipFile(sys.argv[1]).infolist()[0].date_time)\n",
                                archive},
                               &output),
                0);
      char shown[64];
      std::snprintf(shown, sizeof shown, "(%d, %d, %d, %d, %d, %d)\n", c.year, c.month, c.day, c.hour, c.minute,
                    c.second / 2 * 2);
      EXPECT_EQ(output, shown);
    }
  }
}

TEST_F(HepRepArchiveTest, RefusalsLeaveTheFilesAsTheyWere) {
  const TemporaryFolder folder;
  // A run's archive of other content: the join refuses it and leaves it as it is.
  WriteFile(folder / "notes.heprep.zip", "not an archive, but long enough to be searched for an end record");
  WriteShare(folder / "share", {{(*events)[0].name, Copy(0)}});
  EXPECT_THROW(JoinArchives(folder / "notes.heprep.zip", {folder / "share"}, folder / "joined", ByNumbers), FormError);
  EXPECT_EQ(ReadFile(folder / "notes.heprep.zip"), "not an archive, but long enough to be searched for an end record");

  const std::string path = folder / "run.heprep.zip";
  HepRepArchive archive(path);
  archive.Add((*events)[0].name, Copy(0));
  // Not gzip copies as WriteGzipCopy writes them: a missing file, a folder, the
  // plain file, a gzip file with a name in its header, one cut short.
  WriteFile(folder / "named.gz", std::string("\x1f\x8b\x08\x08", 4) + std::string(30, 'x'));
  WriteFile(folder / "short.gz", ReadFile(Copy(0)).substr(0, 12));
  for (const std::string& source :
       {folder / "missing.heprep.gz", folder.path(), (*events)[0].path, folder / "named.gz", folder / "short.gz"}) {
    SCOPED_TRACE(source);
    EXPECT_THROW(archive.Add("refused", source), FormError);
  }
  EXPECT_EQ(archive.Entries(), 1u);
  // The archive goes on from its last entry.
  archive.Add((*events)[2].name, Copy(2));
  archive.Seal();
  EXPECT_EQ(Names(ReadArchive(path)), (std::vector<std::string>{(*events)[0].name, (*events)[2].name}));
}

}  // namespace
}  // namespace EventForms
