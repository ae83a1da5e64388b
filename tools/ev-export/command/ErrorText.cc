#include "ev-export/command/ErrorText.hh"

#include <cstdio>

#include "Utils/Exception.hh"

namespace EvExport {
namespace {

const char kJsonLocation[] = "JsonWrapper::StringToJson";

}  // namespace

std::string ErrorText::At(const std::string& name, long firstLine) const {
  std::string text = name + ":" + std::to_string(firstLine + (line > 0 ? line - 1 : 0));
  if (column > 0) text += ":" + std::to_string(column);
  return text + ": " + message;
}

ErrorText DescribeError(const std::exception& error) {
  const auto* framework = dynamic_cast<const VANT::Exceptions::Exception*>(&error);
  if (framework == nullptr) return {OneLine(error.what())};
  const std::string& message = framework->GetMessage();
  ErrorText text{OneLine(message)};
  // The JSON reader lists its faults as "* Line L, Column C" and the fault on
  // the next line; the first one is where the document went wrong.
  long line = 0, column = 0;
  const size_t end = message.find('\n');
  if (framework->GetLocation() == kJsonLocation && end != std::string::npos &&
      std::sscanf(message.c_str(), "* Line %ld, Column %ld", &line, &column) == 2) {
    text.line = line;
    text.column = column;
    text.message = OneLine(message.substr(end + 1, message.find('\n', end + 1) - end - 1));
  }
  return text;
}

std::string OneLine(const std::string& text) {
  std::string joined;
  bool blank = false;
  for (char c : text) {
    if (c == '\n' || c == '\r' || c == ' ' || c == '\t') {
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
