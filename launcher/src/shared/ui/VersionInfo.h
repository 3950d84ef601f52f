// The version of one build of a deliverable: the library's own, fixed when
// the library is loaded, and the bootstrap's, handed over through the export
// SetBootstrapVersionInfo (launcher/LauncherExports.h) before RunLauncher.
// The page receives both, as dictionaries, inside the system information.

#ifndef LAUNCHER_SRC_SHARED_UI_VERSIONINFO_H_
#define LAUNCHER_SRC_SHARED_UI_VERSIONINFO_H_

#include <string>

#include <boost/optional.hpp>

#include "include/cef_values.h"

// A plain value. The three texts are opaque: nothing parses or checks them.
struct VersionInfo {
  VersionInfo(std::string name, std::string commit, std::string time);

  // A new dictionary {"name", "commit", "time"} (set in this order); changing
  // it does not change this value.
  CefRefPtr<CefDictionaryValue> Serialize() const;

  // The library's own build: its version name, the 40-digit commit and the
  // build time as "YYYY-MM-DDTHH:MM:SSZ" (UTC).
  static const VersionInfo& GetLauncher();
  // A copy of the bootstrap's value; empty until SetBootstrap has run.
  static boost::optional<VersionInfo> GetBootstrap();
  // Stores the bootstrap's value, replacing any earlier one. Main thread,
  // before CEF starts; the readers run later on the same thread, so no lock
  // is taken.
  static void SetBootstrap(VersionInfo info);

  std::string name;
  std::string commit;
  std::string time;
};

#endif  // LAUNCHER_SRC_SHARED_UI_VERSIONINFO_H_
