// Extracts every entry of a zip archive into a folder.

#ifndef BOOTSTRAP_SRC_ZIPUNPACKER_H_
#define BOOTSTRAP_SRC_ZIPUNPACKER_H_

#include <string>

class File;
class LogFile;
class Platform;

class ZipUnpacker {
 public:
  // Creates `destination` and extracts the entries below it, logging the
  // outcome; `platform` is not used. Every entry stays inside the
  // destination: a name is read with backslashes as "/", and an absolute name,
  // one with a ".." component or one too long for the name buffer ends the
  // unpacking as a failure. A file entry's folder must have been listed
  // before it. An archive made on a Unix system stores modes: a file keeps
  // its read, write and execute bits (within the process's file-creation
  // mask; never set-user-id, set-group-id or sticky), and a symbolic-link
  // entry becomes a link when its target passes the same check as a name,
  // else it is skipped and the log names it. True only when every entry was
  // extracted or skipped so; after a failure the entries so far stay, and
  // callers must not install them.
  static bool unpackFile(const File& archive,
                         const File& destination,
                         Platform* platform,
                         LogFile& log);

  // Whether an entry name (after backslashes became "/") stays inside the
  // folder it is joined to: not absolute and without a ".." component.
  static bool isContainedEntryName(const std::string& name);
};

#endif  // BOOTSTRAP_SRC_ZIPUNPACKER_H_
