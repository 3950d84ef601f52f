// Folders that the launcher makes below the work directory: plain ones (a
// version's folder, the folders of natives entries) and private working ones
// (where downloads keep their temporary files and instances their natives).
// Any thread.

#ifndef LAUNCHER_SRC_SHARED_IO_PRIVATEFOLDER_H_
#define LAUNCHER_SRC_SHARED_IO_PRIVATEFOLDER_H_

#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>

// Creates `dir` and its missing parents. Accepted when it was created, or
// when the creation reported no error and the path is a directory now;
// otherwise the error of the step that failed, or not_a_directory.
boost::system::error_code CreateFolder(const boost::filesystem::path& dir);

// Creates `dir` (and its parents) when missing and makes sure it is a real
// folder of this user, not a link, that no one else may enter (mode 0700).
// The error of the step that failed; a folder of another kind or owner is
// not_a_directory.
boost::system::error_code MakePrivateFolder(const boost::filesystem::path& dir);

#endif  // LAUNCHER_SRC_SHARED_IO_PRIVATEFOLDER_H_
