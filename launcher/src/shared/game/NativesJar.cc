/*
 * Unpacks the selected entries of a natives jar into a folder. Extract walks the archive with one
 * reader, checks each entry's name, opens it, makes its folder and hands it to CopyEntry, which
 * streams the bytes to disk and closes the entry. The reader's current entry is shared state
 * between the two, so CopyEntry must be called with the entry already open. The first error ends
 * the walk and is passed up to the caller.
 */
#include "shared/game/NativesJar.h"

#include <algorithm>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "include/cef_stream.h"
#include "osx/io/OSXSystemUtils.h"
#include "shared/game/VersionText.h"
#include "shared/io/PrivateFolder.h"

namespace fs = boost::filesystem;

namespace {

// How much of an entry is in memory at once.
constexpr size_t kExtractChunk = 256 * 1024;

}  // namespace

namespace NativesJar {

boost::optional<LaunchError> Extract(const fs::path& jar,
                                     const GameLibrary& library,
                                     const fs::path& destination) {
  CefRefPtr<CefStreamReader> stream =
      CefStreamReader::CreateForFile(jar.string());
  // No stream means that the file could not be opened, so the system's last error is reported with
  // it. Once it is open, a null reader means that the content is no zip archive.
  if (!stream) {
    return LaunchError(LaunchErrors::CANT_EXTRACT_NATIVES)
        .WithFile(jar)
        .WithError(GetLastErrorCode());
  }
  CefRefPtr<CefZipReader> reader = CefZipReader::Create(stream);
  if (!reader)
    return LaunchError(LaunchErrors::INVALID_LIBRARY_ZIP).WithFile(jar);
  if (!reader->MoveToFirstFile()) {
    return LaunchError(LaunchErrors::INVALID_LIBRARY_ZIP)
        .WithFile(jar)
        .WithDetails("Couldn't move to first file");
  }

  do {
    std::string name = reader->GetFileName().ToString();
    int64 size = reader->GetFileSize();
    // Passes over entries that are not selected and those without bytes, such as folder entries.
    // In a do-while loop `continue` goes on to the condition, so MoveToNextFile still runs. It
    // also guarantees a positive size for the unsigned cast below.
    if (!library.ShouldExtractFile(name) || size <= 0)
      continue;
    // An entry named absolute or with ".." would land outside the folder.
    if (VersionText::LeavesFolder(name))
      return LaunchError(LaunchErrors::INVALID_LIBRARY_ZIP).WithFile(jar);
    if (!reader->OpenFile(CefString())) {
      return LaunchError(LaunchErrors::INVALID_LIBRARY_ZIP)
          .WithFile(jar)
          .WithDetails("Files are password protected");
    }
    fs::path target = destination / name;
    // An entry such as "a/b.dylib" needs the folder "a" before its file can be opened for writing.
    boost::system::error_code ec = CreateFolder(target.parent_path());
    if (ec) {
      return LaunchError(LaunchErrors::CANT_CREATE_DIRECTORY)
          .WithFile(target.parent_path())
          .WithError(ec);
    }
    if (boost::optional<LaunchError> error =
            CopyEntry(reader, static_cast<uint64_t>(size), jar, target)) {
      // Nothing short or unchecked may pass for a library.
      fs::remove(target, ec);
      return error;
    }
  } while (reader->MoveToNextFile());
  return boost::none;
}

boost::optional<LaunchError> CopyEntry(CefRefPtr<CefZipReader> reader,
                                       uint64_t size,
                                       const fs::path& jar,
                                       const fs::path& target) {
  CefRefPtr<CefStreamWriter> writer =
      CefStreamWriter::CreateForFile(target.string());
  if (!writer) {
    // Taken before CloseFile, which could replace the last error with one of its own.
    const boost::system::error_code error = GetLastErrorCode();
    reader->CloseFile();
    return LaunchError(LaunchErrors::CANT_EXTRACT_NATIVES)
        .WithFile(target)
        .WithError(error);
  }
  std::vector<char> chunk(kExtractChunk);
  uint64_t read = 0;
  bool readError = false;
  while (read < size) {
    // Asks for no more than is left of the recorded size. An entry of 300,000 bytes is read as
    // 262,144 and then 37,856, or in more steps if a read returns less than it was asked for.
    const int got = reader->ReadFile(
        chunk.data(),
        static_cast<size_t>(std::min<uint64_t>(chunk.size(), size - read)));
    if (got < 0)
      readError = true;
    // Zero means that the data ended early. It leaves the loop like an error does, and the
    // comparison of read with size below catches it.
    if (got <= 0)
      break;
    // A short write (a full disk) must not pass for a library either.
    if (writer->Write(chunk.data(), 1, got) != static_cast<size_t>(got)) {
      const boost::system::error_code error = GetLastErrorCode();
      reader->CloseFile();
      return LaunchError(LaunchErrors::CANT_EXTRACT_NATIVES)
          .WithFile(target)
          .WithError(error);
    }
    read += static_cast<uint64_t>(got);
  }
  // Closing checks the CRC, but only of an entry read to its very end.
  const bool closed = reader->CloseFile();
  // Looked at before the result of closing, because for an entry that was not read in full that
  // result says nothing about its CRC.
  if (readError || read != size) {
    return LaunchError(LaunchErrors::INVALID_LIBRARY_ZIP)
        .WithFile(jar)
        .WithDetails("Couldn't read file");
  }
  if (!closed) {
    return LaunchError(LaunchErrors::INVALID_LIBRARY_ZIP)
        .WithFile(jar)
        .WithDetails("Couldn't close file");
  }
  // Buffered bytes may reach the disk only now, so a full disk can show up here although each
  // Write succeeded.
  if (writer->Flush() != 0) {
    return LaunchError(LaunchErrors::CANT_EXTRACT_NATIVES)
        .WithFile(target)
        .WithError(GetLastErrorCode());
  }
  return boost::none;
}

}  // namespace NativesJar
