// Private working folders below the work directory: where downloads keep
// their temporary files and instances their natives.

#ifndef LAUNCHER_SRC_SHARED_IO_PRIVATEFOLDER_H_
#define LAUNCHER_SRC_SHARED_IO_PRIVATEFOLDER_H_

#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>

// Creates `dir` (and its parents) when missing and makes sure it is a real
// folder of this user, not a link, that no one else may enter (mode 0700).
// The error of the step that failed; a folder of another kind or owner is
// not_a_directory.
boost::system::error_code MakePrivateFolder(const boost::filesystem::path& dir);

#endif  // LAUNCHER_SRC_SHARED_IO_PRIVATEFOLDER_H_
