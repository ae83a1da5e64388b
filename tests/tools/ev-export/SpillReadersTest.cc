// The two readers of spill lines, jsoncpp and simdjson, give the same record
// or the same fault for every line: the fixtures, the bundled sample, hand-made
// edge cases and generated variations of the sample. The lines simdjson can
// read as jsoncpp does are read by simdjson.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Utils/Exception.hh"
#include "ev-export/input/SpillDocument.hh"
#include "ev-export/input/SpillDocumentReader.hh"
#include "tests/tools/ev-export/records/SpillRecordText.hh"

namespace {

namespace fs = std::filesystem;
using EvExportTest::Outcome;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> SampleLines() {
  std::istringstream in(ReadFile(fs::path(EV_SOURCE_DIR) / "data/sample/spills.jsonl"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The outcome through jsoncpp, and through the reader ev-export uses.
void ExpectSameOutcome(EvExport::SpillDocumentReader& reader, const std::string& text) {
  const std::string slow = Outcome([&] { return EvExport::ReadSpillDocument(text); });
  const std::string fast = Outcome([&] { return reader.ReadDocument(text); });
  EXPECT_TRUE(slow == fast) << "jsoncpp: " << slow.substr(0, 300) << "\nreader:  " << fast.substr(0, 300);
}

bool ReadBySimdjson(EvExport::SpillDocumentReader& reader, const std::string& text) {
  try {
    return reader.ReadFast(text) != nullptr;
  } catch (const std::exception&) {
    return true;  // simdjson read it; the rules found the fault
  }
}

TEST(SpillReadersTest, TheSampleAndTheFixturesReadAlike) {
  EvExport::SpillDocumentReader reader;
  const std::vector<std::string> lines = SampleLines();
  ASSERT_FALSE(lines.empty());
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("sample line " + std::to_string(i + 1));
    ExpectSameOutcome(reader, lines[i]);
    EXPECT_TRUE(ReadBySimdjson(reader, lines[i]));
  }
  for (const auto& entry : fs::directory_iterator(fs::path(EV_SOURCE_DIR) / "fuzz/corpus/fuzz_spill")) {
    SCOPED_TRACE(entry.path().filename().string());
    ExpectSameOutcome(reader, ReadFile(entry.path()));
  }
}

TEST(SpillReadersTest, EdgeCasesReadAlike) {
  const std::string tof = R"({"run_number":1,"recon_events":[{"tof_event":{"tof_space_points":{"tof0":[)";
  const std::string end = "]}}}]}";
  struct Case {
    const char* name;
    std::string text;
    bool bySimdjson;  // simdjson reads it as jsoncpp would
  } const cases[] = {
      {"a plain point", tof + R"({"global_pos_x":1.5,"global_pos_y":-2,"global_pos_z":3e2})" + end, true},
      {"-0 written as an integer is 0", tof + R"({"global_pos_x":-0,"global_pos_y":0,"global_pos_z":1})" + end, true},
      {"-0.0 is -0", tof + R"({"global_pos_x":-0.0,"global_pos_y":0,"global_pos_z":1})" + end, true},
      {"an integer past 64 bits as a number",
       tof + R"({"global_pos_x":123456789012345678901234567890,"global_pos_y":0,"global_pos_z":1})" + end, false},
      {"an unsigned 64-bit integer as a number",
       tof + R"({"global_pos_x":18446744073709551615,"global_pos_y":0,"global_pos_z":1})" + end, true},
      {"a real past the doubles", tof + R"({"global_pos_x":1e400,"global_pos_y":0,"global_pos_z":1})" + end, false},
      {"NaN and infinities", tof + R"({"global_pos_x":NaN,"global_pos_y":-Infinity,"global_pos_z":Infinity})" + end,
       false},
      {"a repeated leaf: jsoncpp keeps the last", R"({"run_number":1,"run_number":2})", false},
      {"a repeated container", R"({"recon_events":[{}],"recon_events":[null,null]})", false},
      {"repeated leaves around another", R"({"spill_number":1,"run_number":2,"spill_number":3,"run_number":4})", false},
      {"a repeated coordinate", tof + R"({"global_pos_x":1,"global_pos_x":2,"global_pos_y":0,"global_pos_z":1})" + end,
       false},
      {"a repeated coordinate after the others",
       tof + R"({"global_pos_y":0,"global_pos_z":1,"global_pos_x":1,"global_pos_y":5})" + end, false},
      {"an escaped key", R"({"run\u005fnumber":7,"spill_number":1})", false},
      {"an escaped value", R"({"daq_event_type":"physics\u005fevent"})", true},
      {"an unsigned 64-bit integer for an int", R"({"run_number":9223372036854775808})", false},
      {"an int past int's range", R"({"run_number":2147483648})", true},
      {"a real for an integer", R"({"run_number":3.0})", true},
      {"a string for an integer", R"({"run_number":"3"})", true},
      {"a missing leaf", tof + R"({"global_pos_x":1,"global_pos_y":2})" + end, true},
      {"a null event and an empty one", R"({"spill_number":4,"recon_events":[null,{}]})", true},
      {"an event that is a number", R"({"recon_events":[1]})", true},
      {"no spill keys at all", R"({"other":[1,2,{"a":null}]})", true},
      {"not an object", "[1,2]", false},
      {"a scalar document", "17", false},
      {"something after the document", R"({"run_number":1} x)", false},
      {"a second document", R"({"run_number":1}{})", false},
      {"a comment", R"({"run_number":1} // the run)", false},
      {"a trailing comma", R"({"run_number":1,})", false},
      {"a syntax error", R"({"run_number":)", false},
      {"a bad word in a key nobody reads", R"({"run_number":1,"extra":[tru]})", false},
      {"an unclosed string", R"({"daq_event_type":"physics)", false},
      {"a raw control character in a string", "{\"daq_event_type\":\"a\tb\"}", false},
      {"invalid UTF-8", "{\"daq_event_type\":\"\xff\xfe\"}", false},
      {"a lone surrogate", R"({"daq_event_type":"\ud800"})", false},
      {"deep nesting in a key nobody reads", "{\"x\":" + std::string(2000, '[') + std::string(2000, ']') + "}", false},
      {"an empty line", "", false},
  };
  EvExport::SpillDocumentReader reader;
  // Many keys, the repeated one far from its first use.
  std::string manyKeys = R"({"run_number":1)";
  for (int i = 0; i < 20000; ++i) manyKeys += ",\"k" + std::to_string(i) + "\":" + std::to_string(i);
  ExpectSameOutcome(reader, manyKeys + "}");
  EXPECT_TRUE(ReadBySimdjson(reader, manyKeys + "}"));
  ExpectSameOutcome(reader, manyKeys + R"(,"run_number":2})");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectSameOutcome(reader, c.text);
    if (c.bySimdjson) {
      EXPECT_TRUE(ReadBySimdjson(reader, c.text));
    }
  }
}

// Variations of a sample line: bytes deleted, doubled or replaced by JSON's
// own characters, at random places, with a fixed seed.
TEST(SpillReadersTest, GeneratedVariationsReadAlike) {
  const std::vector<std::string> lines = SampleLines();
  ASSERT_GT(lines.size(), 1u);
  const std::string base = lines[1].substr(0, 4000);
  const std::string alphabet = "{}[],:\"0123456789-+.eE \\nultrfasNI";
  std::mt19937 random(20240);
  EvExport::SpillDocumentReader reader;
  for (int round = 0; round < 3000; ++round) {
    std::string text = base;
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const size_t at = random() % text.size();
      switch (random() % 3) {
        case 0:
          text.erase(at, 1);
          break;
        case 1:
          text.insert(at, 1, text[at]);
          break;
        default:
          text[at] = alphabet[random() % alphabet.size()];
      }
    }
    SCOPED_TRACE("round " + std::to_string(round) + ": " + text.substr(0, 200));
    ExpectSameOutcome(reader, text);
    if (HasFailure()) break;
  }
}

// What ev-export is told of a line: a fault of the spill format points to the
// schema; a line with none of a spill's keys is refused in its own words, not
// left to the reducer's "Spill was NULL"; a JSON fault is the parser's alone.
TEST(SpillReadersTest, TheCommandsFaultsSayWhatIsWrongWithTheLine) {
  struct Case {
    const char* name;
    std::string text;
    std::string fault;  // the whole message of the fault; empty when the line is a spill
  } const cases[] = {
      {"a spill", R"({"spill_number":3,"recon_events":[]})", ""},
      {"an empty object", "{}",
       "the line is no spill: it has none of the keys daq_event_type, run_number, spill_number and recon_events; "
       "see /data/spill.schema.json"},
      {"only other keys", R"({"run":1,"spill":2})",
       "the line is no spill: it has none of the keys daq_event_type, run_number, spill_number and recon_events; "
       "see /data/spill.schema.json"},
      {"a missing leaf", R"({"recon_events":[{"tof_event":{"tof_space_points":{"tof1":[{"global_pos_x":1}]}}}]})",
       "recon_events[0].tof_event.tof_space_points.tof1[0].global_pos_y is missing; see /data/spill.schema.json"},
      {"a mistyped leaf", R"({"run_number":"7"})", "run_number is not an integer; see /data/spill.schema.json"},
      {"not an object", "[1]", "the spill document is not an object; see /data/spill.schema.json"},
  };
  EvExport::SpillDocumentReader reader("/data/spill.schema.json");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      EXPECT_NE(reader.Read(c.text)->GetSpill(), nullptr);
      EXPECT_EQ(c.fault, "");
    } catch (const VANT::Exceptions::Exception& e) {
      EXPECT_EQ(e.GetMessage(), c.fault);
    }
  }
  // A syntax error is no fault of the format: the parser's words alone.
  try {
    reader.Read(R"({"run_number":)");
    ADD_FAILURE() << "read a line cut short";
  } catch (const VANT::Exceptions::Exception& e) {
    EXPECT_EQ(e.GetMessage().find("spill.schema.json"), std::string::npos) << e.GetMessage();
    EXPECT_EQ(e.GetLocation(), "JsonWrapper::StringToJson");
  }
}

}  // namespace
