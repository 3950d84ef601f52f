/*
 * Keeps two version values as file-level state: a constant one for the library and an optional one
 * that SetBootstrapVersionInfo fills through SetBootstrap. The getters read that state, and
 * Serialize copies one value's texts into a dictionary.
 */
#include "shared/ui/VersionInfo.h"

#include <utility>

#include "launcher/LauncherExports.h"

// The build defines the name for this unit only (launcher/CMakeLists.txt).
#ifndef TESSALINE_LAUNCHER_VERSION_NAME
#error "TESSALINE_LAUNCHER_VERSION_NAME must be defined by the build"
#endif

// Written when the library is built (cmake/BuildStamp.cmake).
const char* LauncherBuildCommit();
const char* LauncherBuildTime();

namespace {

// Constructed during static initialization, whose order across units is not fixed, so static
// initializers elsewhere must not rely on GetLauncher.
const VersionInfo launcher(TESSALINE_LAUNCHER_VERSION_NAME,
                           LauncherBuildCommit(),
                           LauncherBuildTime());

// Optional, so that "not handed over" stays distinct from a value with three empty texts.
boost::optional<VersionInfo> bootstrap;

}  // namespace

VersionInfo::VersionInfo(std::string name, std::string commit, std::string time)
    : name(std::move(name)), commit(std::move(commit)), time(std::move(time)) {}

CefRefPtr<CefDictionaryValue> VersionInfo::Serialize() const {
  CefRefPtr<CefDictionaryValue> dict = CefDictionaryValue::Create();
  dict->SetString("name", name);
  dict->SetString("commit", commit);
  dict->SetString("time", time);
  return dict;
}

// static
const VersionInfo& VersionInfo::GetLauncher() {
  return launcher;
}

// static
boost::optional<VersionInfo> VersionInfo::GetBootstrap() {
  return bootstrap;
}

// static
void VersionInfo::SetBootstrap(VersionInfo info) {
  bootstrap = std::move(info);
}

void SetBootstrapVersionInfo(const std::string& name,
                             const std::string& commit,
                             const std::string& time) {
  VersionInfo::SetBootstrap(VersionInfo(name, commit, time));
}
