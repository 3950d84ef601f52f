// Reading a whole file into memory, sized from its length.

#ifndef LAUNCHER_SRC_SHARED_IO_READWHOLEFILE_H_
#define LAUNCHER_SRC_SHARED_IO_READWHOLEFILE_H_

#include <string>

#include <boost/filesystem/path.hpp>

// Reads `file` into `text`. The stream opens regular files only and never
// blocks on opening, so a directory or FIFO put in place of the file fails
// here instead of being read. A file that shrinks meanwhile gives the bytes
// that were there. False, with errno set, when the file cannot be opened or
// sized, or its length cannot be allocated; never throws.
bool ReadWholeFile(const boost::filesystem::path& file, std::string& text);

#endif  // LAUNCHER_SRC_SHARED_IO_READWHOLEFILE_H_
