#pragma once

#include <string>
#include <vector>

namespace EventForms {

// What a join says of the shared file besides its result.
struct PhoenixJoinNotes {
  bool repaired = false;  // the shared file was cut short in an event, by an older writer: that event is dropped
};

// Writes into output the Phoenix file of one run that holds the events of the
// file at shared (none when no file is there) and of the shares parts
// (PhoenixPart), by run, spill and event number: an event of a part replaces
// the shared file's event of its key, a later part's an earlier one's, a later
// line of one part an earlier one. Layout: "{", one event a line (each after
// the first starting with a comma), "}", nothing else, so the result depends
// on the events alone. The shared file may have the layout of older writers
// too (blank padding, an event cut short at its end). Throws FormError: one
// naming shared when it holds something that is no such file.
PhoenixJoinNotes JoinPhoenixFiles(const std::string& shared, const std::vector<std::string>& parts,
                                  const std::string& output);

// Whether the event of the quoted key first goes before that of second.
bool PhoenixKeyOrder(const std::string& first, const std::string& second);

}  // namespace EventForms
