#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DataStructure/Data.hh"
#include "Geometry/DrovModule.hh"
#include "HelixSampler.hh"
#include "OutputForms.hh"

namespace EvExport {

// Makes, from the event files an export left in a spill's staging folder, what
// the other output forms are made of, in the spill's forms folder
// (FormsFolder.hh): a gzip copy of every event file (the heprep.gz file, and
// the deflated data of its heprep.zip entry) and, for phoenix, the Phoenix
// text of every event, read again from the spill's record and its helices
// placed by the module tree the export reads. The publisher only moves and
// appends what it finds there, so that this work is done beside the exports.
class SpillFormMaker {
 public:
  explicit SpillFormMaker(const OutputForms& forms) : _forms(forms) {}
  SpillFormMaker(const SpillFormMaker&) = delete;
  SpillFormMaker& operator=(const SpillFormMaker&) = delete;

  // Reads the module tree once, the first time it is called: on the exporting
  // thread, as the tree is found through the environment, which that thread
  // changes. What reading it writes is dropped (the export says it for each
  // event); a tree that cannot be read is told by Make.
  void ReadModuleTree();

  // Makes the forms of the event files in stagingFolder into formsFolder;
  // record is the spill's record (null when the document held none). Returns
  // one message for each that could not be made. Safe on another thread than
  // the exports once ReadModuleTree has been called.
  std::vector<std::string> Make(const std::string& stagingFolder, const std::string& formsFolder,
                                VANT::Data* record) const;

 private:
  std::vector<std::string> MakePhoenixTexts(const std::vector<std::string>& names, const std::string& formsFolder,
                                            VANT::Data* record) const;

  const OutputForms _forms;
  bool _treeRead = false;
  std::unique_ptr<DrovModule> _tree;
  std::unique_ptr<EventViewer::HelixSampler> _helices;  // null when the tree could not be read
  std::string _treeError;                               // why not
};

}  // namespace EvExport
