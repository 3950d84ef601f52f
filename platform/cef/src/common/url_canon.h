// URL canonicalisation for standard schemes (http, https, ws, wss, ftp, file
// and the custom schemes registered as standard), as the page loader and the
// resource manager see URLs.

#ifndef CEF_SRC_COMMON_URL_CANON_H_
#define CEF_SRC_COMMON_URL_CANON_H_

#include <string>

namespace cef_internal {

// The lower-cased scheme of `url`, or "" when it has none.
std::string GetUrlScheme(const std::string& url);

// The canonical form of a URL of a standard scheme: scheme and host
// lower-cased, an empty path made "/", "." and ".." segments resolved (never
// above the root), backslashes read as "/", the default port dropped, and
// spaces, control characters, quotes, "<", ">" and bytes beyond ASCII
// percent-encoded (existing %XX escapes are kept, nothing is unescaped). The
// query and the fragment are kept. Returns false for a URL of a standard
// scheme that cannot be made valid (no host, a bad port, a forbidden host
// character); `out` is then empty. A URL of any other scheme is returned
// unchanged.
bool CanonicalizeUrl(const std::string& url, std::string* out);

// Convenience form: the canonical URL, or "" when it is invalid.
std::string CanonicalUrl(const std::string& url);

// `url` without its fragment; what a request may carry.
std::string StripUrlFragment(const std::string& url);

// `url` without its query and fragment (everything from the first "?" or
// "#").
std::string StripUrlQueryAndFragment(const std::string& url);

// The origin of a URL of a standard scheme, "scheme://host[:port]"; "null"
// for other or invalid URLs.
std::string GetUrlOrigin(const std::string& url);

// The lower-cased host of a canonical URL of a standard scheme, else "".
std::string GetUrlHost(const std::string& url);

}  // namespace cef_internal

#endif  // CEF_SRC_COMMON_URL_CANON_H_
