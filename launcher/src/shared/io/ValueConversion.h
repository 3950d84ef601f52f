// Conversion between the page's JavaScript values and CEF values, for the
// renderer: the page's structured arguments become CEF values before they
// travel in a process message, and the values of a reply become JavaScript
// values before a callback receives them. Renderer main thread only, inside
// an entered context (Execute runs in the calling page's context; the reply
// handlers enter the stored one first).

#ifndef LAUNCHER_SRC_SHARED_IO_VALUECONVERSION_H_
#define LAUNCHER_SRC_SHARED_IO_VALUECONVERSION_H_

#include <cstddef>
#include <cstdint>

#include "include/cef_browser.h"
#include "include/cef_v8.h"
#include "include/cef_values.h"

// Containers nested deeper than this convert as null, so that the walk's
// stack stays small (the top-level value is at depth 1).
constexpr int kMaxConversionDepth = 64;

// What one conversion may take of the page's value in all: values (every
// value visited counts one, each array element too, holes included) and the
// size of its strings and keys (two bytes a UTF-16 unit). Far above any real
// settings or version description, and small enough that neither the walk nor
// the message it fills can grow without end.
struct ConversionBudget {
  size_t values = 100000;
  size_t bytes = 32 * 1024 * 1024;
};

// A new value, or null when `value` does not fit in what is left of
// `budget` (what it took is then used up, and nothing half-made is
// returned). Converts as ConvertV8ValueToValue does; an object or array that
// is already on the way from the top-level value to it (a value that
// contains itself) converts as null. Runs the page's getters, which may
// release the calling context.
CefRefPtr<CefValue> ConvertV8ValueToValueWithin(CefRefPtr<CefV8Value> value,
                                                ConversionBudget* budget);

// A new value, never empty: null, a bool, an int for an integral number in
// the signed 32-bit range, a double for any other number (2^31 to 2^32-1
// keep their value), a string, a list for an array (same indexes), a
// dictionary for any other object (its enumerable keys, inherited ones
// included, each under the name GetKeys gives, a lone surrogate in it
// replaced by U+FFFD, with the value of the key itself); undefined, dates and
// anything else become null, also inside containers. A value past a fresh
// ConversionBudget converts as null.
CefRefPtr<CefValue> ConvertV8ValueToValue(CefRefPtr<CefV8Value> value);

// A new JavaScript value, never empty: null for null, an empty reference and
// any unsupported type (which logs a WARNING naming the type's number), a
// boolean, an integer number, a number, a string, the Base64 text of a
// binary value's bytes, an object with read-only properties for a
// dictionary, an array with ordinary elements for a list.
CefRefPtr<CefV8Value> ConvertValueToV8Value(CefRefPtr<CefValue> value);

// The browser's identifier shifted left by 16 bits, its low 16 bits a
// process-wide counter that counts from 0 and wraps at 65535. Unused.
int32_t CreateUniqueId(CefRefPtr<CefBrowser> browser);

#endif  // LAUNCHER_SRC_SHARED_IO_VALUECONVERSION_H_
