// The run's Phoenix file: valid JSON after every append, events replaced by
// key on a re-run, compaction, repair after an interrupted append, and files
// of other content left alone.
#include <gtest/gtest.h>
#include <json/writer.h>
#include <sys/stat.h>

#include "tests/event-forms/Concurrently.hh"
#include "tests/event-forms/ExportedEvents.hh"
#include "event-forms/FormError.hh"
#include "event-forms/PhoenixRunFile.hh"
#include "tests/event-forms/StrictJson.hh"
#include "tests/support/TemporaryFolder.hh"

namespace EventForms {
namespace {

using formstest::ParseStrictJson;
using formstest::ReadFile;
using testsupport::TemporaryFolder;
using formstest::WriteFile;

// The line of an event value as the command appends it.
std::string Event(const std::string& tag) {
  Json::Value event;
  event["run number"] = 1;
  event["tag"] = tag;
  // pos[0] is itself an array, so a line carries nested brackets and a rounded number: with
  // precision 6, the value 0.1234567 is written as 0.123457.
  event["Tracks"]["T"][0]["pos"][0] = Json::Value(Json::arrayValue);
  event["Tracks"]["T"][0]["pos"][0].append(1.5);
  event["Tracks"]["T"][0]["pos"][0].append(0.1234567);
  Json::StreamWriterBuilder oneLine;
  // An empty indentation makes jsoncpp write the whole value without line breaks, which Append
  // requires: it refuses a value that contains one.
  oneLine["indentation"] = "";
  oneLine["precision"] = 6;
  return Json::writeString(oneLine, event);
}

// Key -> tag of every event of the file.
std::map<std::string, std::string> Tags(const std::string& path) {
  // Reads the file from disk, not through a PhoenixRunFile, so the tests can call it while a
  // writer still has the file open.
  const Json::Value run = ParseStrictJson(ReadFile(path));
  std::map<std::string, std::string> tags;
  for (const std::string& key : run.getMemberNames()) tags[key] = run[key]["tag"].asString();
  return tags;
}

// One whole run: open, append in the given order, close. Called again on the same path it acts as
// a re-run, since opening continues the events already there, and Close may then compact the file.
void WriteEvents(const std::string& path, const std::vector<std::pair<std::string, std::string>>& events) {
  PhoenixRunFile file(path);
  for (const auto& [key, tag] : events) file.Append(key, Event(tag));
  file.Close();
}

TEST(PhoenixRunFileTest, ValidAfterEveryAppendWithOneEventALine) {
  const TemporaryFolder folder;
  const std::string path = folder / "DROVEvents_1.json";
  PhoenixRunFile file(path);
  // Opening alone already writes an empty object, so a run without any events still leaves valid
  // JSON.
  EXPECT_EQ(ReadFile(path), "{\n}\n");
  for (int i = 0; i < 4; ++i) {
    const std::string key = "run 1 spill 1 event " + std::to_string(i);
    file.Append(key, Event("v" + std::to_string(i)));
    // Parsed inside the loop, before Close, because the closing brace has to be in place after
    // each append and not just at the end.
    const Json::Value run = ParseStrictJson(ReadFile(path));
    EXPECT_EQ(run.size(), static_cast<Json::ArrayIndex>(i + 1));
    EXPECT_EQ(run[key]["tag"], "v" + std::to_string(i));
    EXPECT_EQ(file.Events(), static_cast<std::size_t>(i + 1));
  }
  file.Close();
  // The comma leads each later line instead of ending the one before, so an append only has to
  // overwrite the closing "}\n". Members come out in jsoncpp's sorted order, upper case first:
  // Tracks, run number, tag.
  EXPECT_EQ(ReadFile(path),
            "{\n"
            "\"run 1 spill 1 event 0\":{\"Tracks\":{\"T\":[{\"pos\":[[1.5,0.123457]]}]},\"run number\":1,"
            "\"tag\":\"v0\"}\n"
            ",\"run 1 spill 1 event 1\":{\"Tracks\":{\"T\":[{\"pos\":[[1.5,0.123457]]}]},\"run number\":1,"
            "\"tag\":\"v1\"}\n"
            ",\"run 1 spill 1 event 2\":{\"Tracks\":{\"T\":[{\"pos\":[[1.5,0.123457]]}]},\"run number\":1,"
            "\"tag\":\"v2\"}\n"
            ",\"run 1 spill 1 event 3\":{\"Tracks\":{\"T\":[{\"pos\":[[1.5,0.123457]]}]},\"run number\":1,"
            "\"tag\":\"v3\"}\n"
            "}\n");
  // A closed file takes no more events, even for a key it has not seen.
  EXPECT_THROW(file.Append("late", Event("x")), FormError);
}

TEST(PhoenixRunFileTest, AValueOfMoreThanOneLineIsRefused) {
  const TemporaryFolder folder;
  const std::string path = folder / "DROVEvents_1.json";
  PhoenixRunFile file(path);
  file.Append("a", Event("a"));
  // Both an empty value and one with a line break inside would break the rule of one event a line.
  for (const std::string& value : {std::string(), std::string("{\"x\":\n1}")}) {
    SCOPED_TRACE(value);
    EXPECT_THROW(file.Append("b", value), FormError);
  }
  // A refused append must change neither the count nor the file: the event written before it is
  // still the only one.
  EXPECT_EQ(file.Events(), 1u);
  EXPECT_EQ(Tags(path), (std::map<std::string, std::string>{{"a", "a"}}));
}

TEST(PhoenixRunFileTest, ARerunReplacesEventsOfTheSameKeyAndKeepsTheOthers) {
  // The position of the replaced event matters because the first line has no leading comma while
  // the later ones do. The cases replace the first, middle and last line, and also lines that the
  // same re-run has just written.
  struct Case {
    const char* name;
    std::vector<std::string> appended;  // keys appended by the re-run, tag "new"
  } const cases[] = {
      {"the first", {"a"}},
      {"one in the middle", {"b"}},
      {"the last", {"c"}},
      {"all, in order", {"a", "b", "c"}},
      {"all, reversed", {"c", "b", "a"}},
      {"the first twice", {"a", "a"}},
      {"a new one, then the first", {"d", "a"}},
      {"the first, then the new first", {"a", "b", "a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TemporaryFolder folder;
    const std::string path = folder / "run.json";
    WriteEvents(path, {{"a", "old"}, {"b", "old"}, {"c", "old"}});
    std::map<std::string, std::string> expected = {{"a", "old"}, {"b", "old"}, {"c", "old"}};
    PhoenixRunFile file(path);
    EXPECT_FALSE(file.Repaired());
    for (const std::string& key : c.appended) {
      file.Append(key, Event("new"));
      expected[key] = "new";
      // Checked after each append, with the file still open, so a wrong state in between shows up
      // even if a later append would cover it. A replaced key leaves the count as it was; only a
      // new one, such as "d", raises it.
      ASSERT_EQ(Tags(path), expected) << ReadFile(path);
      EXPECT_EQ(file.Events(), expected.size());
    }
    file.Close();
    EXPECT_EQ(Tags(path), expected);
    // Opened again, the file is continued as it stands.
    PhoenixRunFile again(path);
    EXPECT_FALSE(again.Repaired());
    EXPECT_EQ(again.Events(), expected.size());
  }
}

TEST(PhoenixRunFileTest, CloseRemovesTheBlanksOnceTheyAreHalfTheFile) {
  const TemporaryFolder folder;
  const std::string fresh = folder / "fresh.json";
  WriteEvents(fresh, {{"a", "new"}, {"b", "new"}, {"c", "new"}});

  const std::string rerun = folder / "rerun.json";
  WriteEvents(rerun, {{"a", "old"}, {"b", "old"}, {"c", "old"}});
  // The tags "old" and "new" are equally long, so the event lines are too. This re-run leaves one
  // blanked line beside three live ones, and the next one brings that to three beside three, where
  // Close rewrites the file.
  WriteEvents(rerun, {{"a", "new"}});
  EXPECT_GT(ReadFile(rerun).size(), ReadFile(fresh).size()) << "a third blank: kept";
  EXPECT_NE(ReadFile(rerun).find("\n   "), std::string::npos);
  WriteEvents(rerun, {{"b", "new"}, {"c", "new"}});
  EXPECT_EQ(ReadFile(rerun), ReadFile(fresh)) << "half or more blank: rewritten as a fresh run would write it";
  // The rewrite must leave no further file behind in the folder.
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{"fresh.json", "rerun.json"}));
}

TEST(PhoenixRunFileTest, AnAppendCutShortIsDroppedOnTheNextOpening) {
  const TemporaryFolder folder;
  const std::string path = folder / "run.json";
  WriteEvents(path, {{"a", "a"}, {"b", "b"}});
  const std::string before = ReadFile(path);
  WriteEvents(path, {{"c", "c"}});
  const std::string after = ReadFile(path);
  // The append wrote after[closing...] over the closing "}\n" of before.
  const std::size_t closing = before.size() - 2;
  // The key c is new, so nothing is blanked and after is before up to the brace, then the new
  // line, then "}\n". Taking off both ends leaves the length of the line: 74 bytes here, so the
  // half-line case stops inside the number 0.123457.
  const std::size_t line = after.size() - 2 - closing;  // the new line, with its line end
  struct Case {
    const char* name;
    std::size_t written;  // bytes of the append that reached the file
    // No repair is expected when the file still ends in its old brace (0 bytes written) or already
    // has the new one (line + 1), even without the final line end. A complete line that lacks just
    // the brace is repaired and its event kept.
    bool repaired;
    bool hasC;
  } const cases[] = {
      {"nothing", 0, false, false},
      {"the comma", 1, true, false},
      {"comma and quote", 2, true, false},
      {"half the line", line / 2, true, false},
      {"all but the line end", line - 1, true, false},
      {"the line", line, true, true},
      {"the line and the brace", line + 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string cut = after.substr(0, closing + c.written);
    // With 1 byte written, the comma has replaced the brace but the old line end is still there.
    // From 2 bytes on nothing of the old ending is left, and beyond that substr would throw, as
    // its start would lie past the end of before.
    if (c.written < 2) cut += before.substr(closing + c.written);  // what the write had not yet covered
    WriteFile(path, cut);
    PhoenixRunFile file(path);
    EXPECT_EQ(file.Repaired(), c.repaired);
    std::map<std::string, std::string> expected = {{"a", "a"}, {"b", "b"}};
    if (c.hasC) expected["c"] = "c";
    EXPECT_EQ(Tags(path), expected);
    // A repaired file must also be fit to continue, so one more event is appended and everything
    // is read back.
    file.Append("d", Event("d"));
    expected["d"] = "d";
    EXPECT_EQ(Tags(path), expected);
  }
}

TEST(PhoenixRunFileTest, TheNewerCopyLeftByAnInterruptedReplacementIsKept) {
  struct Case {
    const char* name;
    // The same key on two lines is what remains when the new copy was appended but the old one not
    // yet blanked. The later line wins, so of b's copies 1, 2 and 3 the last is kept.
    std::string text;
    std::map<std::string, std::string> expected;
  } const cases[] = {
      {"first event replaced", "{\n\"a\":{\"tag\":\"old\"}\n,\"b\":{\"tag\":\"b\"}\n,\"a\":{\"tag\":\"new\"}\n}\n",
       {{"a", "new"}, {"b", "b"}}},
      {"last but one replaced twice",
       "{\n\"a\":{\"tag\":\"a\"}\n,\"b\":{\"tag\":\"1\"}\n,\"b\":{\"tag\":\"2\"}\n,\"b\":{\"tag\":\"3\"}\n}\n",
       {{"a", "a"}, {"b", "3"}}},
      // Removing the first a moves b's older copy to where the comma was: the older copies go last first.
      {"two keys each replaced",
       "{\n\"a\":{\"tag\":\"a1\"}\n,\"b\":{\"tag\":\"b1\"}\n,\"a\":{\"tag\":\"a2\"}\n,\"b\":{\"tag\":\"b2\"}\n}\n",
       {{"a", "a2"}, {"b", "b2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TemporaryFolder folder;
    WriteFile(folder / "run.json", c.text);
    PhoenixRunFile file(folder / "run.json");
    // Opening alone removes the older copies; the checks below read the file before any append or
    // Close.
    EXPECT_TRUE(file.Repaired());
    EXPECT_EQ(file.Events(), c.expected.size());
    EXPECT_EQ(Tags(folder / "run.json"), c.expected);
  }
}

TEST(PhoenixRunFileTest, WritersSharingTheFileKeepEachOthersEvents) {
  const TemporaryFolder folder;
  const std::string path = folder / "run.json";
  {
    // Each append goes on from the file as the other left it, replacements and compaction included.
    PhoenixRunFile first(path);
    PhoenixRunFile second(path);
    first.Append("a", Event("a1"));
    second.Append("b", Event("b1"));
    first.Append("c", Event("c1"));
    second.Append("a", Event("a2"));
    EXPECT_EQ(Tags(path), (std::map<std::string, std::string>{{"a", "a2"}, {"b", "b1"}, {"c", "c1"}}));
    first.Append("b", Event("b2"));
    first.Append("c", Event("c2"));
    first.Close();  // half blank: rewritten under a new file
    // The path now leads to the file that first rewrote, while second was opened on the earlier
    // one. It has to notice this, or d would be missing from the result.
    second.Append("d", Event("d1"));
    second.Close();
  }
  EXPECT_EQ(Tags(path), (std::map<std::string, std::string>{{"a", "a2"}, {"b", "b2"}, {"c", "c2"}, {"d", "d1"}}));
  EXPECT_EQ(PhoenixRunFile(path).Events(), 4u);

  // Two processes at once, each appending its own events.
  const std::string shared = folder / "shared.json";
  const int perWriter = 300;
  ASSERT_TRUE(formstest::RunConcurrently(2, [&](int writer) {
    PhoenixRunFile file(shared);
    for (int i = 0; i < perWriter; ++i) {
      // The writer's number goes into the spill, so the two never use the same key and all 600
      // events must survive. The tag repeats the key, which would expose a line that ended up
      // under the wrong one.
      const std::string key = "run 1 spill " + std::to_string(writer) + " event " + std::to_string(i);
      file.Append(key, Event(key));
    }
    file.Close();
  }));
  const std::map<std::string, std::string> tags = Tags(shared);
  EXPECT_EQ(tags.size(), 2u * perWriter);
  for (const auto& [key, tag] : tags) EXPECT_EQ(tag, key);
}

TEST(PhoenixRunFileTest, FilesOfOtherContentAreLeftAsTheyAre) {
  const char* const texts[] = {
      "{\n  \"run 1 spill 1 event 0\": {\n    \"run number\": 1\n  }\n}\n",  // pretty-printed
      "{\"a\":{}}\n",                                                      // all on one line
      "[]\n",
      "{\n,\"a\":{}\n}\n",                 // a comma before the first event
      "{\n\"a\":{}\n\"b\":{}\n}\n",        // no comma between events
      "{\n\"a\":{}\n}\nmore\n",            // something after the end
      "{\n\"a\":{}\n\"b\": 1\n,\"c\":{}\n}\n",  // a line of another kind in the middle
      "{\nnotes\n",
  };
  // Unlike an append cut short, these are refused on opening. The text with a bad line in the
  // middle has a well-formed line after it, so dropping a damaged end would not explain it.
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const TemporaryFolder folder;
    WriteFile(folder / "run.json", text);
    EXPECT_THROW(PhoenixRunFile(folder / "run.json"), FormError);
    // The refusal has to come before anything is written: the bytes must be the same afterwards.
    EXPECT_EQ(ReadFile(folder / "run.json"), text);
  }
  const TemporaryFolder folder;
  // A directory at the path and a missing parent folder must both end in a FormError from the
  // constructor.
  ASSERT_EQ(mkdir((folder / "run.json").c_str(), 0755), 0);
  EXPECT_THROW(PhoenixRunFile(folder / "run.json"), FormError);
  EXPECT_THROW(PhoenixRunFile(folder / "missing/run.json"), FormError);
}

TEST(PhoenixRunFileTest, AnEmptyFileIsStartedAfresh) {
  const TemporaryFolder folder;
  // A file of zero bytes holds nothing that could be lost, so it is not refused like other content
  // but given the same empty object as a new file.
  WriteFile(folder / "run.json", "");
  PhoenixRunFile file(folder / "run.json");
  EXPECT_EQ(ReadFile(folder / "run.json"), "{\n}\n");
  EXPECT_EQ(file.Events(), 0u);
}

}  // namespace
}  // namespace EventForms
