/*
 * Sorts processes by their command line, clears the way for a fresh log file and declares the
 * launcher's own URL scheme to CEF.
 */
#include "shared/ui/LauncherApp.h"

#include <boost/filesystem/operations.hpp>

#include "shared/ui/OrvantiScheme.h"

namespace {

const char kLogFileName[] = "launcher_log.txt";

}  // namespace

int LauncherApp::GetProcessType(CefRefPtr<CefCommandLine> commandLine) {
  // Presence is tested apart from the value: "--type=" has an empty value, yet gives OtherProcess.
  if (!commandLine->HasSwitch("type"))
    return BrowserProcess;
  if (commandLine->GetSwitchValue("type") == "renderer")
    return RendererProcess;
  return OtherProcess;
}

boost::filesystem::path LauncherApp::GetLogLocation(
    const boost::filesystem::path& dir) {
  boost::filesystem::path location = dir / kLogFileName;
  boost::system::error_code error;
  // With the error_code overloads a missing file or folder counts as not regular instead of
  // throwing.
  if (boost::filesystem::is_regular_file(
          boost::filesystem::status(location, error))) {
    boost::filesystem::remove(location, error);
  }
  return location;
}

void LauncherApp::OnRegisterCustomSchemes(
    CefRefPtr<CefSchemeRegistrar> registrar) {
  registrar->AddCustomScheme(kOrvantiScheme, true, false, false);
}
