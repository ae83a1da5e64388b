// The one road into the output folder: every form of an event published from a
// spill's staging and forms folders, in the order exported, and counted once
// every chosen form holds it (the run's archive and Phoenix file: once this
// run's share holds it); the shares joined into the run's files at the end.
#include <gtest/gtest.h>
#include <json/reader.h>
#include <stdlib.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include "ev-export/forms/GzipCopies.hh"
#include "ev-export/output/OutputPublisher.hh"
#include "ev-export/output/RunFolder.hh"
#include "event-forms/GzipCopy.hh"

namespace EvExport {
namespace {

namespace fs = std::filesystem;

// Gives a marker naming the path when the file cannot be opened, so a failed comparison shows
// which file was missing. Copying through rdbuf() leaves the state of `in` alone, so an empty file
// reads as an empty string and not as the marker.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return in ? text.str() : "<cannot read " + path + ">";
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// gzread returns 0 at the end of the data and a negative number on an error. Both end the loop, so
// the last value of `got` decides between the content and the corrupt marker.
std::string Gunzip(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) return "<cannot open " + path + ">";
  std::string content;
  char buffer[1 << 14];
  int got = 0;
  while ((got = gzread(file, buffer, sizeof buffer)) > 0) content.append(buffer, static_cast<std::size_t>(got));
  gzclose(file);
  return got == 0 ? content : "<corrupt " + path + ">";
}

// Names and contents of an archive's entries, in order, read with libzip's consistency checks.
std::vector<std::pair<std::string, std::string>> Entries(const std::string& path) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  // A failed open comes back as a single made-up entry holding libzip's error code, so a test that
  // expects two or three entries stops at its size check.
  if (!archive) return {{"<cannot open>", std::to_string(code)}};
  std::vector<std::pair<std::string, std::string>> entries;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
    std::string content(stat.size, '\0');
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    // The buffer has the size the archive states for the entry. A missing file handle gives -1 and
    // a short read gives a smaller count; neither equals that size, so both end as "<unreadable>".
    const zip_int64_t got = file ? zip_fread(file, &content[0], stat.size) : -1;
    if (file) zip_fclose(file);
    entries.push_back({stat.name, got == static_cast<zip_int64_t>(stat.size) ? content : "<unreadable>"});
  }
  // Closes the archive without writing anything back.
  zip_discard(archive);
  return entries;
}

// The keys of a Phoenix file, which must be strict JSON.
std::vector<std::string> Keys(const std::string& path) {
  Json::CharReaderBuilder builder;
  // Strict mode also refuses repeated keys and text after the document, so an event entered twice
  // in a Phoenix file shows up as "<not JSON" and not as one key.
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  std::istringstream in(Read(path));
  Json::Value value;
  std::string errors;
  if (!Json::parseFromStream(builder, in, &value, &errors)) return {"<not JSON: " + errors + ">"};
  // jsoncpp returns an object's keys sorted, whatever their order in the file. Tests therefore
  // compare with sorted keys and cannot see the order of the Phoenix entries here.
  return value.getMemberNames();
}

// The content is made from the name, so two events whose contents were swapped would not compare
// equal.
std::string Content(const std::string& name) { return "<heprep>" + name + "</heprep>\n"; }
// Differs from the event's file name, so the tests can tell that a Phoenix entry goes under the
// key its text carries.
std::string Key(const std::string& name) { return "key of " + name; }

FormChoice Forms(bool heprep, bool gzip, bool zip, bool phoenix) {
  FormChoice forms;
  if (heprep) forms.push_back("heprep");
  if (gzip) forms.push_back("heprep.gz");
  if (zip) forms.push_back("heprep.zip");
  if (phoenix) forms.push_back("phoenix");
  return forms;
}

const FormChoice kEveryForm = Forms(true, true, true, true);

