// Our side of the launcher start-up benchmark: calls the launcher library of
// the bundle as the bootstrap does (SetBootstrapVersionInfo, then
// RunLauncher) in a fresh temporary working directory, and times from the
// call of RunLauncher to the finished load of the launcher page. Then it
// closes the launcher's windows as a user would, which ends RunLauncher.
//
// The watcher runs on the launcher's UI thread (the GLib main context of
// the main thread): a source queued before RunLauncher installs the load
// probe once GTK is up, ahead of the launcher's own start-up work.

#include <gtk/gtk.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "launcher/LauncherExports.h"
#include "load_probe.h"

namespace {

constexpr char kLauncherUrl[] = "orvanti://launcher/launcher.html";
// A start or a quit that hangs ends the process instead of the benchmark.
constexpr unsigned kTimeLimitSeconds = 90;

// Closes every launcher window as its close button does.
void CloseWindowsAsUser() {
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    if (gtk_widget_get_visible(GTK_WIDGET(window)))
      gtk_window_close(window);
  }
  g_list_free(windows);
}

// Copies the launcher's log to stderr, to say why a run failed.
void CopyLog(const std::string& path) {
  FILE* log = std::fopen(path.c_str(), "r");
  if (!log)
    return;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), log)) > 0)
    std::fwrite(buffer, 1, n, stderr);
  std::fclose(log);
}

}  // namespace

int main(int argc, char** argv) {
  alarm(kTimeLimitSeconds);
  char work_template[] = "/tmp/launcher_start.XXXXXX";
  if (!mkdtemp(work_template)) {
    std::perror("mkdtemp");
    return 2;
  }
  const std::string work_dir = work_template;

  SetBootstrapVersionInfo("bench", "0000000000000000000000000000000000000000",
                          "2000-01-01T00:00Z");

  const launcher_start::Clock::time_point origin = launcher_start::Clock::now();
  launcher_start::LoadProbe probe(origin, kLauncherUrl, &CloseWindowsAsUser);
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer data) -> gboolean {
        static_cast<launcher_start::LoadProbe*>(data)->Install();
        return G_SOURCE_REMOVE;
      },
      &probe, nullptr);

  const int result = RunLauncher(work_dir, "", "", argc, argv);

  const bool loaded = probe.done() && !probe.failed();
  if (!loaded) {
    std::fprintf(
        stderr, "launcher: %s did not load: %s\n", kLauncherUrl,
        probe.failed() ? probe.failure().c_str() : "the launcher quit first");
    CopyLog(work_dir + "/launcher_log.txt");
  } else if (result != 0) {
    std::fprintf(stderr, "launcher: RunLauncher returned %d\n", result);
  }
  std::error_code ignored;
  std::filesystem::remove_all(work_dir, ignored);
  if (!loaded || result != 0)
    return 1;
  probe.PrintSample("ours");
  return 0;
}
