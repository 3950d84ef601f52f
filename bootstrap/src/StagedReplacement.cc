#include "StagedReplacement.h"

#include <limits.h>
#include <unistd.h>

#include <ios>
#include <iterator>

#include "LogFile.h"

namespace {

const char kJournalMagic[] = "tessaline staged replacement 1";
const char kPrepared[] = "prepared";
const char kCommitted[] = "committed";
// A name that no runtime lookup takes and the next start's clean-up deletes.
const char kRemovedSuffix[] = ".removing_tmp";

// The journal must name the same items after a restart in another folder.
std::string absolute(const std::string& path) {
  // Empty stays empty, because an empty staged path marks an entry that only removes its
  // destination.
  if (path.empty() || path[0] == '/')
    return path;
  char folder[PATH_MAX];
  if (!getcwd(folder, sizeof(folder)))
    return path;
  return std::string(folder) + "/" + path;
}

// An empty identity is taken to mean that nothing exists at the path.
bool present(const File& item) {
  return !item.getIdentity().empty();
}

// The fields of a journal, which are separated by NUL characters: no path
// holds one.
std::vector<std::string> fields(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  // Text after the last NUL is dropped: "a", NUL, "b" yields only "a". A field cut off at the end
  // thus goes missing from the count that finishInterrupted() checks.
  for (size_t end; (end = text.find('\0', start)) != std::string::npos;
       start = end + 1)
    out.push_back(text.substr(start, end - start));
  return out;
}

// Removes the hidden items beside `item` that the file manager names after
// it ("." + its name + "."), which only a crash leaves behind.
void removeHiddenSiblings(const File& item) {
  const std::string& path = item.getPath();
  const size_t slash = path.find_last_of('/');
  const File folder(slash == std::string::npos ? "." : path.substr(0, slash));
  const std::string prefix =
      "." + (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
  std::vector<File> entries;
  File(folder).findFiles(static_cast<File::FileSearchType>(0),
                         FindFilesPatterns::mAllFiles, false, entries);
  for (const File& entry : entries) {
    const std::string& entryPath = entry.getPath();
    if (entryPath.compare(entryPath.find_last_of('/') + 1, prefix.size(),
                          prefix) == 0)
      entry.remove();
  }
}

}  // namespace

StagedReplacement::TestHooks* StagedReplacement::testHooks = nullptr;

// The kept folder and the journal are named after the absolute staging root, so a later start
// finds them only when given the same root.
StagedReplacement::StagedReplacement(const File& stagingRoot, LogFile& log)
    : stagingRoot(absolute(stagingRoot.getPath())),
      keptRoot(this->stagingRoot.getPath() + ".old"),
      journal(this->stagingRoot.getPath() + ".journal"),
      log(log) {}

void StagedReplacement::add(const std::string& staged,
                            const std::string& destination) {
  entries.push_back({staged.empty() ? "" : absolute(File(staged).getPath()),
                     absolute(File(destination).getPath()), ""});
}

// The index is the name, so entry 2 is kept as "2" below the ".old" folder. Entries must therefore
// keep their order between journal and undo().
std::string StagedReplacement::keptPath(size_t index) const {
  return File(keptRoot, std::to_string(index)).getPath();
}

bool StagedReplacement::writeJournal(const char* state) {
  // Two leading fields, then three for each entry: two entries make 2 + 2 * 3 = 8.
  std::string text = std::string(kJournalMagic) + '\0' + state + '\0';
  for (const Entry& entry : entries) {
    text += entry.staged + '\0' + entry.destination + '\0' +
            entry.stagedIdentity + '\0';
  }
  return journal.writeWhole(text);
}

// For a single swapped item, step 0 comes before the swap, 1 before the committed journal and 2
// before the cleanup.
void StagedReplacement::observe(int& step) {
  if (testHooks && testHooks->beforeStep)
    testHooks->beforeStep(step);
  ++step;
}

// A false result can leave the entry half done, which is why commit() includes the failed entry in
// undo().
bool StagedReplacement::place(size_t index, int& step) {
  const Entry& entry = entries[index];
  File destination(entry.destination);
  if (entry.staged.empty()) {
    if (!present(destination))
      return true;
    keptRoot.mkDirs();
    observe(step);
    return destination.move(keptPath(index));
  }
  File staged(entry.staged);
  if (!present(destination)) {
    observe(step);
    return staged.move(entry.destination);
  }
  bool unsupported = testHooks && testHooks->withoutExchange;
  if (!unsupported) {
    observe(step);
    // A swap leaves the old item at the staged path, where undo() looks for it.
    if (staged.exchange(entry.destination, &unsupported))
      return true;
    if (!unsupported)
      return false;
  }
  // This file system cannot swap: the installed item steps aside first, and
  // for a moment the destination is empty. The journal covers that moment.
  keptRoot.mkDirs();
  observe(step);
  if (!destination.move(keptPath(index)))
    return false;
  observe(step);
  return staged.move(entry.destination);
}

// Judges by what is on disk, not by a record of progress: an entry that was never placed matches
// no case and counts as restored, and a run cut short can be repeated. One failure does not stop
// the others from being restored.
bool StagedReplacement::undo(size_t count) {
  bool complete = true;
  for (size_t i = count; i-- > 0;) {
    const Entry& entry = entries[i];
    File destination(entry.destination);
    File kept(keptPath(i));
    bool restored = true;
    if (entry.staged.empty()) {
      if (present(kept) && !present(destination))
        restored = kept.move(entry.destination);
    } else if (destination.getIdentity() == entry.stagedIdentity) {
      // The new item is in place. After a swap the old one waits at the
      // staged path; otherwise it was kept aside, or there was none.
      File staged(entry.staged);
      if (present(staged)) {
        restored = staged.exchange(entry.destination);
      } else {
        restored = destination.move(entry.staged) &&
                   (!present(kept) || kept.move(entry.destination));
      }
    } else if (!present(destination) && present(kept)) {
      // The fallback stopped between its two moves: the old item is aside and the destination
      // empty.
      restored = kept.move(entry.destination);
    }
    if (!restored) {
      log << "Could not restore " << entry.destination << std::endl;
      complete = false;
    }
  }
  return complete;
}

void StagedReplacement::removeLeftovers() {
  stagingRoot.remove();
  keptRoot.remove();
  // The journal's hidden names begin as the staging root's do.
  removeHiddenSiblings(stagingRoot);
  // Last: while the journal is there, the next start can still finish.
  journal.remove();
}

bool StagedReplacement::commit() {
  // A new journal would overwrite the record needed to restore the earlier items.
  if (present(journal)) {
    log << "An earlier replacement is unfinished: " << journal.getPath()
        << std::endl;
    return false;
  }
  for (Entry& entry : entries) {
    if (entry.staged.empty())
      continue;
    // Read before anything moves, since undo() recognises a new item at its destination by this
    // value. A missing item ends the commit with nothing changed.
    entry.stagedIdentity = File(entry.staged).getIdentity();
    if (entry.stagedIdentity.empty()) {
      log << "Nothing staged at " << entry.staged << std::endl;
      return false;
    }
  }
  if (!writeJournal(kPrepared)) {
    log << "Could not write " << journal.getPath() << std::endl;
    return false;
  }
  int step = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!place(i, step)) {
      log << "Could not move " << entries[i].destination
          << " into place; the installed version is kept" << std::endl;
      // A failed restore leaves the journal for the next start.
      if (undo(i + 1))
        removeLeftovers();
      return false;
    }
  }
  observe(step);
  if (!writeJournal(kCommitted)) {
    log << "Could not write " << journal.getPath()
        << "; the installed version is kept" << std::endl;
    if (undo(entries.size()))
      removeLeftovers();
    return false;
  }
  observe(step);
  removeLeftovers();
  return true;
}

