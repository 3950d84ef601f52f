// The 22 functions of ZOZevazuze from a launcher page: which argument lists
// each accepts, what it returns or throws, the request it sends (and that a
// refused call sends nothing and moves no counter), and the first values of
// the counters in a fresh renderer process.

#include "bridge_client.h"
#include "include/cef_parser.h"

namespace bridge_test {
namespace {

class FunctionsTest : public BridgeTest {
 protected:
  // Opening a page for each test matters to the expected numbers: the tables below count their
  // tokens from the first request on this page.
  void SetUp() override {
    BridgeTest::SetUp();
    Open(std::string(kLauncherPages) + "bridge.html");
  }

  // Runs `call` in the page (a function named f is at hand) and returns
  // what it gave ("threw: <message>" when it threw) followed by " -> " and
  // the requests it sent, as "name args" joined with "; ". A stopSearch()
  // after the call marks the end of what it sent: messages of one page
  // arrive in order.
  std::string Call(const std::string& call) {
    return Evaluate("ZOZevazuze." + call);
  }
  // The same for any expression.
  std::string Evaluate(const std::string& expression) {
    const size_t before = client_->messages().size();
    std::string result = Run(
        "(function() { var f = function() {};"
        " try { return " +
        expression + "; } catch (e) { return 'threw: ' + e.message; } })()");
    // A string reads without its JSON quotes.
    CefRefPtr<CefValue> parsed = CefParseJSON(result, JSON_PARSER_RFC);
    if (parsed && parsed->GetType() == VTYPE_STRING)
      result = parsed->GetString().ToString();
    Run("ZOZevazuze.stopSearch()");
    EXPECT_TRUE(cef_test::WaitUntil(
        [&]() {
          return client_->messages().size() > before &&
                 client_->messages().back().name == "stop_search";
        },
        kTimeoutMs));
    std::string sent;
    const auto& messages = client_->messages();
    for (size_t i = before; i + 1 < messages.size(); ++i) {
      // A dialog's id is drawn at random: it is left out.
      sent += (sent.empty() ? "" : "; ") + messages[i].name + " " +
              (messages[i].name == "open_file_dialog"
                   ? WithoutDialogId(messages[i].arguments)
                   : messages[i].arguments);
    }
    return result + " -> " + sent;
  }
};

struct Case {
  // JavaScript source that Call places directly behind "ZOZevazuze.", so it starts with the
  // function's name and may use `f`.
  const char* call;
  const char* expected;  // "<result> -> <requests>"
};

// In order: each counter's values follow from the calls before it in the
// same page (and process).
const Case kCases[] = {
    {"writePreferences('{\"a\":1}')",
     "undefined -> write_preferences [\"{\\\"a\\\":1}\"]"},
    {"writePreferences()", "undefined -> "},
    {"writePreferences(1)", "undefined -> "},
    // The page's function passes only its own parameters on.
    {"writePreferences('a', 'b')", "undefined -> write_preferences [\"a\"]"},
    {"readPreferences(f)", "undefined -> read_preferences [0]"},
    {"readPreferences()", "undefined -> "},
    {"readPreferences('x')", "undefined -> "},
    {"readPreferences(null)", "undefined -> "},
    {"readPreferences(f)", "undefined -> read_preferences [1]"},
    {"startGame(3)", "undefined -> start_game_instance [3]"},
    {"startGame('5')", "undefined -> "},
    {"startGame(1.5)", "undefined -> "},
    {"startGame(3000000000)", "undefined -> start_game_instance [-1294967296]"},
    {"createGameInstance({})",
     "undefined -> add_game_instance "
     "[0,null,null,null,null,null,0,false,false]"},
    {"createGameInstance({type: 'server', progressInterval: 5,"
     " reopenAfterClose: true, configuration: {javaDir: 'j'},"
     " gameCommandLine: ['-x']})",
     "undefined -> add_game_instance "
     "[1,{\"javaDir\":\"j\"},null,null,null,[\"-x\"],5,true,true]"},
    {"createGameInstance({type: 'Server'})",
     "undefined -> add_game_instance "
     "[2,null,null,null,null,null,0,false,false]"},
    {"createGameInstance('x')", "undefined -> "},
    {"createGameInstance()", "undefined -> "},
    {"setLogListener(3, f)",
     "undefined -> register_game_instance_log_listener [3]"},
    {"setLogListener('3', f)", "undefined -> "},
    {"setLogListener(3, null)", "undefined -> "},
    {"setLogListener(3)", "undefined -> "},
    {"removeLogListener(3)", "undefined -> "},
    {"getSystemInfo(f)", "undefined -> get_system_info [0]"},
    {"getSystemInfo()", "undefined -> "},
    {"getSystemInfo(f)", "undefined -> get_system_info [1]"},
    {"setClipboard(42)", "undefined -> "},
    {"openDirectory('/tmp')", "undefined -> open_directory [\"/tmp\"]"},
    {"openDirectory()", "undefined -> "},
    {"openFile('/tmp/a.txt')", "undefined -> open_text_file [\"/tmp/a.txt\"]"},
    {"openFile(f)", "undefined -> "},
    {"getFileInfo('/x', f)", "undefined -> get_file_info [0,\"/x\"]"},
    {"getFileInfo(f)", "undefined -> "},
    {"getFileInfo('/x', '/y')", "undefined -> "},
    {"openLogWindow(2)", "undefined -> open_log_window [2]"},
    {"openLogWindow(2.5)", "undefined -> "},
    {"getCrashedInstances(f)", "undefined -> pop_pending_crash_list [1]"},
    {"getCrashedInstances(1)", "undefined -> "},
    {"getCrashedInstances(f)", "undefined -> pop_pending_crash_list [2]"},
    {"searchPage('a', true, false, true)",
     "undefined -> search_page [\"a\",true,false,true]"},
    {"searchPage('', true, true, true)",
     "threw: Search string cannot be empty. -> "},
    {"searchPage('a', 1, 2, 3)", "undefined -> "},
    {"searchPage('a', true, true)", "undefined -> "},
    {"stopSearch(true)", "undefined -> stop_search []"},
    {"logEvent('e', {}, null, null)",
     "undefined -> log_analytics_event [0,\"e\",{}]"},
    {"logEvent('e', {}, undefined, undefined)", "undefined -> "},
    {"logEvent('e', {})", "undefined -> "},
    {"logEvent('e', 'x', null, null)", "undefined -> "},
    {"logEvent('e', {k: [1, 'v']}, f, null)",
     "undefined -> log_analytics_event [1,\"e\",{\"k\":[1,\"v\"]}]"},
    {"startHeartbeat()", "undefined -> start_heartbeat []"},
    {"startHeartbeat(1)", "undefined -> start_heartbeat []"},
    {"markInteractedWith()", "undefined -> mark_interacted_with []"},
    {"disableAnalytics()", "undefined -> disable_analytics []"},
    {"sha1('')", "da39a3ee5e6b4b0d3255bfef95601890afd80709 -> "},
    {"sha1('abc')", "a9993e364706816aba3e25717850c26c9cd0d89d -> "},
    {"sha1('\\u00e9')", "bf15be717ac1b080b4f1c456692825891ff5073d -> "},
    {"sha1('a', 'b')", "86f7e437faa5a7fce15d1ddcb9eaeaea377667b8 -> "},
    {"sha1(1)", "undefined -> "},
    {"extractFile('a.txt', '/tmp/x', f)",
     "undefined -> extract_file [0,\"a.txt\",\"/tmp/x\"]"},
    {"extractFile('a.txt', '/tmp/x')", "undefined -> "},
    {"extractFile('a.txt', 1, f)", "undefined -> "},
};

// The rows share one page, so a new row that is accepted shifts the numbers expected from later
// rows of its kind. readPreferences(f) gets 0, the three refused calls after it take no number,
// and the next accepted one gets 1. The crash list counts from 1, the other kinds from 0.
// startGame(3000000000) shows the instance number wrapping to 32 bits: 3000000000 - 4294967296 =
// -1294967296.
TEST_F(FunctionsTest, EachFunctionAcceptsItsArgumentsAndRefusesOthers) {
  for (const Case& c : kCases) {
    // All rows go through the same assertion, so the trace is what names the failing call.
    SCOPED_TRACE(c.call);
    EXPECT_EQ(c.expected, Call(c.call));
  }
}

// The page's functions pass on only their own parameters, so the count rule
// of the native functions is tried on them directly, through the binding
// the extension keeps on the global object: one argument more or fewer than
// declared is refused (undefined, nothing sent), the declared count is
// taken.
TEST_F(FunctionsTest, TheNativeFunctionsTakeExactlyTheirArgumentCount) {
  Run("var native = window[Object.getOwnPropertyNames(window).filter("
      "function(n) { return n.indexOf('__cef_native_') === 0; })[0]]; 0");
  // By the order of the natives' first declarations in the extension.
  const Case cases[] = {
      {"native(0, ['{}', 'x'])", "undefined -> "},
      {"native(0, ['{}'])", "undefined -> write_preferences [\"{}\"]"},
      {"native(1, [f, f])", "undefined -> "},
      {"native(2, [1, 2])", "undefined -> "},
      {"native(2, [])", "undefined -> "},
      {"native(3, [{}, {}])", "undefined -> "},
      {"native(4, [1])", "undefined -> "},
      {"native(4, [1, f, f])", "undefined -> "},
      {"native(6, [f, 1])", "undefined -> "},
      {"native(7, ['a', 'b'])", "undefined -> "},
      {"native(8, ['/a', '/b'])", "undefined -> "},
      {"native(9, ['/a', '/b'])", "undefined -> "},
      {"native(10, ['/x', f, 1])", "undefined -> "},
      {"native(11, [{onSuccess: f}, 1])", "undefined -> "},
      {"native(12, [1, 2])", "undefined -> "},
      {"native(13, [f, f])", "undefined -> "},
      {"native(14, ['a', true, true])", "undefined -> "},
      {"native(14, ['', true, true, true, true])", "undefined -> "},
      {"native(15, [1])", "undefined -> "},
      {"native(16, ['e', {}, null, null, null])", "undefined -> "},
      {"native(16, ['e', {}, null])", "undefined -> "},
      {"native(17, [1])", "undefined -> "},
      {"native(18, [1])", "undefined -> "},
      {"native(19, [1])", "undefined -> "},
      {"native(20, ['a', 'b'])", "undefined -> "},
      {"native(20, ['abc'])", "a9993e364706816aba3e25717850c26c9cd0d89d -> "},
      {"native(21, ['a', '/b', f, 1])", "undefined -> "},
      {"native(21, ['a', '/b'])", "undefined -> "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(c.expected, Evaluate(c.call));
  }
}

// Object.keys lists string keys in the order they were added, so the joined text checks the order
// as well as the names. The outer quotes are there because Run returns its result as JSON.
TEST_F(FunctionsTest, TheObjectHasTheTwentyTwoFunctionsInOrder) {
  EXPECT_EQ(
      "\"writePreferences,readPreferences,startGame,createGameInstance,"
      "setLogListener,removeLogListener,getSystemInfo,setClipboard,"
      "openDirectory,openFile,getFileInfo,openFileDialog,openLogWindow,"
      "getCrashedInstances,searchPage,stopSearch,logEvent,startHeartbeat,"
      "disableAnalytics,markInteractedWith,sha1,extractFile\"",
      Run("Object.keys(ZOZevazuze).join()"));
  // The declared parameters are kept; searchPage's native function is
  // declared without any and still receives four.
  EXPECT_EQ("4", Run("ZOZevazuze.searchPage.length"));
}

// The rows also fix the order of the checks: {mode: 2} lacks onSuccess too, yet the message is
// about the mode, so the mode is looked at first. A first argument that is not an object is
// ignored without an exception. In the request, the values are a number for the kind of dialog,
// the title, the path, the filters, the selected filter and whether the contents are wanted.
TEST_F(FunctionsTest, FileDialogConfigurations) {
  const Case cases[] = {
      {"openFileDialog({onSuccess: f})",
       "undefined -> open_file_dialog [0,\"\",\"\",[],0,false]"},
      {"openFileDialog({})",
       "threw: Invalid config provided to openFileDialog(); Missing or "
       "invalid onSuccess callback. -> "},
      {"openFileDialog({mode: 1, onSuccess: f})",
       "threw: Invalid config provided to openFileDialog(); Invalid mode. -> "},
      {"openFileDialog({mode: 'Open_file', onSuccess: f})",
       "threw: Invalid config provided to openFileDialog(); Invalid mode. -> "},
      {"openFileDialog({mode: '', onSuccess: f})",
       "threw: Invalid config provided to openFileDialog(); Invalid mode. -> "},
      {"openFileDialog({mode: 2})",
       "threw: Invalid config provided to openFileDialog(); Invalid mode. -> "},
      {"openFileDialog({onSuccess: f, onCancelled: null})",
       "threw: Invalid config provided to openFileDialog(); Invalid "
       "onCancelled callback. -> "},
      {"openFileDialog({onSuccess: f, title: 3})",
       "threw: Invalid config provided to openFileDialog(); Invalid title. "
       "-> "},
      {"openFileDialog({onSuccess: f, path: null})",
       "threw: Invalid config provided to openFileDialog(); Invalid path. -> "},
      {"openFileDialog({onSuccess: f, filters: '*.txt'})",
       "threw: Invalid config provided to openFileDialog(); Invalid filters. "
       "-> "},
      {"openFileDialog({onSuccess: f, filters: ['.txt', 3]})",
       "threw: Invalid config provided to openFileDialog(); Invalid "
       "filters[1]. -> "},
      {"openFileDialog({onSuccess: f, selectedFilter: 1.5})",
       "threw: Invalid config provided to openFileDialog(); Invalid "
       "selectedFilter. -> "},
      {"openFileDialog('open_file')", "undefined -> "},
      {"openFileDialog(null)", "undefined -> "},
  };
  // The first row leaves its dialog open for the whole loop. The later rows are unaffected, since
  // each of them is refused for its argument.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(c.expected, Call(c.call));
  }
  // The first call's dialog is pending: answering it lets the next open.
  Send("open_file_dialog_callback", "[0, false, []]");
  // An empty script, run for its round trip to the page after the reply was sent and before the
  // next dialog is asked for.
  Run("0");
  struct Mode {
    const char* mode;
    // The arguments alone; the loop puts the request's name in front. open_file and read_file both
    // send 0 as the kind and differ in the last value, which asks for the file's contents.
    const char* sent;
  };
  const Mode modes[] = {
      {"open_file", "[0,\"t\",\"/p\",[\".txt\",\"image/*\"],1,false]"},
      {"read_file", "[0,\"t\",\"/p\",[\".txt\",\"image/*\"],1,true]"},
      {"open_multiple_files",
       "[1,\"t\",\"/p\",[\".txt\",\"image/*\"],1,false]"},
      {"open_folder", "[2,\"t\",\"/p\",[\".txt\",\"image/*\"],1,false]"},
      {"save_file", "[3,\"t\",\"/p\",[\".txt\",\"image/*\"],1,false]"},
  };
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.mode);
    // Each dialog is answered (cancelled) before the next one opens.
    EXPECT_EQ(std::string("undefined -> open_file_dialog ") + m.sent,
              Call(std::string("openFileDialog({mode: '") + m.mode +
                   "', onSuccess: f, title: 't', path: '/p',"
                   " filters: ['.txt', 'image/*'], selectedFilter: 1})"));
    // An empty list of paths means that the user cancelled. The configuration has no onCancelled,
    // so nothing in the page is called, but the pending entry is cleared.
    Send("open_file_dialog_callback", "[1, false, []]");
    Run("0");
  }
}

