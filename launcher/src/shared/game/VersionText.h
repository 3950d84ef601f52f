// Rules shared by the readers of version descriptions and of the files they
// name: the check of a key's presence and type, which texts may reach a file
// path, where a version's own files lie, and which texts count as an
// expected SHA-1. No state; any thread.

#ifndef LAUNCHER_SRC_SHARED_GAME_VERSIONTEXT_H_
#define LAUNCHER_SRC_SHARED_GAME_VERSIONTEXT_H_

#include <string>

#include <boost/optional.hpp>

#include "include/cef_values.h"

namespace VersionText {

// True when `dict` has `key` and its value is of `type`: how the readers of
// fragments tell a missing or mistyped key from one they can read.
bool HasType(const CefRefPtr<CefDictionaryValue>& dict,
             const char* key,
             CefValueType type);

// True when `text` holds a character that must never reach a file path or the
// class path: ":" (the class-path separator) or an ASCII control character,
// NUL and DEL included. Library names and classifiers are refused with it;
// the controller refuses version ids, asset ids and logging file ids with it
// before an instance is built.
bool HasUnsafePathCharacter(const std::string& text);

// True when `text` may be one component of a path below the work directory:
// not empty, neither "." nor "..", no "/", and no unsafe character as above.
// The controller's check of version ids, asset ids and logging file ids.
bool IsSafePathComponent(const std::string& text);

// True when the relative, "/"-separated `path` would not stay inside the
// folder it is joined to: it is empty or absolute, or one of its parts is
// "..". Library paths and the entries of natives jars are refused with it.
bool LeavesFolder(const std::string& path);

// A version's own file below the "versions" folder: "<id>/<id>" followed by
// `extension` (".jar" for the client, ".json" for the version file), for
// an `id` that is one path component.
std::string VersionFile(const std::string& id, const std::string& extension);

// A size as the format keeps it: a signed 32-bit integer widened with its
// sign, so a negative value becomes a size near 2^64 that no file has.
unsigned long long SizeFromInt(int value);

// True for exactly 40 hexadecimal digits, in either case.
bool IsSHA1(const std::string& text);

// The expected SHA-1 that a reader keeps for `text`: in lower case when it is
// usable, so that later comparisons ignore case; none otherwise, which lets
// the size decide, with a WARNING line naming `owner` (the file it belongs
// to).
boost::optional<std::string> ExpectedSHA1(const std::string& text,
                                          const std::string& owner);

}  // namespace VersionText

#endif  // LAUNCHER_SRC_SHARED_GAME_VERSIONTEXT_H_
