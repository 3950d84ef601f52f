// The bare side of the bridge benchmark: the same page in the same engine,
// with a minimal web-extension module of its own (bare_extension.cc) in
// place of the bridge; the program answers each call's user message at
// once and sends the log rows as one user message each. Prints
// "round_trip_seconds X" and "log_rows_per_second Y". Argument: the folder
// holding the module.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench_page.h"

namespace {

// The page's script knows just call and listen, so these wrappers map both onto the functions the
// web-extension module sets on the page's global object. BenchPage puts them ahead of its own
// script.
const char kApi[] =
    "function call(cb) { bareCall(cb); }"
    "function listen(fn) { bareListen(fn); }";

// Lives on main's stack and reaches the signal handlers as their data pointer, which holds because
// gtk_main returns before main does. A figure still at -1 was never measured, and main then exits
// with 1.
struct Run {
  WebKitWebView* view = nullptr;
  bool started = false;
  double round_trip_ms = -1;
  double rows_per_second = -1;
  std::chrono::steady_clock::time_point start;
};

void Evaluate(WebKitWebView* view, const std::string& script) {
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

// Returning TRUE claims the message; FALSE leaves a message of another name to the engine's
// default handling.
gboolean OnMessage(WebKitWebView* view, WebKitUserMessage* message, gpointer) {
  if (!g_str_equal(webkit_user_message_get_name(message), "bare.call"))
    return FALSE;
  webkit_web_view_send_message_to_page(
      view, webkit_user_message_new("bare.answer", nullptr), nullptr, nullptr,
      nullptr);
  return TRUE;
}

void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  Run* run = static_cast<Run*>(data);
  // The signal fires at several stages of a load, and roundTrips exists only once the page's
  // script has run. The started flag keeps a second finished load from restarting the measurement.
  if (event != WEBKIT_LOAD_FINISHED || run->started)
    return;
  run->started = true;
  Evaluate(view, "roundTrips(" +
                     std::to_string(bench_bridge::kWarmUpRoundTrips) +
                     ", 'warm')");
}

// The page's title drives the run from step to step: "warm:" starts the measured trips, "rt:"
// delivers their time and starts the row listener, "listening" sends the rows and "rows" ends the
// loop. The initial title "loaded" matches none of these.
void OnTitle(WebKitWebView* view, GParamSpec*, gpointer data) {
  Run* run = static_cast<Run*>(data);
  const char* text = webkit_web_view_get_title(view);
  const std::string title = text ? text : "";
  if (title.compare(0, 5, "warm:") == 0) {
    Evaluate(view, "roundTrips(" + std::to_string(bench_bridge::kRoundTrips) +
                       ", 'rt')");
  } else if (title.compare(0, 3, "rt:") == 0) {
    run->round_trip_ms = std::stod(title.substr(3));
    Evaluate(view, "countRows(" + std::to_string(bench_bridge::kLogRows) + ")");
  } else if (title == "listening") {
    // The clock starts before the first row is sent, so the figure covers sending, delivery and
    // the title change that reports the last row. No row waits for an answer.
    run->start = std::chrono::steady_clock::now();
    for (int i = 0; i < bench_bridge::kLogRows; ++i) {
      webkit_web_view_send_message_to_page(
          view,
          webkit_user_message_new(
              "bare.row",
              g_variant_new("(ssssss)", "1767225600000", "game", "info",
                            "Main thread", "A line of the game", "x")),
          nullptr, nullptr, nullptr);
    }
  } else if (title == "rows") {
    const double seconds = std::chrono::duration<double>(
                               std::chrono::steady_clock::now() - run->start)
                               .count();
    // With 20000 rows, half a second would give 40000 rows per second.
    run->rows_per_second = bench_bridge::kLogRows / seconds;
    gtk_main_quit();
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2 || !gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr,
                 "usage: bench_bridge_bare MODULE_FOLDER (a display)\n");
    return 1;
  }
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  // The folder has to be set before the context starts a web process, so this precedes the
  // creation of the view.
  webkit_web_context_set_web_extensions_directory(context, argv[1]);
  Run run;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
  run.view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(run.view));
  g_signal_connect(run.view, "user-message-received", G_CALLBACK(OnMessage),
                   nullptr);
  g_signal_connect(run.view, "load-changed", G_CALLBACK(OnLoadChanged), &run);
  g_signal_connect(run.view, "notify::title", G_CALLBACK(OnTitle), &run);
  gtk_widget_show_all(window);
  webkit_web_view_load_html(run.view, bench_bridge::BenchPage(kApi).c_str(),
                            "http://bench.invalid/");
  gtk_main();
  if (run.round_trip_ms < 0 || run.rows_per_second < 0)
    return 1;
  std::printf("round_trip_seconds %.9f\nlog_rows_per_second %.1f\n",
              run.round_trip_ms / 1000.0, run.rows_per_second);
  return 0;
}