bool StagedReplacement::finishInterrupted(const File& stagingRoot,
                                          LogFile& log) {
  StagedReplacement replacement(stagingRoot, log);
  if (present(replacement.journal)) {
    File& journal = replacement.journal;
    std::string text;
    if (journal.openFile(std::ios::in | std::ios::binary) &&
        journal.isFileOpen()) {
      text.assign(std::istreambuf_iterator<char>(journal.stream()),
                  std::istreambuf_iterator<char>());
    }
    journal.close();
    const std::vector<std::string> parts = fields(text);
    // A journal that could not be opened leaves the text empty and fails here too, with all items
    // untouched. One entry gives 5 fields, and (5 - 2) % 3 is 0.
    if (parts.size() < 2 || parts[0] != kJournalMagic ||
        (parts[1] != kPrepared && parts[1] != kCommitted) ||
        (parts.size() - 2) % 3 != 0) {
      log << "Cannot read " << journal.getPath() << std::endl;
      return false;
    }
    for (size_t i = 2; i < parts.size(); i += 3)
      replacement.entries.push_back({parts[i], parts[i + 1], parts[i + 2]});
    if (parts[1] == kPrepared) {
      log << "Restoring what an interrupted install replaced: "
          << replacement.stagingRoot.getPath() << std::endl;
      if (!replacement.undo(replacement.entries.size()))
        return false;
    }
  }
  // Also reached without a journal, when it discards a staging folder that was never committed;
  // staging must start after this call.
  replacement.removeLeftovers();
  return true;
}

bool StagedReplacement::removeAside(const File& item, LogFile& log) {
  File removed(item.getPath() + kRemovedSuffix);
  removed.remove();
  int step = 0;
  observe(step);
  if (!File(item).move(removed.getPath())) {
    log << "Could not remove " << item.getPath() << std::endl;
    return false;
  }
  observe(step);
  if (!removed.remove())
    log << "Could not delete " << removed.getPath() << std::endl;
  return true;
}
