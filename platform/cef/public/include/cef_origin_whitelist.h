// Cross-origin rules: which targets pages of a source origin may reach
// across origins.

#ifndef CEF_INCLUDE_CEF_ORIGIN_WHITELIST_H_
#define CEF_INCLUDE_CEF_ORIGIN_WHITELIST_H_

#include "include/internal/cef_string.h"

// Lets pages of `source_origin` (a URL; only its scheme, host and port count)
// reach `target_protocol`://`target_domain`, and its sub-domains when
// `allow_target_subdomains` is true. Adding an entry that exists already
// changes nothing. Any thread. Returns false when `source_origin` is no valid
// URL with a host or `target_protocol` is empty.
bool CefAddCrossOriginWhitelistEntry(const CefString& source_origin,
                                     const CefString& target_protocol,
                                     const CefString& target_domain,
                                     bool allow_target_subdomains);

// Removes an entry added with the same arguments. Returns false when there
// was none or the arguments are invalid.
bool CefRemoveCrossOriginWhitelistEntry(const CefString& source_origin,
                                        const CefString& target_protocol,
                                        const CefString& target_domain,
                                        bool allow_target_subdomains);

bool CefClearCrossOriginWhitelist();

#endif  // CEF_INCLUDE_CEF_ORIGIN_WHITELIST_H_
