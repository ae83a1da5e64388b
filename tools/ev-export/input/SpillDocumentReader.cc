#include "ev-export/input/SpillDocumentReader.hh"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "Utils/Exception.hh"
#include "ev-export/input/JsonCppFootprint.hh"
#include "ev-export/input/SimdjsonView.hh"
#include "ev-export/input/SpillDocument.hh"

namespace EvExport {

namespace {

// Deeper documents are left to jsoncpp and its own nesting limit; spills nest
// a few levels only.
constexpr int kMaxPlainDepth = 64;

// The parser's buffers are kept for the next line up to this size of line.
constexpr std::size_t kKeptParserBytes = 1 << 20;

// Where the spill rules report a fault of the format.
const char kRulesLocation[] = "JsonCppSpillConverter::_convert";

using simdjson::ondemand::json_type;
using simdjson::ondemand::value;

// The text of a key as written, refusing one with an escape: jsoncpp compares
// keys unescaped, simdjson as written.
std::string_view PlainKey(const simdjson::ondemand::raw_json_string& key) {
  const char* start = key.raw();
  const char* end = start;
  while (*end != '"') {
    if (*end == '\\') throw FastReadRefused{};
    ++end;
  }
  return std::string_view(start, static_cast<size_t>(end - start));
}

// Up to this many keys, comparing every pair is cheaper than sorting them;
// the objects of a spill have eight keys at most.
constexpr std::ptrdiff_t kPairwiseKeys = 16;

// Whether a key appears twice among [begin, end), which it may sort.
bool Repeats(std::vector<std::string_view>::iterator begin, std::vector<std::string_view>::iterator end) {
  if (end - begin > kPairwiseKeys) {
    std::sort(begin, end);
    return std::adjacent_find(begin, end) != end;
  }
  for (auto key = begin; key != end; ++key) {
    if (std::find(begin, key, *key) != key) return true;
  }
  return false;
}

void CheckMembers(value& item, json_type type, int depth, std::vector<std::string_view>& keys);

// Reads every value of the tree once, as jsoncpp reads the whole document:
// what simdjson would otherwise skip unread is checked too. Refuses an object
// that repeats a key (jsoncpp keeps the last, a lookup here finds the first).
// Inline in the loop over the members: most values are leaves, which need no call.
inline void CheckPlain(value item, int depth, std::vector<std::string_view>& keys) {
  if (depth > kMaxPlainDepth) throw FastReadRefused{};
  double special = 0;
  if (SimdjsonView::SpecialFloat(item, special)) return;
  const json_type type = SimdjsonView::Take(item.type());
  switch (type) {
    case json_type::object:
    case json_type::array:
      CheckMembers(item, type, depth, keys);
      return;
    case json_type::number:
      SimdjsonView::Take(item.get_double());  // a number within the doubles' range, as the reading needs
      return;
    case json_type::string:
      SimdjsonView::Take(item.get_string());
      return;
    case json_type::boolean:
      SimdjsonView::Take(item.get_bool());
      return;
    case json_type::null:
      if (!SimdjsonView::Take(item.is_null())) throw FastReadRefused{};
      return;
  }
}

// The members of an object or the entries of an array, each by CheckPlain.
void CheckMembers(value& item, json_type type, int depth, std::vector<std::string_view>& keys) {
  if (type == json_type::array) {
    for (auto entry : SimdjsonView::Take(item.get_array()))
      CheckPlain(SimdjsonView::Take(std::move(entry)), depth + 1, keys);
    return;
  }
  // This object's keys follow first; each member's own are gone again once it is checked.
  const size_t first = keys.size();
  for (auto field : SimdjsonView::Take(item.get_object())) {
    simdjson::ondemand::field member = SimdjsonView::Take(std::move(field));
    keys.push_back(PlainKey(member.key()));
    CheckPlain(member.value(), depth + 1, keys);
  }
  if (Repeats(keys.begin() + static_cast<std::ptrdiff_t>(first), keys.end())) throw FastReadRefused{};
  keys.resize(first);
}

}  // namespace

SpillDocumentReader::SpillDocumentReader(std::string schema) : _schema(std::move(schema)) {}

std::unique_ptr<VANT::Data> SpillDocumentReader::Read(const std::string& text) {
  const std::string pointer = _schema.empty() ? std::string() : "; see " + _schema;
  std::unique_ptr<VANT::Data> data;
  try {
    data = ReadDocument(text);
  } catch (const VANT::Exceptions::Exception& e) {
    if (e.GetLocation() != kRulesLocation) throw;
    throw VANT::Exceptions::Exception(VANT::Exceptions::recoverable, e.GetMessage() + pointer, e.GetLocation());
  }
  // The reducer would say only "Spill was NULL".
  if (data->GetSpill() == nullptr) {
    throw VANT::Exceptions::Exception(
        VANT::Exceptions::recoverable,
        "the line is no spill: it has none of the keys daq_event_type, run_number, spill_number and recon_events" +
            pointer,
        kRulesLocation);
  }
  return data;
}

std::unique_ptr<VANT::Data> SpillDocumentReader::ReadDocument(const std::string& text) {
  try {
    if (std::unique_ptr<VANT::Data> data = ReadFast(text)) return data;
  } catch (const VANT::Exceptions::Exception&) {
    // jsoncpp reads the line again for the words of the fault.
  }
  CheckFallbackMemory(text.size(), JsonCppTreeBytes(text));
  // simdjson's buffers for a long line are let go before jsoncpp builds its tree beside it.
  if (text.size() > kKeptParserBytes) parser = simdjson::ondemand::parser();
  return ReadSpillDocument(text);
}

void CheckFallbackMemory(std::size_t lineBytes, std::size_t treeBytes) {
  const std::size_t needed = treeBytes + kFallbackBesidesTreeBase + kFallbackBesidesTreePerByte * lineBytes;
  const std::size_t limit = kFallbackLimitBase + kFallbackLimitPerByte * lineBytes;
  if (needed <= limit) return;
  const auto mib = [](std::size_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MiB"; };
  throw VANT::Exceptions::Exception(
      VANT::Exceptions::recoverable,
      "the line would take about " + mib(needed) +
          " to read: it is left to jsoncpp (for a repeated or escaped key, a number past the doubles, deep nesting "
          "or a syntax error), and that is more than the limit of 12 MiB + 20 x the line (" +
          mib(limit) + ")",
      "SpillDocumentReader::ReadDocument");
}

std::unique_ptr<VANT::Data> SpillDocumentReader::ReadFast(const std::string& text) {
  // simdjson reads a few bytes past the end: a line read with room for them is not copied.
  simdjson::padded_string_view input(text.data(), text.size(), text.capacity());
  std::string padded;  // a copy with that room, for a line without it, let go with the line
  if (text.capacity() < text.size() + simdjson::SIMDJSON_PADDING) {
    padded.reserve(text.size() + simdjson::SIMDJSON_PADDING);
    padded.assign(text);
    input = simdjson::padded_string_view(padded.data(), padded.size(), padded.capacity());
  }
  try {
    simdjson::ondemand::document document = SimdjsonView::Take(parser.iterate(input));
    std::vector<std::string_view> keys;
    CheckPlain(SimdjsonView::Take(document.get_value()), 0, keys);
    // Anything after the document is jsoncpp's to report.
    if (document.current_location().error() == simdjson::SUCCESS) return nullptr;
    document.rewind();
    SimdjsonView::Value root(SimdjsonView::Take(document.get_value()));
    return VANT::SpillDocumentRules::SpillBuilder<SimdjsonView>::Read(root);
  } catch (const FastReadRefused&) {
    return nullptr;
  }
}

}  // namespace EvExport
