#pragma once

#include <cstddef>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "event-forms/GzipMember.hh"

typedef struct zip zip_t;

namespace EventForms {

// One zip archive of HepRep event files, such as DROVEvents_<run>.heprep.zip:
// each event under its plain file name, deflated, in the order added or, when
// the archive is given an order, in that order (every commit puts the whole
// archive in it, whatever order writers committed their entries in). Adding a
// name the archive already holds replaces that entry in its place and keeps
// the others, so a re-run into an existing archive replaces its own events.
// Every entry carries the same time and attributes (ArchiveEntryTime), so the
// same entries in the same order make the same archive, byte for byte.
// An entry is added as the gzip copy of its file (WriteGzipCopy): the copy's
// deflate stream is the entry's data as it is, so the archive compresses
// nothing itself and the work of compressing can be done elsewhere (GzipMember).
//
// The archive on disk is valid at every moment, whatever stops the process:
// a commit writes the whole archive to a temporary file beside it and renames
// that over it (libzip), so the file is the last committed archive until the
// rename and the new one after. An entry counts as written only once a commit
// has included it. Writers in other processes may share the archive: a commit
// holds an exclusive lock on the archive's folder (FolderLock) and adds the
// waiting entries to the archive as it is then, so none loses what another
// committed.
//
// As a commit copies every entry the archive holds, Add commits only once the
// waiting entries reach a quarter of the committed ones (and at least
// kMinimumBatch): the bytes written over a run then stay within about six
// times the final archive, however many events it holds, and a killed run
// loses at most the last fifth of its events.
class HepRepArchive {
 public:
  static constexpr std::size_t kMinimumBatch = 64;
  // Whether the entry named first goes before the one named second.
  using EntryOrder = std::function<bool(const std::string& first, const std::string& second)>;

  // How the commits that Add makes run: in the caller's thread, or in one of
  // their own, one at a time, while the caller goes on adding entries.
  enum class Commits { inThread, inBackground };

  // Opens the archive at path, or starts a new one there; with an order, the
  // commits keep the entries in it (else in the order added). Throws FormError
  // when path holds something that is not a zip archive (which stays as it is).
  explicit HepRepArchive(std::string path, EntryOrder order = nullptr, Commits commits = Commits::inThread);
  HepRepArchive(const HepRepArchive&) = delete;
  HepRepArchive& operator=(const HepRepArchive&) = delete;
  // Discards the entries not committed: the archive stays as last committed
  // (or as a background commit already under way leaves it, once it ends).
  ~HepRepArchive();

  // Queues the entry name holding the data of which gzipCopy, a complete file
  // written by WriteGzipCopy, is the gzip copy. gzipCopy is read at the
  // commit that includes it, so it must stay as it is until then. Commits when
  // enough is waiting and returns the names that commit wrote (else none); in
  // the background, it starts the commit and returns the names of the one that
  // ended since the last call. Throws FormError: a refused entry is not
  // queued; after a failed commit the archive on disk is the last committed
  // one and the waiting entries, and this one, are dropped (their copies may
  // be added again).
  std::vector<std::string> Add(const std::string& name, const std::string& gzipCopy);
  // Commits every waiting entry, after the background commit under way;
  // returns the names written since the last call, in the order added.
  std::vector<std::string> Commit();

  // Entries not yet written: queued, or in a background commit under way.
  std::size_t Waiting() const { return _waiting.size() + _inFlight.size(); }
  std::size_t Committed() const { return _committed; }  // entries of the archive on disk at the last look

 private:
  struct Pending {
    std::string name;
    GzipMember copy;
  };

  // Opens the archive as it is on disk; throws FormError "FAILURE PATH: reason".
  zip_t* Open(const char* failure) const;
  // Adds the entries to the archive as it is on disk, under the folder's lock,
  // and writes it; returns the entries it then holds. Throws FormError. Reads
  // only what does not change after construction: it may run on its own thread.
  std::size_t Write(const std::vector<Pending>& batch) const;
  // The names of the background commit, once it has ended (waiting for it, with
  // wait): none while it runs. Throws its FormError, having dropped the waiting entries.
  std::vector<std::string> Collect(bool wait);

  std::string _path;
  EntryOrder _order;  // none: the order added
  const Commits _commits;
  std::vector<Pending> _inFlight;   // the batch of the background commit under way
  std::future<std::size_t> _commit;  // valid while it runs: the entries it leaves in the archive
  std::size_t _committed = 0;
  std::vector<Pending> _waiting;  // in the order added; read from disk only at the commit
};

}  // namespace EventForms
