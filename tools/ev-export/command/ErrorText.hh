#pragma once

#include <exception>
#include <string>

namespace EvExport {

// What a user is told of a failure: one line, without the framework's
// internal names, and for a JSON syntax error the position in the document.
struct ErrorText {
  std::string message;
  long line = 0;        // line of the fault within the document, from 1; 0 when not known
  long column = 0;      // column of the fault within that line, from 1; 0 when not known
  int systemError = 0;  // the errno of the call that failed, by which a full disk is told; 0 when none is known

  // "NAME:LINE:COLUMN: message" (or "NAME:LINE: message" without a column),
  // for a document that begins on line firstLine of NAME.
  std::string At(const std::string& name, long firstLine) const;
};

// The framework exception gives its message without the location it names;
// a JSON parse error gives its first fault and where it lies; a form's error
// (EventForms::FormError) gives the errno it carries.
ErrorText DescribeError(const std::exception& error);

// The first fault the JSON library lists ("* Line L, Column C", the fault on
// the next line), where the document went wrong; text that is no such list, as one line.
ErrorText JsonFaultText(const std::string& errors);

// The text with every run of blanks and line ends made one blank, trimmed.
std::string OneLine(const std::string& text);

}  // namespace EvExport
