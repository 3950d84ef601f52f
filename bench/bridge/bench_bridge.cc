// The bridge's side of the benchmark: a launcher page in the real engine
// calls ZOZevazuze.getSystemInfo(cb) again and again, the browser side
// answering each request at once (a test-only echo), and then receives log
// rows as "game_instance_log" messages, one row each, at a listener. Runs
// from a bundle laid out as the library's, so that the web process loads
// the launcher's helper module. Prints "round_trip_seconds X" and
// "log_rows_per_second Y".

#include <chrono>
#include <cstdio>
#include <string>

#include "bench_page.h"
#include "include/cef_app.h"
#include "include/cef_client.h"
#include "include/cef_scheme.h"
#include "include/cef_stream.h"
#include "include/wrapper/cef_stream_resource_handler.h"

namespace {

using bench_bridge::BenchPage;

const char kUrl[] = "orvanti://launcher/bench.html";
// GameCallbacks::LOG_MESSAGES_PER_ANSWER.
const int kMessagesPerAnswer = 64;
// The 0 given to setLogListener is the same number that OnTitleChange puts in slot 0 of its log
// messages.
const char kApi[] =
    "function call(cb) { ZOZevazuze.getSystemInfo(cb); }"
    "function listen(fn) { ZOZevazuze.setLogListener(0, fn); }";

// Answers each request with the benchmark page without looking at the URL.
class PageFactory : public CefSchemeHandlerFactory {
 public:
  CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser>,
                                       CefRefPtr<CefFrame>,
                                       const CefString&,
                                       CefRefPtr<CefRequest>) override {
    // Built on the first request and kept for later ones. The cast below is needed because
    // CreateForData takes a pointer to non-const data.
    static const std::string page = BenchPage(kApi);
    return new CefStreamResourceHandler(
        "text/html", CefStreamReader::CreateForData(
                         const_cast<char*>(page.data()), page.size()));
  }

 private:
  IMPLEMENT_REFCOUNTING(PageFactory);
};

// Drives the run from the browser's events, on UI.
class Client : public CefClient,
               public CefDisplayHandler,
               public CefLoadHandler {
 public:
  // Both figures stay at -1 until measured, which main reads as a failed run.
  double round_trip_ms = -1;
  double rows_per_second = -1;

  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }

  // Plays the launcher's browser side for one message. Other messages, such as a listener's
  // registration, are reported as not handled.
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                CefProcessId,
                                CefRefPtr<CefProcessMessage> message) override {
    if (message->GetName() != "get_system_info")
      return false;
    CefRefPtr<CefProcessMessage> reply =
        CefProcessMessage::Create("system_info_callback");
    // Slot 0 of the request goes back unchanged in slot 0 of the reply, and the answer itself
    // follows in slot 1.
    reply->GetArgumentList()->SetInt(0, message->GetArgumentList()->GetInt(0));
    CefRefPtr<CefDictionaryValue> info = CefDictionaryValue::Create();
    info->SetString("os", "linux");
    reply->GetArgumentList()->SetDictionary(1, info);
    browser->SendProcessMessage(PID_RENDERER, reply);
    return true;
  }

  // The page's functions exist by the end of the load, so the warm-up can be started from here.
  // The flag lets it start once, however many loads end.
  void OnLoadEnd(CefRefPtr<CefBrowser>,
                 CefRefPtr<CefFrame> frame,
                 int) override {
    if (started_)
      return;
    started_ = true;
    frame->ExecuteJavaScript(
        "roundTrips(" + std::to_string(bench_bridge::kWarmUpRoundTrips) +
            ", 'warm')",
        CefString(), 0);
  }

  void OnTitleChange(CefRefPtr<CefBrowser> browser,
                     const CefString& title_value) override {
    const std::string title = title_value.ToString();
    CefRefPtr<CefFrame> frame = browser->GetMainFrame();
    if (title.compare(0, 5, "warm:") == 0) {
      frame->ExecuteJavaScript(
          "roundTrips(" + std::to_string(bench_bridge::kRoundTrips) + ", 'rt')",
          CefString(), 0);
    } else if (title.compare(0, 3, "rt:") == 0) {
      round_trip_ms = std::stod(title.substr(3));
      frame->ExecuteJavaScript(
          "countRows(" + std::to_string(bench_bridge::kLogRows) + ")",
          CefString(), 0);
    } else if (title == "listening") {
      // The listener's registration reaches the browser first, as the
      // rows' request would in the launcher.
      start_ = std::chrono::steady_clock::now();
      for (int i = 0; i < bench_bridge::kLogRows; ++i) {
        CefRefPtr<CefProcessMessage> rows =
            CefProcessMessage::Create("game_instance_log");
        CefRefPtr<CefListValue> list = rows->GetArgumentList();
        list->SetInt(0, 0);
        CefRefPtr<CefListValue> row = CefListValue::Create();
        const char* columns[] = {
            "1767225600000",      "game", "info", "Main thread",
            "A line of the game", "x"};
        for (int c = 0; c < 6; ++c)
          row->SetString(c, columns[c]);
        list->SetList(1, row);
        // As the host sends them: one message in kMessagesPerAnswer asks
        // the renderer for an answer once its rows were taken, and so does
        // the last.
        if ((i + 1) % kMessagesPerAnswer == 0 ||
            i + 1 == bench_bridge::kLogRows)
          list->SetBool(2, true);
        browser->SendProcessMessage(PID_RENDERER, rows);
      }
    } else if (title == "rows") {
      const double seconds = std::chrono::duration<double>(
                                 std::chrono::steady_clock::now() - start_)
                                 .count();
      rows_per_second = bench_bridge::kLogRows / seconds;
      browser->GetHost()->CloseBrowser(true);
      CefQuitMessageLoop();
    }
  }

 private:
  bool started_ = false;
  std::chrono::steady_clock::time_point start_;
  IMPLEMENT_REFCOUNTING(Client);
};

