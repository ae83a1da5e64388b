#pragma once

#include <exception>
#include <map>
#include <string>

#include "ev-export/forms/CommandRole.hh"
#include "ev-export/forms/FormFailures.hh"
#include "ev-export/forms/SharedFileCheck.hh"
#include "ev-export/forms/SharedFileRules.hh"
#include "ev-export/output/EventFileName.hh"
#include "ev-export/output/OpenedOnce.hh"
#include "ev-export/output/SharedFileJoin.hh"
#include "event-forms/FormError.hh"

namespace EvExport {

// This run's shares of one kind of shared file (SharedFileRules), one per run
// number, written as Share (HepRepArchive, PhoenixPart) in the run's working
// folder, where an event counts as written once its share holds it. At the
// end each share is sealed and goes where the run that joins them finds it
// (SharedFileJoin).
template <class Share>
class RunShares {
 public:
  RunShares(const FormPlace& place, const SharedFileRules& rules) : _place(place), _rules(rules) {}

  // The share of the run, opened at its first use. A file of other content
  // where the run's file goes is left as it is, and no share is written for
  // it. Throws EventForms::FormError when the share cannot be written, for
  // every event of that run.
  Share& Of(int run) {
    OpenedOnce<Share>& share = _shares[run];
    if (!share.tried()) {
      const std::string name = RunFileName(run, _rules.suffix);
      if (auto refusal = SharedFileRefusal(_place.destPath + "/" + name, _rules.starts, _rules.what)) {
        share.Refuse(*refusal);
      } else {
        share.Open(_place.runFolder + "/" + name);
      }
    }
    return share.Get();
  }

  // Seals every share with seal and publishes it; what cannot be done goes to failures.
  void Finish(void (Share::*seal)(), FormFailures& failures) {
    for (auto& [run, share] : _shares) {
      if (!share.form()) continue;
      try {
        (share.form()->*seal)();
        SharedFileJoin::Publish(_place.destPath, _place.runFolder, share.form()->path(),
                                RunFileName(run, _rules.suffix));
      } catch (const std::exception& e) {
        failures.emplace_back(e.what(), EventForms::ErrorNumberOf(e));
      }
    }
  }

 private:
  const FormPlace _place;
  const SharedFileRules& _rules;
  std::map<int, OpenedOnce<Share>> _shares;  // by run number
};

// The part of a form whose events go into this run's shares of a shared file
// (rules), each sealed by seal and published at the end of the run.
template <class Share, void (Share::*seal)(), const SharedFileRules& rules>
class SharedRole : public CommandRole {
 public:
  explicit SharedRole(const FormPlace& place) : _shares(place, rules) {}
  void Finish(FormFailures& failures) override { _shares.Finish(seal, failures); }

 protected:
  RunShares<Share> _shares;
};

}  // namespace EvExport