// Gives each test a temporary output folder with a RunFolder in it. A test calls Stage, may then
// spoil some of what was staged, and goes on to Publish and Finish. Publishers are locals of the
// test or of its loop body, so they are gone before TearDown ends the RunFolder they were given.
class OutputPublisherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's final name over the X's, so it needs a string it may change.
    std::string pattern = (fs::temp_directory_path() / "publisher-XXXXXX").string();
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    dest = pattern;
    run = std::make_unique<RunFolder>(dest);
  }
  void TearDown() override {
    // The RunFolder goes first, while the folder it was made in still exists.
    run.reset();
    fs::remove_all(dest);
  }

  // Leaves a spill as its export and its form maker leave it: each event
  // file, its gzip copy and its Phoenix text, and the names in its outcome.
  void Stage(long spill, const std::vector<std::string>& names) {
    RunFolder::MakeFolder(run->SpillFolder(spill));
    RunFolder::MakeFolder(run->FormsFolder(spill));
    // Replaces what an earlier case staged under the same spill number. TearDown leaves both maps
    // alone, so in the tests that loop over cases old texts would otherwise pile up.
    written[spill] = names;
    texts[spill].clear();
    for (const std::string& name : names) {
      Write(run->SpillFolder(spill) + "/" + name, Content(name));
      EventForms::WriteGzipCopy(run->SpillFolder(spill) + "/" + name, GzipCopyPath(run->FormsFolder(spill), name));
      // The fields are the form, the event file's name, the entry's key and its JSON value, here
      // {"name":"DROVEvent_7_1_2.heprep"} for the first event of the first test.
      texts[spill].push_back({"phoenix", name, Key(name), "{\"name\":\"" + name + "\"}"});
    }
  }

  OutputPublisher::Published Publish(OutputPublisher& publisher, long spill) {
    // Passes on what the maps hold now, not what lies in the folders, so a test can change
    // `written` or `texts` after Stage to play an export or a form maker that did less.
    return publisher.Publish(written[spill], run->SpillFolder(spill), run->FormsFolder(spill), texts[spill]);
  }

  // The output folder's files, without the run's own folder.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dest)) {
      if (entry.path().string() != run->path()) names.push_back(entry.path().filename());
    }
    // A directory iterator gives its entries in no set order, so they are sorted before a test
    // compares them with a list.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dest;
  // Held by pointer so that TearDown can end it before the folder is removed and SetUp can make a
  // new one for the next case of a loop.
  std::unique_ptr<RunFolder> run;
  std::map<long, std::vector<std::string>> written;  // the event files each spill's export wrote, in order
  std::map<long, std::vector<FormText>> texts;       // what the workers' forms made of each spill
};

// The events are numbered 2, 9 and 10 because sorting by name would put 10 first. An archive that
// came out sorted would fail the comparison with `order`.
TEST_F(OutputPublisherTest, EveryFormHoldsEachEventInTheOrderExported) {
  OutputPublisher publisher(dest, "out", kEveryForm, *run);
  const std::vector<std::string> order = {"DROVEvent_7_1_2.heprep", "DROVEvent_7_1_9.heprep",
                                          "DROVEvent_7_1_10.heprep"};
  Stage(4, order);
  const OutputPublisher::Published published = Publish(publisher, 4);
  EXPECT_EQ(published.events, order);
  EXPECT_TRUE(published.failures.empty());
  EXPECT_EQ(published.written, 3) << "in the run's shares already";
  for (const std::string& name : order) {
    EXPECT_EQ(Read(dest + "/" + name), Content(name));
    EXPECT_EQ(Gunzip(dest + "/" + name + ".gz"), Content(name));
  }
  EXPECT_FALSE(fs::exists(run->SpillFolder(4)));
  EXPECT_FALSE(fs::exists(run->FormsFolder(4))) << "the entries are copied at once";

  const OutputPublisher::Published finished = publisher.Finish();
  EXPECT_TRUE(finished.failures.empty());
  // The three events were counted by Publish, when the run's shares took them. Joining the shares
  // must not count them again.
  EXPECT_EQ(finished.written, 0);
  const auto entries = Entries(dest + "/DROVEvents_7.heprep.zip");
  ASSERT_EQ(entries.size(), 3u);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].first, order[i]);
    EXPECT_EQ(entries[i].second, Content(order[i]));
  }
  std::vector<std::string> keys;
  for (const std::string& name : order) keys.push_back(Key(name));
  // Sorted as text the keys run 10, 2, 9, which is the order Keys returns them in.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(Keys(dest + "/DROVEvents_7.json"), keys);
}

