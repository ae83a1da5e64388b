#include "OutputPublisher.hh"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "FormError.hh"
#include "RunFolder.hh"

namespace EvExport {
namespace {

// A message told once, however many events it stops.
void Fail(OutputPublisher::Published& published, std::string message) {
  if (std::find(published.failures.begin(), published.failures.end(), message) == published.failures.end()) {
    published.failures.push_back(std::move(message));
  }
}

// A second name of the file, for the same bytes under two names: a hard link
// where the file system has them, else a copy.
bool SecondName(const std::string& from, const std::string& to, std::string& why) {
  std::error_code ec;
  std::filesystem::create_hard_link(from, to, ec);
  if (ec) std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) why = ec.message();
  return !ec;
}

}  // namespace

OutputPublisher::OutputPublisher(std::string destPath, std::string destShown, const OutputForms& forms)
    : _destPath(std::move(destPath)), _destShown(std::move(destShown)), _forms(forms), _archives(_destPath),
      _phoenix(_destPath) {
  if (_destShown.empty() || _destShown.back() != '/') _destShown += '/';
}

OutputPublisher::Published OutputPublisher::Publish(long spill, const std::string& stagingFolder,
                                                    const std::string& formsFolder) {
  Published published;
  std::error_code ec;
  const std::vector<std::string> names = ListInExportOrder(stagingFolder, ec);
  if (ec) published.failures.push_back("cannot list the files the spill wrote: " + ec.message());
  std::map<std::string, PhoenixText> texts;
  if (_forms.phoenix && !names.empty()) {
    try {
      texts = ReadPhoenixTexts(formsFolder);
    } catch (const EventForms::FormError& e) {
      Fail(published, e.what());
    }
  }

  RunArchives::Commits commits;
  for (const auto& name : names) {
    const std::optional<EventFileName> event = EventFileName::Parse(name);
    bool complete = true;
    if (_forms.heprep) complete = Move(stagingFolder + "/" + name, name, false, published) && complete;
    const std::string gzipCopy = GzipCopyPath(formsFolder, name);
    const bool copied = !_forms.gzipCopies() || access(gzipCopy.c_str(), F_OK) == 0;
    if (_forms.gzip) complete = copied && Move(gzipCopy, name + ".gz", _forms.zip, published) && complete;
    if (_forms.phoenix) complete = AppendPhoenix(event, name, texts, published) && complete;
    if (_forms.zip) {
      complete = copied && QueueEntry(event, spill, name, gzipCopy, complete, commits, published) && complete;
    }
    if (!complete) continue;
    published.events.push_back(name);
    if (!_written.Add(name)) published.replaced.push_back(name);
    if (!_forms.zip) ++published.written;
  }
  published.waiting = _archives.Waiting(spill);
  RunFolder::Remove(stagingFolder);
  if (published.waiting) {
    _keptForms[spill] = formsFolder;
  } else {
    RunFolder::Remove(formsFolder);
  }
  Absorb(commits, published);
  return published;
}

OutputPublisher::Published OutputPublisher::Finish() {
  Published published;
  RunArchives::Commits commits;
  _archives.CommitAll(commits);
  Absorb(commits, published);
  for (std::string& failure : _phoenix.CloseAll()) published.failures.push_back(std::move(failure));
  return published;
}

bool OutputPublisher::Move(const std::string& from, const std::string& name, bool keep, Published& published) {
  const std::string moved = keep ? from + ".published" : from;
  std::string why;
  if (keep && !SecondName(from, moved, why)) {
    published.failures.push_back("cannot move " + name + " into " + _destShown + ": " + why);
    return false;
  }
  // Within one file system: the file appears in the output folder whole, or not at all.
  if (std::rename(moved.c_str(), (_destPath + "/" + name).c_str()) != 0) {
    published.failures.push_back("cannot move " + name + " into " + _destShown + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

bool OutputPublisher::AppendPhoenix(const std::optional<EventFileName>& event, const std::string& name,
                                    const std::map<std::string, PhoenixText>& texts, Published& published) {
  const auto text = texts.find(name);
  if (!event || text == texts.end()) return false;  // the form maker said why
  std::string why, note;
  const bool appended = _phoenix.Append(event->run, text->second.key, text->second.value, why, note);
  if (!note.empty()) published.notes.push_back(note);
  if (!appended) Fail(published, why);
  return appended;
}

bool OutputPublisher::QueueEntry(const std::optional<EventFileName>& event, long spill, const std::string& name,
                                 const std::string& gzipCopy, bool counted, RunArchives::Commits& commits,
                                 Published& published) {
  if (!event) {
    Fail(published, name + " is no event file name, so it goes into no run's archive");
    return false;
  }
  std::string why;
  if (_archives.Add(event->run, spill, name, gzipCopy, counted, commits, why)) return true;
  Fail(published, why);
  return false;
}

void OutputPublisher::Absorb(RunArchives::Commits& commits, Published& published) {
  published.written += commits.written;
  for (std::string& failure : commits.failures) published.failures.push_back(std::move(failure));
  published.lost = commits.lost;
  // Looked at only once a spill is published in full: a commit may write its
  // first entries before the rest are queued.
  for (auto kept = _keptForms.begin(); kept != _keptForms.end();) {
    if (_archives.Waiting(kept->first)) {
      ++kept;
      continue;
    }
    if (std::find(commits.lost.begin(), commits.lost.end(), kept->first) == commits.lost.end()) {
      published.settled.push_back(kept->first);
    }
    RunFolder::Remove(kept->second);
    kept = _keptForms.erase(kept);
  }
}

}  // namespace EvExport
