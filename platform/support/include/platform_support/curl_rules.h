// The rules every HTTP transfer of the stand-ins keeps over libcurl, whichever
// API it serves (CefURLRequest's service, the platform's URL connection), set
// in one place:
// - http and https only, for the first request and for every redirect (a
//   caller may narrow redirects to https);
// - redirects followed, at most kMaxRedirects;
// - TLS certificates and host names always verified;
// - no signals, since transfers run on threads that must not take them;
// - the caller's header fields as given, an empty value included, and no
//   "Expect: 100-continue" wait: a body goes out with its request.
// What a caller sets beyond these (its time-outs, its HTTP version, a body's
// default type) follows its own API and is stated where it sets it. Any
// thread; a handle is used by one thread at a time, as curl requires.

#ifndef PLATFORM_SUPPORT_INCLUDE_PLATFORM_SUPPORT_CURL_RULES_H_
#define PLATFORM_SUPPORT_INCLUDE_PLATFORM_SUPPORT_CURL_RULES_H_

#include <curl/curl.h>

#include <string>

namespace platform_support {

// Most redirects a transfer follows, as the browser engine's own loader does;
// the next one fails the transfer.
constexpr long kMaxRedirects = 20;

// Which redirects a transfer follows.
enum class Redirects { kHttpOrHttps, kHttpsOnly };

// Once per process, before a stand-in makes its first handle; any thread,
// any number of times.
void InitCurl();

// Applies the rules to a new handle.
void ApplyTransferRules(CURL* easy,
                        Redirects redirects = Redirects::kHttpOrHttps);

// `list` with the field appended as curl sends it: "Name: value", or
// "Name;" for an empty value ("Name:" would remove curl's own field of that
// name instead).
curl_slist* AppendHeaderField(curl_slist* list,
                              const std::string& name,
                              const std::string& value);

// `list` with curl's own "Expect" field left out; every list a transfer
// sends ends with it.
curl_slist* AppendNoExpect(curl_slist* list);

}  // namespace platform_support

#endif  // PLATFORM_SUPPORT_INCLUDE_PLATFORM_SUPPORT_CURL_RULES_H_
