// Stand-in internals: the bytes a process message travels as between the
// browser process and a renderer (carried inside an engine user message).
// Plain C++, usable in both processes and on any thread.
//
// Layout: a format byte, then the name, the sending document's URL (empty
// from the browser process; after it, a line each, the URLs of the frames
// above that document) and the argument list. A string is a 32-bit
// little-endian length and its UTF-8 bytes; a value is its type byte
// (cef_value_type_t) and its payload: nothing for null, one byte for a bool,
// 4 bytes for an int, the 8 bytes of a double, a string, a binary value as
// a length and its bytes, a dictionary as a count and (key, value) pairs in
// key order, a list as a count and its values.

#ifndef CEF_SRC_COMMON_PROCESS_MESSAGE_CODEC_H_
#define CEF_SRC_COMMON_PROCESS_MESSAGE_CODEC_H_

#include <cstddef>
#include <string>

#include "include/cef_values.h"

namespace cef_internal {

// Containers nested deeper than this are refused by the decoder.
constexpr int kMaxMessageDepth = 256;

// Every value type is kept, binary values included; an invalid entry of a
// list is written as null. `arguments` may be empty (no arguments).
std::string EncodeProcessMessage(const std::string& name,
                                 const std::string& source_url,
                                 CefRefPtr<CefListValue> arguments);

// Reads what EncodeProcessMessage wrote. False, with nothing set, for bytes
// that are cut short, have trailing data, nest too deep or carry an unknown
// type. `arguments` is a new, writable list.
bool DecodeProcessMessage(const void* data,
                          size_t size,
                          std::string* name,
                          std::string* source_url,
                          CefRefPtr<CefListValue>* arguments);

}  // namespace cef_internal

#endif  // CEF_SRC_COMMON_PROCESS_MESSAGE_CODEC_H_
