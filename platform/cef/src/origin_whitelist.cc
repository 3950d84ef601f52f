#include "src/origin_whitelist.h"

#include <mutex>
#include <utility>

#include "include/cef_origin_whitelist.h"
#include "src/url_canon.h"

namespace cef_internal {

namespace {

struct Whitelist {
  // Guards both the entries and the observer.
  std::mutex lock;
  std::vector<CrossOriginWhitelistEntry> entries;
  std::function<void()> observer;
};

Whitelist& GetWhitelist() {
  // Allocated once and not deleted, so it can still be used while static objects are being
  // destroyed.
  static Whitelist* whitelist = new Whitelist();
  return *whitelist;
}

bool operator==(const CrossOriginWhitelistEntry& a,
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
  // Lookups pass their origin through the same function, so stored and queried origins can be
  // compared as plain strings.
  entry->source_origin = GetUrlOrigin(source_origin.ToString());
  entry->target_protocol = ToLowerAscii(target_protocol.ToString());
  entry->target_domain = ToLowerAscii(target_domain.ToString());
  entry->allow_target_subdomains = allow_target_subdomains;
  // An empty target domain is accepted, as it stands for any domain. The entry has been filled in
  // even when the result is false.
  return entry->source_origin != "null" && !entry->target_protocol.empty();
}

// Runs the observer outside the lock, on the calling thread.
void NotifyChanged() {
  std::function<void()> observer;
  {
    Whitelist& whitelist = GetWhitelist();
    std::lock_guard<std::mutex> guard(whitelist.lock);
    // Copied so that it can be called after the lock is released. The mutex is not recursive, so
    // an observer that read the list while it was held would deadlock.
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

void SetCrossOriginWhitelistObserver(std::function<void()> observer) {
  Whitelist& whitelist = GetWhitelist();
  std::lock_guard<std::mutex> guard(whitelist.lock);
  // Replaces the earlier observer, and an empty function turns notification off. The new one is
  // not called for entries already present.
  whitelist.observer = std::move(observer);
}

}  // namespace cef_internal

bool CefAddCrossOriginWhitelistEntry(const CefString& source_origin,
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
    for (const CrossOriginWhitelistEntry& existing : whitelist.entries) {
      if (existing == entry)
        return true;
    }
    whitelist.entries.push_back(entry);
  }
  NotifyChanged();
  return true;
}

bool CefRemoveCrossOriginWhitelistEntry(const CefString& source_origin,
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
    auto it = entries.begin();
    while (it != entries.end() && !(*it == entry))
      ++it;
    if (it == entries.end())
      return false;
    entries.erase(it);
  }
  NotifyChanged();
  return true;
}

bool CefClearCrossOriginWhitelist() {
  using namespace cef_internal;
  {
    Whitelist& whitelist = GetWhitelist();
    std::lock_guard<std::mutex> guard(whitelist.lock);
    whitelist.entries.clear();
  }
  // The observer is told even if the list was already empty.
  NotifyChanged();
  return true;
}
