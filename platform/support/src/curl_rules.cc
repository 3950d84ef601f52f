/*
 * Sets libcurl options on the caller's handle and appends to the caller's header lists, keeping no
 * state but the flag for curl's one-time set-up.
 */
#include "platform_support/curl_rules.h"

#include <mutex>

namespace platform_support {

void InitCurl() {
  static std::once_flag once;
  // Concurrent callers wait here for the first, so none goes on to make a handle before curl's
  // global state is ready.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void ApplyTransferRules(CURL* easy, Redirects redirects) {
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR,
                   redirects == Redirects::kHttpsOnly ? "https" : "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
}

curl_slist* AppendHeaderField(curl_slist* list,
                              const std::string& name,
                              const std::string& value) {
  const std::string line = value.empty() ? name + ";" : name + ": " + value;
  // curl copies the line, so the local string may go afterwards.
  return curl_slist_append(list, line.c_str());
}

curl_slist* AppendNoExpect(curl_slist* list) {
  return curl_slist_append(list, "Expect:");
}

}  // namespace platform_support
