/*
 * Collects failure messages for FormNotes, each text once: a repeat is dropped and the first keeps
 * its place in the order.
 */
#include "ev-export/forms/OutputForm.hh"

#include <algorithm>
#include <utility>

namespace EvExport {
namespace {

void AddOnce(std::vector<std::string>& messages, std::string message) {
  if (std::find(messages.begin(), messages.end(), message) == messages.end()) messages.push_back(std::move(message));
}

}  // namespace

void FormNotes::Fail(std::string message) { AddOnce(failures, std::move(message)); }

}  // namespace EvExport
