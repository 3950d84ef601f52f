/*
 * Walks a zip archive with minizip's cursor, in the archive's own order, and writes the entries
 * below the destination. A name is normalised and checked before anything is created for it; it
 * then becomes a folder, or a file filled through one shared buffer. The first failure closes what
 * is open and returns false, so later entries are not touched.
 */
#include "ZipUnpacker.h"

#include <algorithm>
#include <ios>
#include <vector>

#include <unzip.h>

#include "File.h"
#include "LogFile.h"
#include "StringUtilities.h"

namespace {

constexpr size_t kReadChunk = 8192;
constexpr size_t kNameBuffer = 512;

}  // namespace

// Compares whole components, so "a/..b" passes and "a/.." does not. Nothing is resolved: "a/../b"
// is refused although it would end up inside. The empty name passes.
bool ZipUnpacker::isContainedEntryName(const std::string& name) {
  if (!name.empty() && name.front() == '/')
    return false;
  for (const std::string& part : StringUtilities::split(name, '/')) {
    if (part == "..")
      return false;
  }
  return true;
}

bool ZipUnpacker::unpackFile(const File& archive,
                             const File& destination,
                             Platform*,
                             LogFile& log) {
  log << "Unpack " << archive.getPath() << " to " << destination.getPath()
      << std::endl;
  // Made before the archive is opened, so the folder stays behind even when the archive turns out
  // to be missing.
  destination.mkDirs();

  unzFile zip = unzOpen(archive.getPath().c_str());
  // unzOpen also returns null for a file that is no zip archive, so the message covers both cases.
  if (!zip) {
    log << archive.getPath() << " not found" << std::endl;
    return false;
  }
  unz_global_info globalInfo;
  if (unzGetGlobalInfo(zip, &globalInfo) != UNZ_OK) {
    log << "Could not read file global info" << std::endl;
    unzClose(zip);
    return false;
  }

  std::vector<char> buffer(kReadChunk);
  for (uLong i = 0; i < globalInfo.number_entry; ++i) {
    unz_file_info64 info;
    char rawName[kNameBuffer] = {};
    if (unzGetCurrentFileInfo64(zip, &info, rawName, sizeof(rawName), nullptr,
                                0, nullptr, 0) != UNZ_OK) {
      log << "Could not read file info: " << rawName << std::endl;
      unzClose(zip);
      return false;
    }
    // `size_filename` is the length stored in the archive and may exceed the buffer. A name of 600
    // characters is cut to 511 here and then refused below, rather than extracted under a
    // shortened name.
    std::string name(rawName,
                     std::min<size_t>(info.size_filename, sizeof(rawName) - 1));
    // Checked in the form the joining reads it: backslashes separate too.
    std::replace(name.begin(), name.end(), '\\', '/');
    if (info.size_filename >= sizeof(rawName) || !isContainedEntryName(name)) {
      log << "Refused entry outside the destination: " << name << std::endl;
      unzClose(zip);
      return false;
    }

    // Zip marks a folder by a trailing slash; after the replacement above "lib\" counts as one
    // too.
    if (!name.empty() && name.back() == '/') {
      File(destination, name).mkDirs();
    } else {
      File output(destination, name);
      if (unzOpenCurrentFile(zip) != UNZ_OK) {
        log << "Could not open file: " << output.getPath() << std::endl;
        unzClose(zip);
        return false;
      }
      if (!output.openFile(std::ios::out | std::ios::binary |
                           std::ios::trunc) ||
          !output.isFileOpen()) {
        log << "Could not open destination file: " << output.getPath()
            << std::endl;
        unzCloseCurrentFile(zip);
        unzClose(zip);
        return false;
      }
      for (;;) {
        int read = unzReadCurrentFile(zip, buffer.data(),
                                      static_cast<unsigned>(buffer.size()));
        if (read < 0) {
          log << "Unpack error: " << read << std::endl;
          output.close();
          unzCloseCurrentFile(zip);
          unzClose(zip);
          return false;
        }
        // Zero is the end of the entry's data, a negative value an error.
        if (read == 0)
          break;
        output.write(buffer.data(), static_cast<size_t>(read));
      }
      // Flushed before the stream is tested, so that a write error still hidden by buffering, such
      // as a full disk, is seen.
      output.flush();
      bool written = static_cast<bool>(output.stream());
      output.close();
      if (!written) {
        log << "Could not write destination file: " << output.getPath()
            << std::endl;
        unzCloseCurrentFile(zip);
        unzClose(zip);
        return false;
      }
    }

    // A damaged entry shows here, as a CRC mismatch.
    if (unzCloseCurrentFile(zip) != UNZ_OK && !name.empty() &&
        name.back() != '/') {
      // Folder entries do not get here: they were never opened, so closing them reports an error
      // that means nothing.
      log << "Unpack error: " << UNZ_CRCERROR << std::endl;
      unzClose(zip);
      return false;
    }
    // No step after the last entry, where minizip would report the end of the list as an error.
    // With three entries the cursor moves after i = 0 and i = 1.
    if (i + 1 < globalInfo.number_entry && unzGoToNextFile(zip) != UNZ_OK) {
      unzClose(zip);
      return false;
    }
  }
  unzClose(zip);
  log << "Unpack successful" << std::endl;
  return true;
}
