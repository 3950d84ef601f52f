/*
 * Creates folders with their parents and reports failures as error codes; the private variant also
 * checks type and owner before it tightens the mode.
 */
#include "shared/io/PrivateFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem/operations.hpp>

#include "osx/io/OSXSystemUtils.h"

boost::system::error_code CreateFolder(const boost::filesystem::path& dir) {
  boost::system::error_code ec;
  const bool created = boost::filesystem::create_directories(dir, ec);
  if (ec)
    return ec;
  // An existing folder gives false without an error, so the type decides here.
  if (!created && !boost::filesystem::is_directory(dir, ec)) {
    return ec ? ec
              : boost::system::errc::make_error_code(
                    boost::system::errc::not_a_directory);
  }
  return boost::system::error_code();
}

boost::system::error_code MakePrivateFolder(
    const boost::filesystem::path& dir) {
  boost::system::error_code ec;
  boost::filesystem::create_directories(dir, ec);
  if (ec)
    return ec;
  struct stat info;
  if (lstat(dir.c_str(), &info) != 0)
    return GetLastErrorCode();
  if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid())
    return boost::system::errc::make_error_code(
        boost::system::errc::not_a_directory);
  // The mask includes the setuid, setgid and sticky bits, so a 01700 folder is also set to 0700.
  if ((info.st_mode & 07777) != S_IRWXU && chmod(dir.c_str(), S_IRWXU) != 0)
    return GetLastErrorCode();
  return boost::system::error_code();
}
