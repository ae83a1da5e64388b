// The run's Phoenix file as shares joined: one event a line by run, spill and
// event number, the same bytes however the events were shared out or written
// again, events replaced by key, files older writers left (blank padding, an
// append cut short, older copies) read, and files of other content left alone.
#include <gtest/gtest.h>
#include <json/writer.h>
#include <sys/stat.h>

#include <cstdio>

#include "event-forms/FormError.hh"
#include "event-forms/PhoenixJoin.hh"
#include "event-forms/PhoenixPart.hh"
#include "tests/event-forms/ExportedEvents.hh"
#include "tests/event-forms/StrictJson.hh"
#include "tests/support/TemporaryFolder.hh"

namespace EventForms {
namespace {

using formstest::ParseStrictJson;
using formstest::ReadFile;
using formstest::WriteFile;
using testsupport::TemporaryFolder;

// The line of an event value as the command appends it.
std::string Event(const std::string& tag) {
  Json::Value event;
  event["run number"] = 1;
  event["tag"] = tag;
  event["Tracks"]["T"][0]["pos"][0] = Json::Value(Json::arrayValue);
  event["Tracks"]["T"][0]["pos"][0].append(1.5);
  event["Tracks"]["T"][0]["pos"][0].append(0.1234567);
  Json::StreamWriterBuilder oneLine;
  oneLine["indentation"] = "";
  oneLine["precision"] = 6;
  return Json::writeString(oneLine, event);
}

std::string Key(int spill, int event) {
  return "run 1 spill " + std::to_string(spill) + " event " + std::to_string(event);
}

// Key -> tag of every event of the file.
std::map<std::string, std::string> Tags(const std::string& path) {
  const Json::Value run = ParseStrictJson(ReadFile(path));
  std::map<std::string, std::string> tags;
  for (const std::string& key : run.getMemberNames()) tags[key] = run[key]["tag"].asString();
  return tags;
}

// The keys of the file's events in the order of its lines.
std::vector<std::string> KeysInOrder(const std::string& path) {
  std::vector<std::string> keys;
  const std::string text = ReadFile(path);
  for (std::size_t at = text.find("\n\""); at != std::string::npos; at = text.find("\n,\"", at + 1)) {
    const std::size_t start = text.find('"', at) + 1;
    keys.push_back(text.substr(start, text.find('"', start) - start));
  }
  return keys;
}

void WriteShare(const std::string& path, const std::vector<std::pair<std::string, std::string>>& events) {
  PhoenixPart share(path);
  for (const auto& [key, tag] : events) share.Append(key, Event(tag));
  share.Close();
}

// Joins the shares into the file at path, as a run puts the result in place.
void Join(const std::string& path, const std::vector<std::string>& shares) {
  JoinPhoenixFiles(path, shares, path + ".joined");
  ASSERT_EQ(std::rename((path + ".joined").c_str(), path.c_str()), 0);
}

TEST(PhoenixJoinTest, OneEventALineByNumbersTheSameBytesHoweverTheEventsWereShared) {
  const TemporaryFolder folder;
  std::vector<std::pair<std::string, std::string>> all;
  for (int spill : {1, 2, 10}) {
    for (int event : {0, 1, 2, 11}) all.push_back({Key(spill, event), Key(spill, event)});
  }
  WriteShare(folder / "plain-share", all);
  Join(folder / "plain.json", {folder / "plain-share"});
  const std::string plain = ReadFile(folder / "plain.json");
  EXPECT_EQ(plain.substr(0, 2), "{\n");
  EXPECT_EQ(plain.substr(plain.size() - 2), "}\n");
  std::vector<std::string> keys;
  for (const auto& [key, tag] : all) keys.push_back(key);
  EXPECT_EQ(KeysInOrder(folder / "plain.json"), keys) << "by spill and event number, not as text sorts";
  EXPECT_EQ(Tags(folder / "plain.json").size(), all.size());

  // Three shares, each its events backwards, joined in two rounds; then a re-run of one event.
  std::vector<std::pair<std::string, std::string>> shares[3];
  for (std::size_t i = all.size(); i-- > 0;) shares[i % 3].push_back(all[i]);
  for (int i = 0; i < 3; ++i) WriteShare(folder / ("share" + std::to_string(i)), shares[i]);
  Join(folder / "sharded.json", {folder / "share2", folder / "share0"});
  Join(folder / "sharded.json", {folder / "share1"});
  WriteShare(folder / "rerun", {all[5]});
  Join(folder / "sharded.json", {folder / "rerun"});
  EXPECT_EQ(ReadFile(folder / "sharded.json"), plain);
}

TEST(PhoenixJoinTest, ARerunReplacesEventsOfTheSameKeyAndLeavesNoBlanks) {
  struct Case {
    const char* name;
    std::vector<std::string> appended;  // keys written by the re-run, tag "new"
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
    WriteShare(folder / "first", {{"a", "old"}, {"b", "old"}, {"c", "old"}});
    Join(path, {folder / "first"});
    std::map<std::string, std::string> expected = {{"a", "old"}, {"b", "old"}, {"c", "old"}};
    std::vector<std::pair<std::string, std::string>> rerun;
    for (const std::string& key : c.appended) {
      rerun.push_back({key, "new"});
      expected[key] = "new";
    }
    WriteShare(folder / "rerun", rerun);
    Join(path, {folder / "rerun"});
    EXPECT_EQ(Tags(path), expected);
    // As a fresh run of these events writes it: no blanks, no line longer than its event.
    std::vector<std::pair<std::string, std::string>> fresh(expected.begin(), expected.end());
    WriteShare(folder / "fresh-share", fresh);
    Join(folder / "fresh.json", {folder / "fresh-share"});
    EXPECT_EQ(ReadFile(path), ReadFile(folder / "fresh.json"));
  }
}

TEST(PhoenixJoinTest, FilesOlderWritersLeftAreReadAndWrittenAnew) {
  const std::string a = "\"a\":" + Event("a"), b = "\"b\":" + Event("b"), c = "\"c\":" + Event("c");
  struct Case {
    const char* name;
    std::string text;
    std::map<std::string, std::string> expected;
  } const cases[] = {
      {"blank padding of replaced events",
       "{\n" + std::string(40, ' ') + "\n" + a + "\n" + std::string(9, ' ') + "\n," + b + "\n}\n",
       {{"a", "a"}, {"b", "b"}}},
      {"blanks merged in front of the first line",
       "{\n" + std::string(5000, ' ') + a + "\n," + b + "\n}\n",
       {{"a", "a"}, {"b", "b"}}},
      {"an append cut short after the comma", "{\n" + a + "\n,", {{"a", "a"}}},
      {"an append cut short in its line", "{\n" + a + "\n," + c.substr(0, 10), {{"a", "a"}}},
      {"an append cut short before the brace", "{\n" + a + "\n," + b + "\n", {{"a", "a"}, {"b", "b"}}},
      {"an older copy left by an interrupted replacement",
       "{\n\"a\":" + Event("old") + "\n," + b + "\n,\"a\":" + Event("new") + "\n}\n",
       {{"a", "new"}, {"b", "b"}}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TemporaryFolder folder;
    WriteFile(folder / "run.json", c.text);
    WriteShare(folder / "share", {});
    Join(folder / "run.json", {folder / "share"});
    EXPECT_EQ(Tags(folder / "run.json"), c.expected);
    std::vector<std::pair<std::string, std::string>> fresh(c.expected.begin(), c.expected.end());
    WriteShare(folder / "fresh-share", fresh);
    Join(folder / "fresh.json", {folder / "fresh-share"});
    EXPECT_EQ(ReadFile(folder / "run.json"), ReadFile(folder / "fresh.json"));
  }
}

TEST(PhoenixJoinTest, FilesOfOtherContentAreLeftAsTheyAre) {
  const char* const texts[] = {
      "{\n  \"run 1 spill 1 event 0\": {\n    \"run number\": 1\n  }\n}\n",  // pretty-printed
      "{\"a\":{}}\n",                                                        // all on one line
      "[]\n",
      "{\n,\"a\":{}\n}\n",                      // a comma before the first event
      "{\n\"a\":{}\n\"b\":{}\n}\n",             // no comma between events
      "{\n\"a\":{}\n}\nmore\n",                 // something after the end
      "{\n\"a\":{}\n\"b\": 1\n,\"c\":{}\n}\n",  // a line of another kind in the middle
      "{\nnotes\n",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const TemporaryFolder folder;
    WriteFile(folder / "run.json", text);
    WriteShare(folder / "share", {{"a", "a"}});
    EXPECT_THROW(JoinPhoenixFiles(folder / "run.json", {folder / "share"}, folder / "joined"), FormError);
    EXPECT_EQ(ReadFile(folder / "run.json"), text);
  }
  const TemporaryFolder folder;
  ASSERT_EQ(mkdir((folder / "run.json").c_str(), 0755), 0);
  WriteShare(folder / "share", {{"a", "a"}});
  EXPECT_THROW(JoinPhoenixFiles(folder / "run.json", {folder / "share"}, folder / "joined"), FormError);
  EXPECT_THROW(PhoenixPart(folder / "missing/share"), FormError);
  PhoenixPart share(folder / "other");
  EXPECT_THROW(share.Append("a", "{\n}"), FormError) << "a value of more than one line";
  EXPECT_EQ(share.Events(), 0u);
}

}  // namespace
}  // namespace EventForms
