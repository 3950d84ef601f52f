// The application object that CEF calls back in every process of the
// launcher: the process type of a command line, the location of the library's
// log, and the registration of the "orvanti" scheme. LauncherAppBrowser (the
// browser process) and the renderer's application derive from it.

#ifndef LAUNCHER_SRC_SHARED_UI_LAUNCHERAPP_H_
#define LAUNCHER_SRC_SHARED_UI_LAUNCHERAPP_H_

#include <boost/filesystem/path.hpp>

#include "include/cef_app.h"
#include "include/cef_command_line.h"

class LauncherApp : public virtual CefApp {
 public:
  // The process kinds GetProcessType tells apart. The value 2 is not used.
  enum ProcessType {
    BrowserProcess = 0,
    RendererProcess = 1,
    OtherProcess = 3,
  };

  // BrowserProcess without a "type" switch, RendererProcess for "renderer",
  // OtherProcess for any other value, the empty value included. For the
  // sub-process executable; the library itself does not call it.
  static int GetProcessType(CefRefPtr<CefCommandLine> commandLine);

  // `dir` joined with "launcher_log.txt". A regular file already there is
  // removed first (a failure is ignored), so the log is new at every start;
  // anything else at that path is left alone.
  static boost::filesystem::path GetLogLocation(
      const boost::filesystem::path& dir);

  // CefApp methods:
  // Registers "orvanti" as a standard, non-local, not display-isolated
  // scheme; the same in every process.
  void OnRegisterCustomSchemes(
      CefRefPtr<CefSchemeRegistrar> registrar) override;
};

#endif  // LAUNCHER_SRC_SHARED_UI_LAUNCHERAPP_H_
