/*
 * Turns exceptions into one-line messages, with a position where one is known. DescribeError picks
 * the route by the exception's type and sends the JSON reader's faults to JsonFaultText; every
 * message passes through OneLine, and At puts the name and position in front.
 */
#include "ev-export/command/ErrorText.hh"

#include <cstdio>

#include "Utils/Exception.hh"
#include "event-forms/FormError.hh"

namespace EvExport {
namespace {

const char kJsonLocation[] = "JsonWrapper::StringToJson";

}  // namespace

std::string ErrorText::At(const std::string& name, long firstLine) const {
  std::string text = name + ":" + std::to_string(firstLine + (line > 0 ? line - 1 : 0));
  if (column > 0) text += ":" + std::to_string(column);
  return text + ": " + message;
}

ErrorText JsonFaultText(const std::string& errors) {
  long line = 0, column = 0;
  const size_t end = errors.find('\n');
  if (end == std::string::npos || std::sscanf(errors.c_str(), "* Line %ld, Column %ld", &line, &column) != 2) {
    return {OneLine(errors)};
  }
  // If no second line end follows, the length becomes huge and substr stops at the end of the
  // text.
  return {OneLine(errors.substr(end + 1, errors.find('\n', end + 1) - end - 1)), line, column};
}

ErrorText DescribeError(const std::exception& error) {
  const auto* framework = dynamic_cast<const VANT::Exceptions::Exception*>(&error);
  if (framework == nullptr) return {OneLine(error.what()), 0, 0, EventForms::ErrorNumberOf(error)};
  const std::string& message = framework->GetMessage();
  // The JSON reader lists its faults; the first one is where the document went wrong.
  if (framework->GetLocation() == kJsonLocation) return JsonFaultText(message);
  return {OneLine(message)};
}

std::string OneLine(const std::string& text) {
  std::string joined;
  bool blank = false;
  for (char c : text) {
    if (c == '\n' || c == '\r' || c == ' ' || c == '\t') {
      // A blank is only noted here and written before the next character, so " a \n b " becomes "a
      // b".
      blank = !joined.empty();
    } else {
      if (blank) joined.push_back(' ');
      joined.push_back(c);
      blank = false;
    }
  }
  return joined;
}

}  // namespace EvExport
