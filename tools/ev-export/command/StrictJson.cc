#include "ev-export/command/StrictJson.hh"

#include <json/json.h>

#include <memory>
#include <utility>

namespace EvExport {
namespace {

// The comments and trailing commas, which a strict reader of the JSON library passes over too.
std::optional<ErrorText> ExtensionFault(const std::string& text) {
  long line = 1, column = 0;
  bool inString = false, escaped = false;
  std::optional<std::pair<long, long>> comma;  // where the last comma outside a string stands, till a value follows
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    ++column;
    if (c == '\n') {
      ++line;
      column = 0;
      continue;
    }
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') continue;
    if (c == '/' && i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == '*')) {
      return ErrorText{"a comment, which JSON does not allow", line, column};
    }
    if ((c == '}' || c == ']') && comma) {
      return ErrorText{"a trailing comma, which JSON does not allow", comma->first, comma->second};
    }
    comma.reset();
    if (c == ',') comma = std::make_pair(line, column);
    if (c == '"') inString = true;
  }
  return std::nullopt;
}

std::optional<ErrorText> SyntaxFault(const std::string& text) {
  Json::CharReaderBuilder builder;
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  builder.settings_["strictRoot"] = false;  // a document that is no object is told by the caller, in its words
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  if (reader->parse(text.data(), text.data() + text.size(), &value, &errors)) return std::nullopt;
  return JsonFaultText(errors);
}

bool Before(const ErrorText& a, const ErrorText& b) {
  return a.line < b.line || (a.line == b.line && a.column < b.column);
}

}  // namespace

std::optional<ErrorText> StrictJsonFault(const std::string& text) {
  const std::optional<ErrorText> extension = ExtensionFault(text);
  const std::optional<ErrorText> syntax = SyntaxFault(text);
  if (extension && syntax) return Before(*syntax, *extension) ? syntax : extension;
  return extension ? extension : syntax;
}

}  // namespace EvExport
