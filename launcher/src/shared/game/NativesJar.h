// The unpacking of one natives jar: the entries its library selects, each
// streamed to a file of the same relative name below a destination folder,
// never outside it, and counted only when every byte the archive records for
// it was read and its CRC checked. The client starter's extraction worker
// calls it for one jar after another. No state; any thread, one jar a call.

#ifndef LAUNCHER_SRC_SHARED_GAME_NATIVESJAR_H_
#define LAUNCHER_SRC_SHARED_GAME_NATIVESJAR_H_

#include <cstdint>

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>

#include "include/cef_zip_reader.h"
#include "shared/game/GameLibrary.h"
#include "shared/game/LaunchError.h"

namespace NativesJar {

// Unpacks into `destination` every entry of `jar` that `library` selects
// (GameLibrary::ShouldExtractFile) and that holds bytes, with the folders of
// its name; a later entry of the same name replaces the earlier one's file.
// The first failing entry ends the jar: the files written before it stay,
// its own is removed. The errors, in the order they can occur:
// CANT_EXTRACT_NATIVES (the jar cannot be opened), INVALID_LIBRARY_ZIP (not
// a zip archive; "Couldn't move to first file"; an entry named absolute or
// with a ".." part, which would leave `destination`; "Files are password
// protected"), CANT_CREATE_DIRECTORY (an entry's folder), and those of
// CopyEntry. A jar that cannot be opened and INVALID_LIBRARY_ZIP name the
// jar; the others name the path they could not make.
boost::optional<LaunchError> Extract(
    const boost::filesystem::path& jar,
    const GameLibrary& library,
    const boost::filesystem::path& destination);

// Streams the open entry of `reader` into `target` in chunks, never holding
// more than one chunk whatever size the archive claims. The entry counts as
// extracted only when exactly `size` bytes were read and the zip library,
// having read to its end, found its CRC right when it was closed; it is
// closed in every case. Errors: CANT_EXTRACT_NATIVES naming `target` when
// it cannot be opened, written whole or flushed; INVALID_LIBRARY_ZIP naming
// `jar`, "Couldn't read file" (a read error, or fewer bytes than `size`) or
// "Couldn't close file" (the CRC). On an error `target` may be left partly
// written.
boost::optional<LaunchError> CopyEntry(CefRefPtr<CefZipReader> reader,
                                       uint64_t size,
                                       const boost::filesystem::path& jar,
                                       const boost::filesystem::path& target);

}  // namespace NativesJar

#endif  // LAUNCHER_SRC_SHARED_GAME_NATIVESJAR_H_
