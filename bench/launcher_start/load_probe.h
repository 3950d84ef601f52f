// Watches a page's start-up in whatever WebKitGTK views the process opens,
// without touching the code that opens them: GLib emission hooks see every
// emission of a signal on every instance of its type. Both programs of this
// benchmark use it, so both are timed by the same events.
//
// Main (GTK) thread only. Install() needs GTK initialised, because it
// creates the classes whose signals it hooks.

#ifndef BENCH_LAUNCHER_START_LOAD_PROBE_H_
#define BENCH_LAUNCHER_START_LOAD_PROBE_H_

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

namespace launcher_start {

using Clock = std::chrono::steady_clock;

class LoadProbe {
 public:
  // Times are seconds since `origin`; a phase not seen stays negative.
  struct Phases {
    double web_process = -1;  // the first web process is about to start
    double view_mapped = -1;  // the first view is shown on the screen
    double started = -1;      // the target's load started
    double committed = -1;    // its first bytes arrived
    double finished = -1;     // its load finished
  };

  // `target_url` is the page whose load is timed; `on_finished` runs once
  // that load has finished and the page's title has been read (or the load
  // failed), outside the engine's signal emission.
  LoadProbe(Clock::time_point origin,
            std::string target_url,
            std::function<void()> on_finished)
      : origin_(origin),
        target_url_(std::move(target_url)),
        on_finished_(std::move(on_finished)) {}

  LoadProbe(const LoadProbe&) = delete;
  LoadProbe& operator=(const LoadProbe&) = delete;

  void Install() {
    if (installed_)
      return;
    installed_ = true;
    // The class references are kept for the process's life: the hooks must
    // outlive every view.
    g_type_class_ref(WEBKIT_TYPE_WEB_VIEW);
    g_type_class_ref(WEBKIT_TYPE_WEB_CONTEXT);
    Hook(WEBKIT_TYPE_WEB_VIEW, "load-changed", &LoadProbe::OnLoadChanged);
    Hook(WEBKIT_TYPE_WEB_VIEW, "load-failed", &LoadProbe::OnLoadFailed);
    Hook(GTK_TYPE_WIDGET, "map", &LoadProbe::OnMap);
    Hook(WEBKIT_TYPE_WEB_CONTEXT, "initialize-web-extensions",
         &LoadProbe::OnWebProcess);
  }

  const Phases& phases() const { return phases_; }
  bool done() const { return done_; }
  bool failed() const { return failed_; }
  const std::string& failure() const { return failure_; }
  // The document's title once the load has finished: an error page shown
  // under the target's URL is told from the page itself by it.
  const std::string& title() const { return title_; }

  // One line that run.sh reads: "sample NAME total=... title=TEXT", the
  // title last since it may hold spaces.
  void PrintSample(const char* name) const {
    std::printf(
        "sample %s total=%.6f web_process=%.6f view_mapped=%.6f "
        "started=%.6f committed=%.6f finished=%.6f title=%s\n",
        name, phases_.finished, phases_.web_process, phases_.view_mapped,
        phases_.started, phases_.committed, phases_.finished, title_.c_str());
    std::fflush(stdout);
  }

 private:
  using Handler = gboolean (LoadProbe::*)(const GValue* params);

  void Hook(GType type, const char* signal, Handler handler) {
    const guint id = g_signal_lookup(signal, type);
    if (id == 0) {
      std::fprintf(stderr, "load probe: no signal %s\n", signal);
      return;
    }
    struct Binding {
      LoadProbe* probe;
      Handler handler;
    };
    g_signal_add_emission_hook(
        id, 0,
        [](GSignalInvocationHint*, guint count, const GValue* params,
           gpointer data) -> gboolean {
          auto* binding = static_cast<Binding*>(data);
          if (count == 0)
            return TRUE;
          return (binding->probe->*binding->handler)(params);
        },
        new Binding{this, handler},
        [](gpointer data) { delete static_cast<Binding*>(data); });
  }

  double Now() const {
    return std::chrono::duration<double>(Clock::now() - origin_).count();
  }

  static void Mark(double* phase, double now) {
    if (*phase < 0)
      *phase = now;
  }

  // True when `params[0]` is a view now showing the target page.
  bool IsTarget(const GValue* params) const {
    GObject* instance = G_OBJECT(g_value_get_object(&params[0]));
    if (!WEBKIT_IS_WEB_VIEW(instance))
      return false;
    const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(instance));
    return uri && target_url_ == uri;
  }

  gboolean OnLoadChanged(const GValue* params) {
    if (done_ || !IsTarget(params))
      return TRUE;
    const double now = Now();
    switch (static_cast<WebKitLoadEvent>(g_value_get_enum(&params[1]))) {
      case WEBKIT_LOAD_STARTED:
        Mark(&phases_.started, now);
        break;
      case WEBKIT_LOAD_COMMITTED:
        Mark(&phases_.committed, now);
        break;
      case WEBKIT_LOAD_FINISHED:
        Mark(&phases_.finished, now);
        ReadTitle(WEBKIT_WEB_VIEW(g_value_get_object(&params[0])));
        break;
      default:
        break;
    }
    return TRUE;
  }

  gboolean OnLoadFailed(const GValue* params) {
    if (done_ || !IsTarget(params))
      return TRUE;
    failed_ = true;
    const GError* error =
        static_cast<const GError*>(g_value_get_boxed(&params[3]));
    failure_ = error && error->message ? error->message : "load failed";
    Finish();
    return TRUE;
  }

  gboolean OnMap(const GValue* params) {
    GObject* instance = G_OBJECT(g_value_get_object(&params[0]));
    if (WEBKIT_IS_WEB_VIEW(instance))
      Mark(&phases_.view_mapped, Now());
    return TRUE;
  }

  gboolean OnWebProcess(const GValue*) {
    Mark(&phases_.web_process, Now());
    return TRUE;
  }

  // The page's own idea of its title, asked of the page after the load, so
  // that the timed phases are not touched by it.
  void ReadTitle(WebKitWebView* view) {
    done_ = true;
    webkit_web_view_evaluate_javascript(
        view, "document.title", -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* probe = static_cast<LoadProbe*>(data);
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_evaluate_javascript_finish(
              WEBKIT_WEB_VIEW(source), result, &error);
          if (value) {
            char* text = jsc_value_to_string(value);
            probe->title_ = text ? text : "";
            g_free(text);
            g_object_unref(value);
          }
          g_clear_error(&error);
          probe->Finish();
        },
        this);
  }

  void Finish() {
    done_ = true;
    g_idle_add(
        [](gpointer data) -> gboolean {
          auto* probe = static_cast<LoadProbe*>(data);
          if (probe->on_finished_)
            probe->on_finished_();
          return G_SOURCE_REMOVE;
        },
        this);
  }

  const Clock::time_point origin_;
  const std::string target_url_;
  const std::function<void()> on_finished_;
  bool installed_ = false;
  bool done_ = false;
  bool failed_ = false;
  std::string failure_;
  std::string title_;
  Phases phases_;
};

}  // namespace launcher_start

#endif  // BENCH_LAUNCHER_START_LOAD_PROBE_H_