TEST_F(OutputPublisherTest, EachFormAloneWritesOnlyItsOwnFiles) {
  struct Case {
    const char* name;
    FormChoice forms;
    std::vector<std::string> files;
  } const cases[] = {
      {"heprep", Forms(true, false, false, false), {"DROVEvent_7_2_0.heprep", "DROVEvent_7_2_1.heprep"}},
      {"heprep.gz", Forms(false, true, false, false), {"DROVEvent_7_2_0.heprep.gz", "DROVEvent_7_2_1.heprep.gz"}},
      {"heprep.zip", Forms(false, false, true, false), {"DROVEvents_7.heprep.zip"}},
      {"phoenix", Forms(false, false, false, true), {"DROVEvents_7.json"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture has already run SetUp once. Starting over for each case gives it an empty output
    // folder; otherwise Files() would also list what the case before it published.
    TearDown();
    SetUp();
    OutputPublisher publisher(dest, "out", c.forms, *run);
    Stage(0, {"DROVEvent_7_2_0.heprep", "DROVEvent_7_2_1.heprep"});
    const OutputPublisher::Published published = Publish(publisher, 0);
    EXPECT_EQ(published.events.size(), 2u);
    EXPECT_EQ(published.written, 2);
    const OutputPublisher::Published finished = publisher.Finish();
    // For the archive and the Phoenix file too, both events are counted by Publish and none by
    // Finish.
    EXPECT_EQ(finished.written, 0);
    EXPECT_EQ(Files(), c.files) << "the shares joined, and their folder gone";
    // Only these two names may stay in the run's folder, so a spill or forms folder left behind
    // fails the test.
    for (const auto& left : fs::directory_iterator(run->path())) {
      const std::string name = left.path().filename();
      EXPECT_TRUE(name == "owner" || name == "published") << name << " left in the run's folder";
    }
  }
}

TEST_F(OutputPublisherTest, OnlyTheFilesTheOutcomeNamesArePublishedAndInItsOrder) {
  OutputPublisher publisher(dest, "out", kEveryForm, *run);
  const std::vector<std::string> named = {"DROVEvent_7_1_0.heprep", "DROVEvent_7_1_1.heprep"};
  // The third event gets a gzip copy and a Phoenix text as well. Since `written` then leaves it
  // out, the checks below show that neither of them brings it into the output.
  Stage(0, {"DROVEvent_7_1_0.heprep", "DROVEvent_7_1_1.heprep", "DROVEvent_7_1_2.heprep"});
  // The export wrote two of them complete; the third is no file of its own (a file it could not remove, say).
  written[0] = named;
  const OutputPublisher::Published published = Publish(publisher, 0);
  EXPECT_EQ(published.events, named);
  EXPECT_EQ(published.written, 2);
  EXPECT_TRUE(published.failures.empty());
  EXPECT_FALSE(fs::exists(run->SpillFolder(0))) << "the staging folder goes, with what it held besides";
  EXPECT_TRUE(publisher.Finish().failures.empty());
  EXPECT_EQ(Files(),
            (std::vector<std::string>{"DROVEvent_7_1_0.heprep", "DROVEvent_7_1_0.heprep.gz", "DROVEvent_7_1_1.heprep",
                                      "DROVEvent_7_1_1.heprep.gz", "DROVEvents_7.heprep.zip", "DROVEvents_7.json"}));
  ASSERT_EQ(Entries(dest + "/DROVEvents_7.heprep.zip").size(), 2u);
  EXPECT_EQ(Keys(dest + "/DROVEvents_7.json").size(), 2u);
}

// Each case stages two events and then puts one obstacle in the way. Where a move fails, only the
// first event is hit; where the run's archive or Phoenix file is in the way, the two events share
// one message. Either way exactly one failure is expected.
TEST_F(OutputPublisherTest, EachFailureCarriesTheErrnoOfTheCallThatFailed) {
  const std::string event = "DROVEvent_7_1_0.heprep";
  struct Case {
    const char* name;
    FormChoice forms;
    std::function<void(const std::string& dest, const std::string& staging)> arrange;
    std::string message;  // "DEST" for the output folder's path
    int error;            // 0: the failure is no call's, so never a full disk
  } const cases[] = {
      {"a folder where the event file goes", Forms(true, false, false, false),
       [&](const std::string& dest, const std::string&) { fs::create_directories(dest + "/" + event + "/kept"); },
       "cannot move " + event + " into out/: Is a directory", EISDIR},
      {"a folder where its gzip copy goes", Forms(false, true, false, false),
       [&](const std::string& dest, const std::string&) { fs::create_directories(dest + "/" + event + ".gz/kept"); },
       "cannot move " + event + ".gz into out/: Is a directory", EISDIR},
      {"the event file named by the outcome is not there", Forms(true, false, false, false),
       [&](const std::string&, const std::string& staging) { fs::remove(staging + "/" + event); },
       "cannot move " + event + " into out/: No such file or directory", ENOENT},
      {"a link to itself where the run's archive goes", Forms(false, false, true, false),
       [](const std::string& dest, const std::string&) {
         // The link's target is relative and names the link itself, so opening it goes round until
         // the system gives up with ELOOP.
         fs::create_symlink("DROVEvents_7.heprep.zip", dest + "/DROVEvents_7.heprep.zip");
       },
       "cannot open DEST/DROVEvents_7.heprep.zip: Too many levels of symbolic links", ELOOP},
      {"a file of other content where the run's Phoenix file goes", Forms(false, false, false, true),
       [](const std::string& dest, const std::string&) { Write(dest + "/DROVEvents_7.json", "notes\n"); },
       "DEST/DROVEvents_7.json is not a Phoenix file of one event a line, so it is left as it is: it does not start "
       "as one",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    OutputPublisher publisher(dest, "out", c.forms, *run);
    Stage(0, {event, "DROVEvent_7_1_1.heprep"});
    // Runs after Stage, so a case can remove a staged file, and before Publish, which has to meet
    // the obstacle.
    c.arrange(dest, run->SpillFolder(0));
    const OutputPublisher::Published published = Publish(publisher, 0);
    // An assertion and not an expectation, because the lines below read the first failure.
    ASSERT_EQ(published.failures.size(), 1u);
    std::string message = c.message;
    // The temporary folder's name is known only once SetUp has run, so the table holds a
    // placeholder. Replacing one occurrence is enough: no message has more.
    if (const std::size_t at = message.find("DEST"); at != std::string::npos) message.replace(at, 4, dest);
    EXPECT_EQ(published.failures[0].what(), message);
    EXPECT_EQ(published.failures[0].error(), c.error);
    publisher.Finish();
  }
}

// The events are already counted when the join fails, so they must not be lost. Finish leaves the
// foreign files alone and keeps the shares in .ev-export.parts, from where a later publisher's
// Finish joins them, even one with neither form chosen and no spill of its own.
TEST_F(OutputPublisherTest, SharesThatCannotBeJoinedWaitForTheNextRunAndAreTold) {
  OutputPublisher publisher(dest, "out", Forms(false, false, true, true), *run);
  Stage(0, {"DROVEvent_7_1_0.heprep", "DROVEvent_7_1_1.heprep"});
  EXPECT_EQ(Publish(publisher, 0).written, 2);
  // Someone puts other files where the run's go, after the run has begun.
  Write(dest + "/DROVEvents_7.heprep.zip", "someone else's notes, long enough to be searched through\n");
  Write(dest + "/DROVEvents_7.json", "someone else's notes\n");
  const OutputPublisher::Published finished = publisher.Finish();
  // One failure for the archive and one for the Phoenix file: the first must not keep the second
  // from being tried and told.
  ASSERT_EQ(finished.failures.size(), 2u);
  for (const EventForms::FormError& error : finished.failures) {
    const std::string failure = error.what();
    EXPECT_NE(failure.find("is left as it is"), std::string::npos) << failure;
    EXPECT_NE(failure.find("its events wait in out/.ev-export.parts for the next run"), std::string::npos) << failure;
  }
  EXPECT_EQ(Read(dest + "/DROVEvents_7.json"), "someone else's notes\n");
  // A directory iterator equals the default one only when the folder has no entries, so this asks
  // that at least one share is still waiting. A missing folder would throw and fail the test as
  // well.
  EXPECT_EQ(fs::directory_iterator(dest + "/.ev-export.parts/DROVEvents_7.json") == fs::directory_iterator(), false);

  // Once the files are out of the way, the next run into the folder, of the plain files alone, joins them.
  fs::remove(dest + "/DROVEvents_7.heprep.zip");
  fs::remove(dest + "/DROVEvents_7.json");
  const RunFolder next(dest);
  OutputPublisher nextPublisher(dest, "out", Forms(true, false, false, false), next);
  // Nothing is published through this publisher, so all that Finish joins comes from the shares
  // left waiting.
  EXPECT_TRUE(nextPublisher.Finish().failures.empty());
  const auto entries = Entries(dest + "/DROVEvents_7.heprep.zip");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].second, Content("DROVEvent_7_1_1.heprep"));
  EXPECT_EQ(Keys(dest + "/DROVEvents_7.json").size(), 2u);
  EXPECT_FALSE(fs::exists(dest + "/.ev-export.parts"));
}

// One missing form does not hold back an event's other forms, but the event is then neither named
// nor counted. Event 0 lacks its gzip copy, event 1 its Phoenix text, so of the three only event 2
// is complete.
TEST_F(OutputPublisherTest, WhatTheMakerCouldNotMakeIsLeftOutWithoutASecondMessage) {
  OutputPublisher publisher(dest, "out", kEveryForm, *run);
  const std::vector<std::string> names = {"DROVEvent_7_3_0.heprep", "DROVEvent_7_3_1.heprep", "DROVEvent_7_3_2.heprep"};
  Stage(0, names);
  // No gzip copy of event 0, no Phoenix text of event 1.
  fs::remove(GzipCopyPath(run->FormsFolder(0), names[0]));
  texts[0] = {{"phoenix", names[0], Key(names[0]), "{}"}, {"phoenix", names[2], Key(names[2]), "{}"}};
  const OutputPublisher::Published published = Publish(publisher, 0);
  EXPECT_EQ(published.events, std::vector<std::string>{names[2]});
  // The message is built only when the expectation fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(published.failures.empty()) << published.failures.front().what();
  EXPECT_EQ(published.written, 1) << "only event 2 is in every form";
  const OutputPublisher::Published finished = publisher.Finish();
  EXPECT_EQ(finished.written, 0);
  EXPECT_EQ(Files(),
            (std::vector<std::string>{"DROVEvent_7_3_0.heprep", "DROVEvent_7_3_1.heprep", "DROVEvent_7_3_1.heprep.gz",
                                      "DROVEvent_7_3_2.heprep", "DROVEvent_7_3_2.heprep.gz", "DROVEvents_7.heprep.zip",
                                      "DROVEvents_7.json"}));
  const auto entries = Entries(dest + "/DROVEvents_7.heprep.zip");
  ASSERT_EQ(entries.size(), 2u);
  // Event 0 is missing from the archive too, although its plain file was published: without the
  // gzip copy it gets neither the .gz file nor an archive entry.
  EXPECT_EQ(entries[0].first, names[1]);
  EXPECT_EQ(Keys(dest + "/DROVEvents_7.json"), (std::vector<std::string>{Key(names[0]), Key(names[2])}));
}

TEST_F(OutputPublisherTest, AFileOfOtherContentIsLeftAsItIsAndToldOnceASpill) {
  struct Case {
    const char* name;
    FormChoice forms;
    const char* file;
  } const cases[] = {
      {"heprep.zip", Forms(true, false, true, false), "DROVEvents_7.heprep.zip"},
      {"phoenix", Forms(true, false, false, true), "DROVEvents_7.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // The foreign file is there before the publisher is made, so already Publish meets it; in the
    // test of the waiting shares it appears only before Finish.
    Write(dest + "/" + c.file, "someone else's notes\n");
    OutputPublisher publisher(dest, "out", c.forms, *run);
    for (long spill : {0, 1}) {
      Stage(spill, {"DROVEvent_7_" + std::to_string(spill) + "_0.heprep",
                    "DROVEvent_7_" + std::to_string(spill) + "_1.heprep"});
      const OutputPublisher::Published published = Publish(publisher, spill);
      // The second spill meets the same file and must tell of it again: one message for each
      // spill, not for each event and not once for the whole run.
      EXPECT_EQ(published.failures.size(), 1u) << "one message for the two events";
      // The plain event files are chosen as well, yet an event is named only when every chosen
      // form holds it.
      EXPECT_TRUE(published.events.empty());
      EXPECT_EQ(published.written, 0);
    }
    EXPECT_EQ(publisher.Finish().written, 0);
    EXPECT_EQ(Read(dest + "/" + c.file), "someone else's notes\n");
  }
}

TEST_F(OutputPublisherTest, ARepublishedEventIsNamedAndCountedOnceAndAnOlderCutFileMended) {
  // As an older release's interrupted append left the file.
  Write(dest + "/DROVEvents_7.json", "{\n\"key of an older run\":{}\n,\"key of a cut event\":{\"pos\":[1,");
  OutputPublisher publisher(dest, "out", Forms(true, false, false, true), *run);
  Stage(0, {"DROVEvent_7_1_0.heprep"});
  const OutputPublisher::Published first = Publish(publisher, 0);
  EXPECT_EQ(first.written, 1);
  EXPECT_TRUE(first.replaced.empty());
  // Another spill brings an event file of the same name, so its plain file and its Phoenix entry
  // both take the place of the first ones.
  Stage(1, {"DROVEvent_7_1_0.heprep"});
  const OutputPublisher::Published second = Publish(publisher, 1);
  EXPECT_EQ(second.replaced, std::vector<std::string>{"DROVEvent_7_1_0.heprep"});
  EXPECT_EQ(second.written, 0) << "one file in the folder, counted once";
  publisher.Finish();
  // The older run's whole entry survives, while the one cut off in the middle is gone. The
  // republished key stands once, since Keys would refuse a repeated one, and it comes first
  // because "D" sorts before "a".
  EXPECT_EQ(Keys(dest + "/DROVEvents_7.json"),
            (std::vector<std::string>{"key of DROVEvent_7_1_0.heprep", "key of an older run"}));
}

}  // namespace
}  // namespace EvExport
