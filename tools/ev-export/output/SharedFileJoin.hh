#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ev-export/forms/FormFailures.hh"
#include "ev-export/output/RunFolder.hh"

namespace EvExport {

// The run files every run into an output folder shares (the run's archive,
// its Phoenix file): each run writes its own share of each in its working
// folder, publishes the shares into the output folder's hidden folder of
// shares (.ev-export.parts) at its end, and the last run of those working
// there to publish joins every share present into the shared files, which
// thus hold what a plain run would write, byte for byte. A share leaves the
// hidden folder only once a shared file that holds it is in place, so a run
// stopped or killed at any moment loses none: the next run to join takes it.
class SharedFileJoin {
 public:
  // How one kind of shared file is joined: the file at shared and the shares
  // parts, in publish order, into output. Throws EventForms::FormError.
  using Join =
      std::function<void(const std::string& shared, const std::vector<std::string>& parts, const std::string& output)>;

  SharedFileJoin(std::string destPath, std::string destShown, const RunFolder& folder);

  // Moves the share at part (in the working folder runFolder), of the shared
  // file named shared in the output folder destPath, among the published
  // shares. Throws EventForms::FormError.
  static void Publish(const std::string& destPath, const std::string& runFolder, const std::string& part,
                      const std::string& shared);

  // Says this run has published its shares; then, unless another live run has
  // yet to publish its own, joins every published share into its shared file
  // with the join its name takes (joinFor). Failures go to failures; the
  // shares of a failed join wait for the next run. Ends early, leaving the
  // shares for the next run, when stop() says so while waiting for the turn.
  // The joiner, when no other run lives in the folder at all, also removes
  // the temporary files an interrupted run of an earlier release left beside
  // the shared files (DROVEvents_<run>.heprep.zip.XXXXXX of libzip,
  // .DROVEvents_<run>.json.XXXXXX), and says so in notes.
  void JoinWhenLast(Join (*joinFor)(const std::string& shared), const std::function<bool()>& stop,
                    std::vector<std::string>& notes, FormFailures& failures) const;

  // The hidden folder of published shares, in the output folder.
  static constexpr const char* kSharesFolder = ".ev-export.parts";

 private:
  // Joins the shares of one shared file until a joined file that holds them is in place.
  void JoinShares(const std::string& shared, const Join& join, const std::function<bool()>& stop) const;

  std::string _destPath;
  std::string _destShown;
  const RunFolder& _folder;  // not owned
};

}  // namespace EvExport
