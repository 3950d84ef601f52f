#include "src/browser/origin_whitelist.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "include/cef_origin_whitelist.h"
#include "src/base/string_util.h"
#include "src/common/url_canon.h"

namespace cef_internal {

namespace {

struct Whitelist {
  std::mutex lock;
  std::vector<CrossOriginWhitelistEntry> entries;
  std::function<void()> observer;
};

Whitelist& GetWhitelist() {
  static Whitelist* whitelist = new Whitelist();
  return *whitelist;
}

bool SameEntry(const CrossOriginWhitelistEntry& a,
               const CrossOriginWhitelistEntry& b) {
  return a.source_origin == b.source_origin &&
         a.target_protocol == b.target_protocol &&
         a.target_domain == b.target_domain &&
         a.allow_target_subdomains == b.allow_target_subdomains;
}

// The entry the arguments describe, or false when they are invalid.
bool MakeEntry(const CefString& source_origin,
               const CefString& target_protocol,
               const CefString& target_domain,
               bool allow_target_subdomains,
               CrossOriginWhitelistEntry* entry) {
  entry->source_origin = GetUrlOrigin(source_origin.ToString());
  entry->target_protocol = ToLowerAscii(target_protocol.ToString());
  entry->target_domain = ToLowerAscii(target_domain.ToString());
  entry->allow_target_subdomains = allow_target_subdomains;
  return entry->source_origin != "null" && !entry->target_protocol.empty();
}

// Runs the observer outside the lock, on the calling thread.
void NotifyChanged() {
  std::function<void()> observer;
  {
    Whitelist& whitelist = GetWhitelist();
    std::lock_guard<std::mutex> guard(whitelist.lock);
    observer = whitelist.observer;
  }
  if (observer)
    observer();
}

}  // namespace

std::vector<CrossOriginWhitelistEntry> GetCrossOriginWhitelist() {
  Whitelist& whitelist = GetWhitelist();
  std::lock_guard<std::mutex> guard(whitelist.lock);
  return whitelist.entries;
}

std::vector<std::string> GetCrossOriginAllowPatterns(
    const std::string& source_origin) {
  std::string origin = GetUrlOrigin(source_origin);
  std::vector<std::string> patterns;
  for (const CrossOriginWhitelistEntry& entry : GetCrossOriginWhitelist()) {
    if (entry.source_origin != origin)
      continue;
    std::string prefix = entry.target_protocol + "://";
    if (entry.target_domain.empty()) {
      patterns.push_back(prefix + "*/*");
      continue;
    }
    patterns.push_back(prefix + entry.target_domain + "/*");
    if (entry.allow_target_subdomains)
      patterns.push_back(prefix + "*." + entry.target_domain + "/*");
  }
  return patterns;
}

bool IsCrossOriginAccessAllowed(const std::string& source_origin,
                                const std::string& target_url) {
  const std::string origin = GetUrlOrigin(source_origin);
  const std::string protocol = GetUrlScheme(target_url);
  const std::string host = GetUrlHost(target_url);
  if (origin == "null" || host.empty())
    return false;
  for (const CrossOriginWhitelistEntry& entry : GetCrossOriginWhitelist()) {
    if (entry.source_origin != origin || entry.target_protocol != protocol)
      continue;
    if (entry.target_domain.empty() || entry.target_domain == host)
      return true;
    const std::string suffix = "." + entry.target_domain;
    if (entry.allow_target_subdomains && host.size() > suffix.size() &&
        host.compare(host.size() - suffix.size(), suffix.size(), suffix) == 0) {
      return true;
    }
  }
  return false;
}

void SetCrossOriginWhitelistObserver(std::function<void()> observer) {
  Whitelist& whitelist = GetWhitelist();
  std::lock_guard<std::mutex> guard(whitelist.lock);
  whitelist.observer = std::move(observer);
}

}  // namespace cef_internal

namespace {

enum class Change { kAdd, kRemove };

// Adds or removes the entry the arguments describe. Returns false for
// invalid arguments and for the removal of an entry that is not there;
// adding an entry that exists already succeeds and changes nothing.
bool ChangeEntry(Change change,
                 const CefString& source_origin,
                 const CefString& target_protocol,
                 const CefString& target_domain,
                 bool allow_target_subdomains) {
  using namespace cef_internal;
  CrossOriginWhitelistEntry entry;
  if (!MakeEntry(source_origin, target_protocol, target_domain,
                 allow_target_subdomains, &entry)) {
    return false;
  }
  {
    Whitelist& whitelist = GetWhitelist();
    std::lock_guard<std::mutex> guard(whitelist.lock);
    auto& entries = whitelist.entries;
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&entry](const CrossOriginWhitelistEntry& existing) {
                             return SameEntry(existing, entry);
                           });
    if (change == Change::kAdd) {
      if (it != entries.end())
        return true;
      entries.push_back(entry);
    } else {
      if (it == entries.end())
        return false;
      entries.erase(it);
    }
  }
  NotifyChanged();
  return true;
}

}  // namespace

bool CefAddCrossOriginWhitelistEntry(const CefString& source_origin,
                                     const CefString& target_protocol,
                                     const CefString& target_domain,
                                     bool allow_target_subdomains) {
  return ChangeEntry(Change::kAdd, source_origin, target_protocol,
                     target_domain, allow_target_subdomains);
}

bool CefRemoveCrossOriginWhitelistEntry(const CefString& source_origin,
                                        const CefString& target_protocol,
                                        const CefString& target_domain,
                                        bool allow_target_subdomains) {
  return ChangeEntry(Change::kRemove, source_origin, target_protocol,
                     target_domain, allow_target_subdomains);
}

bool CefClearCrossOriginWhitelist() {
  using namespace cef_internal;
  {
    Whitelist& whitelist = GetWhitelist();
    std::lock_guard<std::mutex> guard(whitelist.lock);
    whitelist.entries.clear();
  }
  NotifyChanged();
  return true;
}
