// The recorded cross-origin rules. The browser side reads them to configure
// its views; tests read them back.

#ifndef CEF_SRC_BROWSER_ORIGIN_WHITELIST_H_
#define CEF_SRC_BROWSER_ORIGIN_WHITELIST_H_

#include <functional>
#include <string>
#include <vector>

namespace cef_internal {

struct CrossOriginWhitelistEntry {
  std::string source_origin;    // canonical origin, "scheme://host[:port]"
  std::string target_protocol;  // lower-case
  std::string target_domain;    // lower-case
  bool allow_target_subdomains = false;
};

// The entries in the order they were added.
std::vector<CrossOriginWhitelistEntry> GetCrossOriginWhitelist();

// URL patterns of the targets that pages of `source_origin` may reach, in
// the form the engine's allow-list takes ("https://example.com/*", and
// "https://*.example.com/*" when sub-domains are allowed).
std::vector<std::string> GetCrossOriginAllowPatterns(
    const std::string& source_origin);

// True when a rule lets pages of `source_origin` read responses from
// `target_url`, a URL of another origin. Any thread.
bool IsCrossOriginAccessAllowed(const std::string& source_origin,
                                const std::string& target_url);

// Called (on the thread that changed the list) after each change; an empty
// function removes the observer. One observer at a time.
void SetCrossOriginWhitelistObserver(std::function<void()> observer);

}  // namespace cef_internal

#endif  // CEF_SRC_BROWSER_ORIGIN_WHITELIST_H_