// A valid second request is dropped without an exception, and its callback is not kept in place of
// the first one. The configuration is checked before the pending dialog is, which is why a bad
// mode still throws here.
TEST_F(FunctionsTest, ASecondDialogWhileOneIsPendingSendsNothing) {
  EXPECT_EQ("undefined -> open_file_dialog [0,\"\",\"\",[],0,false]",
            Call("openFileDialog({onSuccess: record('first')})"));
  // The page may still get its configuration refused.
  EXPECT_EQ(
      "threw: Invalid config provided to openFileDialog(); Invalid mode. -> ",
      Call("openFileDialog({mode: 'x', onSuccess: f})"));
  EXPECT_EQ("undefined -> ",
            Call("openFileDialog({onSuccess: record('second')})"));
  Send("open_file_dialog_callback", "[0, false, [\"/a\"]]");
  // recorded() returns JSON text and the script's result is encoded as JSON once more, hence the
  // doubled escapes. "second" must be absent: the reply belongs to the dialog that was really
  // opened. The last value, 0, is the filter index from the reply.
  WaitForScript(browser_, "recorded()", "\"[[\\\"first\\\",[\\\"/a\\\"],0]]\"");
  // Answered, the next dialog opens again.
  EXPECT_EQ("undefined -> open_file_dialog [0,\"\",\"\",[],0,false]",
            Call("openFileDialog({onSuccess: record('third')})"));
}

