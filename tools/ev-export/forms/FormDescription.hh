#pragma once

namespace EvExport {

// What a form is, for --format, --help and the README's table of forms.
struct FormDescription {
  const char* name;   // as --format takes it
  const char* files;  // the files it makes, as a name pattern
  const char* help;   // what they hold, for --help: lines of at most 44 characters
  const char* holds;  // what they hold, for the README: one line of Markdown
};

}  // namespace EvExport