// Carries the client from main to the browser, which can be created only once CEF reports its
// context ready.
class App : public CefApp, public CefBrowserProcessHandler {
 public:
  explicit App(CefRefPtr<Client> client) : client_(client) {}
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override {
    return this;
  }
  void OnRegisterCustomSchemes(
      CefRefPtr<CefSchemeRegistrar> registrar) override {
    // The first flag makes this a standard scheme, so its URLs are parsed into host and path. The
    // factory's registration for the host "launcher" depends on that.
    registrar->AddCustomScheme("orvanti", true, false, false);
  }
  void OnContextInitialized() override {
    // The factory is registered before the browser exists, so that its very first load is already
    // served.
    CefRegisterSchemeHandlerFactory("orvanti", "launcher", new PageFactory());
    CefWindowInfo info;
    info.width = 400;
    info.height = 300;
    CefBrowserHost::CreateBrowserSync(info, client_, kUrl, CefBrowserSettings(),
                                      nullptr);
  }

 private:
  CefRefPtr<Client> client_;
  IMPLEMENT_REFCOUNTING(App);
};

}  // namespace

int main(int argc, char* argv[]) {
  // This reference keeps the client alive past CefShutdown, so the figures can still be read from
  // it below.
  CefRefPtr<Client> client = new Client();
  CefSettings settings;
  // Keeps switches on the benchmark's command line from changing how the browser is configured.
  settings.command_line_args_disabled = true;
  settings.log_severity = LOGSEVERITY_WARNING;
  if (!CefInitialize(CefMainArgs(argc, argv), settings, new App(client),
                     nullptr)) {
    std::fprintf(stderr, "bench_bridge: no browser context\n");
    return 1;
  }
  CefRunMessageLoop();
  CefShutdown();
  if (client->round_trip_ms < 0 || client->rows_per_second < 0)
    return 1;
  std::printf("round_trip_seconds %.9f\nlog_rows_per_second %.1f\n",
              client->round_trip_ms / 1000.0, client->rows_per_second);
  return 0;
}
