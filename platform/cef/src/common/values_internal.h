// Stand-in internals for values that other areas of the stand-in use (for
// example the arguments of a received process message).

#ifndef CEF_SRC_COMMON_VALUES_INTERNAL_H_
#define CEF_SRC_COMMON_VALUES_INTERNAL_H_

#include "include/cef_values.h"

namespace cef_internal {

// A read-only deep copy of `list`, or an empty reference when `list` is empty
// or invalid. Every reference taken from the copy is read-only too; setters
// on them return false and change nothing. Setting the copy into another
// container inserts a copy of it (it is never moved out).
CefRefPtr<CefListValue> CreateReadOnlyListCopy(CefRefPtr<CefListValue> list);

// Destroys the data of a list made by CreateReadOnlyListCopy (or of any list
// whose handle owns its data): the list and every reference taken from it
// become invalid. Used when data is only valid for the length of a call.
void InvalidateList(CefRefPtr<CefListValue> list);

}  // namespace cef_internal

#endif  // CEF_SRC_COMMON_VALUES_INTERNAL_H_