// The result is true at once and no request leaves the page, so the renderer does the work itself.
// An argument that is not a string gives undefined, as the table above has it.
TEST_F(FunctionsTest, TheClipboardIsSetFromTheRenderer) {
  EXPECT_EQ("true -> ", Call("setClipboard('from the page \\u00e9')"));
}

// Each kind of request has its own counter: the calls below all get the first number of their kind
// although they follow each other on one page. The crash list starts at 1, so its reply must carry
// 1 as well.
TEST_F(FunctionsTest, CountersStartFreshInANewRendererProcess) {
  // This page's process is new: its counters have not moved.
  EXPECT_EQ("undefined -> read_preferences [0]", Call("readPreferences(f)"));
  EXPECT_EQ("undefined -> get_file_info [0,\"p\"]",
            Call("getFileInfo('p', f)"));
  EXPECT_EQ("undefined -> get_system_info [0]", Call("getSystemInfo(f)"));
  EXPECT_EQ("undefined -> log_analytics_event [0,\"e\",{}]",
            Call("logEvent('e', {}, null, null)"));
  EXPECT_EQ("undefined -> extract_file [0,\"u\",\"p\"]",
            Call("extractFile('u', 'p', f)"));
  EXPECT_EQ("undefined -> pop_pending_crash_list [1]",
            Call("getCrashedInstances(f)"));
  EXPECT_EQ(
      "undefined -> add_game_instance "
      "[0,null,null,null,null,null,0,false,false]",
      Call("createGameInstance({})"));
  // A reload keeps the process and its counters.
  browser_->Reload();
  // The next call has to run in the reloaded page, not in the one that is going away. Its number
  // is 1 because the first readPreferences above used 0.
  ASSERT_TRUE(cef_test::WaitForLoadFinished(browser_, kTimeoutMs));
  EXPECT_EQ("undefined -> read_preferences [1]", Call("readPreferences(f)"));
}

}  // namespace
}  // namespace bridge_test
