#include "ErrorText.hh"

#include <regex>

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
  ErrorText text{OneLine(framework->GetMessage())};
  if (framework->GetLocation() == kJsonLocation) {
    // The JSON reader lists its faults as "* Line L, Column C" and the fault
    // on the next line; the first one is where the document went wrong.
    static const std::regex first(R"(^\* Line (\d+), Column (\d+)\n\s*([^\n]*))");
    std::smatch match;
    if (std::regex_search(framework->GetMessage(), match, first)) {
      text.line = std::stol(match[1]);
      text.column = std::stol(match[2]);
      text.message = OneLine(match[3]);
    }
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
