#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "EventFileName.hh"
#include "FormsFolder.hh"
#include "OutputForms.hh"
#include "PhoenixFiles.hh"
#include "RunArchives.hh"
#include "WrittenFiles.hh"

namespace EvExport {

// The one road of an exported event into the output folder, in every form the
// run writes, event by event in the order exported: the event file a spill's
// export left in its staging folder is moved into the output folder (heprep),
// and from what the spill's forms folder holds its gzip copy is moved there
// too (heprep.gz), its Phoenix text appended to the run's Phoenix file
// (phoenix) and its entry queued in the run's archive (heprep.zip). An event
// counts as written once every chosen form holds it complete: a file once
// moved, a Phoenix event once appended, an archive entry once a commit has
// written it. An event that replaces one published earlier in the run is named.
class OutputPublisher {
 public:
  // destPath is the output folder's absolute path, destShown its name in messages.
  OutputPublisher(std::string destPath, std::string destShown, const OutputForms& forms);

  struct Published {
    std::vector<std::string> events;    // of the spill, in every form (an archive entry at least queued), in order
    long written = 0;                   // events every form now holds, archive entries a commit just wrote included
    bool waiting = false;               // archive entries of the spill wait for a commit
    std::vector<std::string> replaced;  // of the events, those published before in this run
    std::vector<std::string> notes;     // worth telling, but no failure
    std::vector<std::string> failures;  // one message for each form that could not be published, each failed commit
    std::vector<long> settled;          // spills whose waiting archive entries are now all written
    std::vector<long> lost;             // spills whose waiting archive entries a failed commit dropped
  };

  // Publishes what the spill's staging and forms folders hold and removes the
  // folders: the staging folder at once, with any file that could not be
  // moved (its failure says so), the forms folder once the archive has
  // written the entries read from it. What the form maker could not make it
  // has told; the event then lacks that form, without a second message.
  Published Publish(long spill, const std::string& stagingFolder, const std::string& formsFolder);
  // Commits the archives and closes the Phoenix files, at the end of the run.
  Published Finish();

 private:
  // Moves from into the output folder as name; with keep, from stays (the
  // archive reads it at its commit) and a second name of it is moved.
  bool Move(const std::string& from, const std::string& name, bool keep, Published& published);
  bool AppendPhoenix(const std::optional<EventFileName>& event, const std::string& name,
                     const std::map<std::string, PhoenixText>& texts, Published& published);
  bool QueueEntry(const std::optional<EventFileName>& event, long spill, const std::string& name,
                  const std::string& gzipCopy, bool counted, RunArchives::Commits& commits, Published& published);
  // Takes in what the archives' commits did.
  void Absorb(RunArchives::Commits& commits, Published& published);

  std::string _destPath;
  std::string _destShown;
  const OutputForms _forms;
  WrittenFiles _written;  // every event published in this run
  RunArchives _archives;
  PhoenixFiles _phoenix;
  std::map<long, std::string> _keptForms;  // forms folders of the spills whose archive entries wait
};

}  // namespace EvExport
