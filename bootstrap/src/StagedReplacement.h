// Puts newly unpacked items in the place of installed ones, so that the
// installation survives a failure or a crash at any moment. The install tasks
// (runtime, launcher jar) and the native-launcher install use it; all run on
// the task framework's thread.
//
// The new items are unpacked in full into a staging folder (`stagingRoot`, or
// the staged item is `stagingRoot` itself) beside their destinations, on the
// same file system. commit() then moves them into place one by one, each by
// one rename: an installed item is swapped out in the same step (so no
// destination is ever missing, and a running executable may be replaced), and
// what it replaces is kept until every move has succeeded. A failed move
// undoes the moves made so far. A journal beside the staging folder records
// the moves while they run; after a crash, finishInterrupted() at the next
// start reads it and restores the old installation, or, once every move had
// succeeded, completes the new one.
//
// Beside `stagingRoot` lie its journal (`stagingRoot` + ".journal") and, on a
// file system that cannot swap, the replaced items (`stagingRoot` + ".old").
// While the staged item is copied in from another file system, or the
// journal written, the file manager keeps a hidden name beside them ("." +
// the name + "." + its purpose and a number); a crash may leave one.
//
// removeAside() removes an installed item that nothing replaces, so that it
// is never seen half removed under its own name.

#ifndef BOOTSTRAP_SRC_STAGEDREPLACEMENT_H_
#define BOOTSTRAP_SRC_STAGEDREPLACEMENT_H_

#include <string>
#include <vector>

#include "File.h"

class LogFile;

class StagedReplacement {
 public:
  // `log` must outlive the object.
  StagedReplacement(const File& stagingRoot, LogFile& log);

  // Plans `staged` (below or at the staging root) to take the place of
  // `destination`, which may be absent. An empty `staged` plans only the
  // removal of `destination`. Moves run in the order they were planned.
  void add(const std::string& staged, const std::string& destination);

  // Performs the planned moves. True when all succeeded: the replaced items
  // and the staging folder are then gone. Otherwise the failure is logged,
  // every move is undone and the staging folder removed, and the answer is
  // false (should an item not go back, the journal stays for the next start).
  bool commit();

  // For the next start, and before staging anew: restores the installation
  // that a crash during a commit into `stagingRoot` interrupted (or completes
  // the new one when the crash came after the last move), then removes the
  // staging folder, its journal and the kept items. With no commit under way
  // it only removes what is left of a staging. False when the journal cannot
  // be read or an item cannot be put back; the rest is then left as it is.
  static bool finishInterrupted(const File& stagingRoot, LogFile& log);

  // Removes `item` in two steps: one rename to its leftover name beside it
  // (its path followed by ".removing_tmp"), then the deletion of the
  // leftover. A crash in between leaves only the leftover, whole or in part,
  // for the next start's clean-up. A leftover of an earlier removal of the
  // same item is deleted first. False, with `item` left whole, when it could
  // not be renamed; the deletion's result is logged only.
  static bool removeAside(const File& item, LogFile& log);

  // For tests only; null in the product.
  struct TestHooks {
    // Called with the step's number (from 0) right before each step of a
    // commit or a removal that changes the file system, so that a test can
    // end the process there as a crash would.
    void (*beforeStep)(int step) = nullptr;
    // Behave as on a file system that cannot swap two items.
    bool withoutExchange = false;
  };
  static TestHooks* testHooks;

 private:
  struct Entry {
    std::string staged;  // Empty for a removal.
    std::string destination;
    std::string stagedIdentity;  // File::getIdentity() of the new item.
  };

  // The item kept for entry `index` when it cannot be swapped.
  std::string keptPath(size_t index) const;
  bool writeJournal(const char* state);
  bool place(size_t index, int& step);
  // Undoes entries `count - 1` down to 0, judging from the file system how
  // far each had come, so that it also serves after a crash. False when an
  // item could not be put back.
  bool undo(size_t count);
  void removeLeftovers();
  static void observe(int& step);

  File stagingRoot;
  File keptRoot;
  File journal;
  LogFile& log;
  std::vector<Entry> entries;
};

#endif  // BOOTSTRAP_SRC_STAGEDREPLACEMENT_H_
