/*
 * Yields the JSON text for the reducer together with the step it contains. Text from a file passes
 * through reading, the strict syntax check, the framework's parser and the tests on the step, and
 * the first that fails throws. The text is returned just as it was read.
 */
#include "ev-export/command/Datacards.hh"

#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "Utils/JsonWrapper.hh"
#include "ev-export/command/ErrorText.hh"
#include "ev-export/command/ReadableFile.hh"
#include "ev-export/command/StrictJson.hh"

namespace EvExport {
namespace {

const char kStep[] = "EVOnlineSpillStep";
const char kExample[] = "{\"EVOnlineSpillStep\": 5}";

std::string ReadText(const std::string& file, const std::string& shown) {
  std::ifstream in;
  std::string reason = OpenToRead(in, file, std::ios::binary);
  if (reason == kIsAFolder) throw std::runtime_error("the datacards " + shown + " are a folder");
  std::ostringstream text;
  if (reason.empty()) {
    // Only in.bad() counts as a read failure. An empty file sets the fail bit of text but leaves
    // in unharmed, so it goes on to the syntax check.
    errno = 0;
    text << in.rdbuf();
    if (in.bad()) reason = errno != 0 ? std::strerror(errno) : "cannot be opened";
  }
  if (!reason.empty()) throw std::runtime_error("cannot read the datacards " + shown + ": " + reason);
  return text.str();
}

}  // namespace

Datacards LoadDatacards(const std::optional<std::string>& file, const std::string& shown, int step) {
  if (!file) return {std::string("{\"") + kStep + "\": " + std::to_string(step) + "}", step};
  const std::string text = ReadText(*file, shown);
  // Refused here what the framework would take and a user would not mean: comments, trailing commas, a key twice.
  if (const std::optional<ErrorText> fault = StrictJsonFault(text)) throw std::runtime_error(fault->At(shown, 1));
  Json::Value cards;
  try {
    // The reader the reducer itself uses, so that what passes here passes there.
    cards = VANT::JsonWrapper::StringToJson(text);
  } catch (const std::exception& e) {
    throw std::runtime_error(DescribeError(e).At(shown, 1));
  }
  // The lookups by key below are meant for an object, so an array or a plain number has to be
  // turned away first.
  if (!cards.isObject()) {
    throw std::runtime_error("the datacards " + shown + " are not a JSON object: expected an object such as " +
                             kExample);
  }
  if (!cards.isMember(kStep)) {
    throw std::runtime_error("the datacards " + shown + " have no " + kStep + ": expected an integer, as in " +
                             kExample);
  }
  const Json::Value& value = cards[kStep];
  // The type test refuses 5.0 and "5", whatever conversions the library would allow. An integer
  // such as 3000000000 passes it but fails isInt, so asInt below is reached only with a value that
  // fits.
  const bool integer = value.type() == Json::intValue || value.type() == Json::uintValue;
  if (!integer || !value.isInt()) {
    throw std::runtime_error(std::string(kStep) + " in the datacards " + shown + " is " +
                             OneLine(value.toStyledString()) + ": expected an integer from -2147483648 to 2147483647");
  }
  return {text, value.asInt()};
}

}  // namespace EvExport
