// CEF's enumerations and plain structs. Each area of the stand-in keeps its
// own in a header of its own, gathered here.

#ifndef CEF_INCLUDE_INTERNAL_CEF_TYPES_H_
#define CEF_INCLUDE_INTERNAL_CEF_TYPES_H_

#include <cstdint>

typedef int64_t int64;
typedef uint64_t uint64;
typedef int32_t int32;
typedef uint32_t uint32;

#include "include/internal/cef_thread_types.h"
#include "include/internal/cef_types_net.h"
#include "include/internal/cef_types_values.h"

#endif  // CEF_INCLUDE_INTERNAL_CEF_TYPES_H_
