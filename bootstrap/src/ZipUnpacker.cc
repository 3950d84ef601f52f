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
// Longer link targets than a path may be are not links of a real archive.
constexpr size_t kLinkTargetLimit = 4095;

// The archive's "made by" systems whose entries store a Unix mode in the
// upper half of their external attributes: Unix and OS X.
constexpr unsigned kHostUnix = 3;
constexpr unsigned kHostOSX = 19;
constexpr unsigned kTypeMask = 0170000;
constexpr unsigned kTypeLink = 0120000;

// The Unix mode the entry stores, or 0 when its archive stores none.
unsigned storedMode(const unz_file_info64& info) {
  const unsigned host = static_cast<unsigned>(info.version >> 8) & 0xff;
  if (host != kHostUnix && host != kHostOSX)
    return 0;
  return static_cast<unsigned>(info.external_fa >> 16) & 0xffff;
}

// The permission bits an extracted file takes from its entry's stored mode:
// read, write and execute bits as stored, never set-user-id, set-group-id or
// sticky, and none that the process's file-creation mask withholds. The file
// was created under that mask, so its read and write bits show what the mask
// allows; execute is allowed where read is.
unsigned extractedPermissions(unsigned stored, unsigned created) {
  const unsigned allowed = (created & 0666) | ((created & 0444) >> 2);
  return stored & 0777 & allowed;
}

// Reads the open entry, a link's target, into `target`, at most one byte
// more than kLinkTargetLimit; 0, or minizip's error code.
int readLinkTarget(unzFile zip, std::string& target) {
  char buffer[kLinkTargetLimit + 1];
  size_t length = 0;
  while (length < sizeof(buffer)) {
    int read = unzReadCurrentFile(
        zip, buffer + length, static_cast<unsigned>(sizeof(buffer) - length));
    if (read < 0)
      return read;
    if (read == 0)
      break;
    length += static_cast<size_t>(read);
  }
  target.assign(buffer, length);
  return 0;
}

// Makes the link entry `name` a symbolic link below `destination` when its
// target stays inside it: relative and without a ".." component once
// backslashes became "/", the check the entry names pass, so that neither the
// link nor any chain of such links leads above the destination. Any other
// link is skipped, and the log says so. The entry is left open for the
// caller, which closes it and checks its CRC. False ends the unpacking: the
// entry could not be read, or the link could not be made.
bool unpackLink(unzFile zip,
                const File& destination,
                const std::string& name,
                LogFile& log) {
  File link(destination, name);
  if (unzOpenCurrentFile(zip) != UNZ_OK) {
    log << "Could not open file: " << link.getPath() << std::endl;
    return false;
  }
  std::string target;
  if (int error = readLinkTarget(zip, target)) {
    log << "Unpack error: " << error << std::endl;
    return false;
  }
  std::replace(target.begin(), target.end(), '\\', '/');
  if (target.empty() || target.size() > kLinkTargetLimit ||
      target.find('\0') != std::string::npos ||
      !ZipUnpacker::isContainedEntryName(target)) {
    log << "Skipped link " << name << " -> "
        << target.substr(0, kLinkTargetLimit)
        << ": it leads outside the destination" << std::endl;
    return true;
  }
  // Replaces a file of that name, as a file entry would overwrite it.
  if (link.isLink() || link.isFile())
    link.remove();
  if (!link.createSymbolicLink(target)) {
    log << "Could not create link: " << link.getPath() << std::endl;
    return false;
  }
  return true;
}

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
  destination.mkDirs();

  unzFile zip = unzOpen(archive.getPath().c_str());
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
    std::string name(rawName,
                     std::min<size_t>(info.size_filename, sizeof(rawName) - 1));
    // Checked in the form the joining reads it: backslashes separate too.
    std::replace(name.begin(), name.end(), '\\', '/');
    if (info.size_filename >= sizeof(rawName) || !isContainedEntryName(name)) {
      log << "Refused entry outside the destination: " << name << std::endl;
      unzClose(zip);
      return false;
    }

    const unsigned mode = storedMode(info);
    if (!name.empty() && name.back() == '/') {
      File(destination, name).mkDirs();
    } else if ((mode & kTypeMask) == kTypeLink) {
      if (!unpackLink(zip, destination, name, log)) {
        unzCloseCurrentFile(zip);
        unzClose(zip);
        return false;
      }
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
        if (read == 0)
          break;
        output.write(buffer.data(), static_cast<size_t>(read));
      }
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
      // As stored, so that the programs of an archive made on a Unix system
      // stay executable.
      if ((mode & 0777) != 0)
        output.setPermissions(
            extractedPermissions(mode, output.getPermissions()));
    }

    // A damaged entry shows here, as a CRC mismatch.
    if (unzCloseCurrentFile(zip) != UNZ_OK && !name.empty() &&
        name.back() != '/') {
      log << "Unpack error: " << UNZ_CRCERROR << std::endl;
      unzClose(zip);
      return false;
    }
    if (i + 1 < globalInfo.number_entry && unzGoToNextFile(zip) != UNZ_OK) {
      unzClose(zip);
      return false;
    }
  }
  unzClose(zip);
  log << "Unpack successful" << std::endl;
  return true;
}
