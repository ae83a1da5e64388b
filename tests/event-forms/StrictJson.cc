/*
 * Parses a text with JsonCpp in strict mode and turns a parse failure into an exception.
 */
#include "tests/event-forms/StrictJson.hh"

#include <json/reader.h>

#include <memory>
#include <stdexcept>

namespace formstest {

Json::Value ParseStrictJson(const std::string& text) {
  Json::CharReaderBuilder builder;
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  // Comes after strictMode, which fills the same settings and would overwrite values set before
  // it.
  builder["rejectDupKeys"] = true;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) {
    throw std::runtime_error("not strict JSON: " + errors + "\n" + text);
  }
  return value;
}

}  // namespace formstest
