// MIME types known for file extensions.

#ifndef CEF_INCLUDE_INTERNAL_CEF_MIME_TYPES_H_
#define CEF_INCLUDE_INTERNAL_CEF_MIME_TYPES_H_

#include <vector>

#include "include/internal/cef_string.h"

// The MIME type for `extension` (without the "."; compared without regard to
// case), or an empty string when none is known.
CefString CefGetMimeType(const CefString& extension);

// Appends the extensions known for `mime_type` (compared without regard to
// case) to `extensions`.
void CefGetExtensionsForMimeType(const CefString& mime_type,
                                 std::vector<CefString>& extensions);

#endif  // CEF_INCLUDE_INTERNAL_CEF_MIME_TYPES_H_
