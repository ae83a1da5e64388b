#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ev-export/forms/CommandRole.hh"
#include "ev-export/forms/FormFailures.hh"
#include "ev-export/forms/FormTable.hh"
#include "ev-export/forms/FormText.hh"
#include "ev-export/output/RunFolder.hh"
#include "ev-export/output/WrittenFiles.hh"

namespace EvExport {

// The one road of an exported event into the output folder, in every form the
// run writes, event by event in the order exported: each form publishes the
// event from the spill's staging folder (the event files its export left),
// its forms folder (the files the worker made for the forms) and the texts
// the worker made of it. An event counts as written once every chosen form
// holds it complete. An event that replaces one published earlier in the run
// is named.
class OutputPublisher {
 public:
  // destPath is the output folder's absolute path, destShown its name in
  // messages; the run's shares of shared files are written in folder. A wait
  // for the output folder's turn at the end ends when stop() says so.
  OutputPublisher(
      std::string destPath, std::string destShown, const FormChoice& forms, const RunFolder& folder,
      std::function<bool()> stop = [] { return false; });

  struct Published {
    std::vector<std::string> events;    // of the spill, in every form, in order
    long written = 0;                   // events every form now holds
    std::vector<std::string> replaced;  // of the events, those published before in this run
    std::vector<std::string> notes;     // of the end of the run: worth telling, but no failure
    FormFailures failures;              // one for each form that could not be published or finished
  };

  // Publishes the event files the spill's export wrote, named in the order
  // exported, from its staging and forms folders with the texts made of it,
  // and removes both folders, with any file that could not be moved (its
  // failure says so). What the worker could not make it has told; the event
  // then lacks that form, without a second message.
  Published Publish(const std::vector<std::string>& eventFiles, const std::string& stagingFolder,
                    const std::string& formsFolder, const std::vector<FormText>& texts);
  // Closes the run's files, publishes its shares of shared files and, when
  // it is the last run at work in the folder to do so, joins every share
  // published into the shared files (SharedFileJoin), at the end of the run.
  Published Finish();

 private:
  FormPlace _place;
  const RunFolder& _folder;  // not owned
  std::function<bool()> _stop;
  std::vector<std::unique_ptr<CommandRole>> _forms;  // in the order of the table
  WrittenFiles _written;                             // every event published in this run
};

}  // namespace EvExport
