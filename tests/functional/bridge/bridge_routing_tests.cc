// Replies and game callbacks reach the right function in the right context:
// by token, by browser, by renderer instance id and by log listener, once
// for one-shot entries, never after the page that asked is gone, and safely
// when the called function throws, calls the bridge again or removes its
// own document.

#include "bridge_client.h"
#include "include/cef_parser.h"

namespace bridge_test {
namespace {

class RoutingTest : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    Open(std::string(kLauncherPages) + "bridge.html");
  }

  // What the page's recording callbacks saw, as JSON.
  std::string Recorded(CefRefPtr<CefBrowser> browser) {
    CefRefPtr<CefValue> text =
        CefParseJSON(Run(browser, "recorded()"), JSON_PARSER_RFC);
    return text ? text->GetString().ToString() : "<none>";
  }
  std::string Recorded() { return Recorded(browser_); }

  // Every message sent to the page before this call has been handled once
  // it returns: a last reply of its own is routed after them.
  void Flush(CefRefPtr<CefBrowser> browser) {
    // The request made here takes a number from the readPreferences counter. A test that names
    // such tokens itself has to count the flushes before them.
    const size_t before = client_->messages().size();
    Run(browser,
        "ZOZevazuze.readPreferences(function() {"
        " window.flushed = (window.flushed || 0) + 1; })");
    ASSERT_TRUE(cef_test::WaitUntil(
        [&]() { return client_->messages().size() > before; }, kTimeoutMs));
    // A copy, because the scripts below run while the list may still grow.
    const ReceivedMessage request = client_->messages().back();
    ASSERT_EQ("read_preferences", request.name);
    // Read before the reply goes out, so the wait below can ask for exactly one more. A page that
    // was just loaded has no count yet and starts from 0.
    const std::string flushed = Run(browser, "window.flushed || 0");
    // Cutting the brackets from the request's arguments leaves the token: "[7]" becomes "7" and
    // the reply "[7, "", ""]".
    Send(browser, "read_preferences_callback",
         "[" + request.arguments.substr(1, request.arguments.size() - 2) +
             ", \"\", \"\"]");
    WaitForScript(browser, "window.flushed",
                  std::to_string(std::stoi(flushed) + 1));
  }
  void Flush() { Flush(browser_); }

  // The token of the last request sent.
  std::string LastToken() {
    // The token is the first argument and ends at a comma or the closing bracket: "[1,"e",{}]"
    // gives "1" and "[12]" gives "12".
    const std::string& arguments = client_->messages().back().arguments;
    return arguments.substr(1, arguments.find_first_of(",]") - 1);
  }
};

// The callbacks run in the order of the replies, not of the requests. The first reply for token 0
// uses up its entry, so "again" has nobody to go to.
TEST_F(RoutingTest, RepliesFindTheirCallbackByTokenOnce) {
  Run("ZOZevazuze.readPreferences(record('first'));"
      "ZOZevazuze.readPreferences(record('second'))");
  ASSERT_TRUE(client_->WaitForMessages(2));
  // Out of order, then the first again.
  Send("read_preferences_callback", "[1, \"\", \"{b}\"]");
  Send("read_preferences_callback", "[0, \"no file\", \"\"]");
  Send("read_preferences_callback", "[0, \"again\", \"\"]");
  Flush();
  EXPECT_EQ("[[\"second\",\"\",\"{b}\"],[\"first\",\"no file\",\"\"]]",
            Recorded());
}

// The tokens follow each kind's own counter, so several replies carry 0 and the crash list carries
// 1. For an event, true selects the first callback and false the second, each without arguments.
// The third event was logged with null for both, and its reply must pass without any call.
TEST_F(RoutingTest, EachReplyKindCallsWithItsArguments) {
  Run("ZOZevazuze.getSystemInfo(record('system'));"
      "ZOZevazuze.getFileInfo('/p', record('file'));"
      "ZOZevazuze.getCrashedInstances(record('crashes'));"
      "ZOZevazuze.extractFile('a', 'b', record('extracted'));"
      "ZOZevazuze.extractFile('a', 'b', record('failed'));"
      "ZOZevazuze.logEvent('e', {}, record('ok'), record('not ok'));"
      "ZOZevazuze.logEvent('e', {}, record('ok'), record('not ok'));"
      "ZOZevazuze.logEvent('e', {}, null, null);");
  ASSERT_TRUE(client_->WaitForMessages(8));
  Send("system_info_callback", "[0, {\"os\": \"linux\", \"cores\": 4}]");
  Send("file_info_callback", "[0, {\"type\": \"file\"}]");
  Send("pending_crash_list", "[1, {\"3\": {\"versionId\": \"1.9.2\"}}]");
  Send("extract_file_callback", "[0, true]");
  // The third value is the error object that the callback receives; the successful reply above has
  // none, and its callback gets null.
  Send("extract_file_callback", "[1, false, {\"error\": \"cant_copy_file\"}]");
  Send("analytics_callback", "[0, true]");
  Send("analytics_callback", "[1, false]");
  Send("analytics_callback", "[2, true]");
  Flush();
  EXPECT_EQ(
      "[[\"system\",{\"cores\":4,\"os\":\"linux\"}],"
      "[\"file\",{\"type\":\"file\"}],"
      "[\"crashes\",{\"3\":{\"versionId\":\"1.9.2\"}}],"
      "[\"extracted\",null],"
      "[\"failed\",{\"error\":\"cant_copy_file\"}],"
      "[\"ok\"],[\"not ok\"]]",
      Recorded());
}

TEST_F(RoutingTest, DialogRepliesGoToTheBrowsersPendingDialog) {
  const char* open =
      "ZOZevazuze.openFileDialog({mode: 'read_file',"
      " onSuccess: record('success'), onCancelled: record('cancelled')})";
  Run(open);
  CefRefPtr<CefProcessMessage> contents =
      MakeMessage("open_file_dialog_callback", "[2, true, \"/f.bin\"]");
  const unsigned char bytes[] = {'h', 'i', 0, 255};
  contents->GetArgumentList()->SetBinary(
      3, CefBinaryValue::Create(bytes, sizeof(bytes)));
  AddDialogId(browser_, contents);
  browser_->SendProcessMessage(PID_RENDERER, contents);
  Flush();
  Run(open);
  // A zero-byte file comes without its binary value: the text is "".
  Send("open_file_dialog_callback", "[0, true, \"/empty\"]");
  Flush();
  Run(open);
  Send("open_file_dialog_callback", "[1, false, [\"/one\"]]");
  Flush();
  Run(open);
  Send("open_file_dialog_callback", "[0, false, []]");
  // No dialog is pending now: a reply finds nothing.
  Send("open_file_dialog_callback", "[0, false, [\"/late\"]]");
  Flush();
  Run("ZOZevazuze.openFileDialog({onSuccess: record('no cancel')})");
  Send("open_file_dialog_callback", "[0, false, []]");
  Flush();
  EXPECT_EQ(
      "[[\"success\",\"/f.bin\",\"aGkA/w==\",2],"
      "[\"success\",\"/empty\",\"\",0],"
      "[\"success\",[\"/one\"],1],"
      "[\"cancelled\"]]",
      Recorded());
  // The cancelled dialog without onCancelled was answered all the same.
  const size_t before = client_->messages().size();
  Run("ZOZevazuze.openFileDialog({onSuccess: record('next')})");
  ASSERT_TRUE(client_->WaitForMessages(before + 1));
  EXPECT_EQ("open_file_dialog", client_->messages().back().name);
}

// A page's pending dialog goes with the page: after a reload, the new page's
// first dialog request is sent (a leftover entry would hold it back).
TEST_F(RoutingTest, APendingDialogGoesWithItsPage) {
  Run("ZOZevazuze.openFileDialog({onSuccess: record('old page')})");
  ASSERT_TRUE(client_->WaitForMessages(1));
  ASSERT_EQ("open_file_dialog", client_->messages().back().name);
  browser_->Reload();
  ASSERT_TRUE(cef_test::WaitForLoadFinished(browser_, kTimeoutMs));
  WaitForScript(browser_, "typeof record", "\"function\"");
  Run("ZOZevazuze.openFileDialog({onSuccess: record('new page')});"
      "ZOZevazuze.stopSearch()");
  ASSERT_TRUE(client_->WaitForMessages(3));
  EXPECT_EQ("open_file_dialog,open_file_dialog,stop_search",
            client_->MessageNames());
}

TEST_F(RoutingTest, AReplyAfterNavigationIsDropped) {
  Run("ZOZevazuze.getSystemInfo(record('old page'))");
  ASSERT_TRUE(client_->WaitForMessages(1));
  client_->messages();
  browser_->GetMainFrame()->LoadURL(std::string(kLauncherPages) +
                                    "second.html");
  ASSERT_TRUE(cef_test::WaitForLoadFinished(browser_, kTimeoutMs));
  EXPECT_EQ("\"second\"", Run("document.title"));
  // Token 0 was given out by the page that has gone. Its entry must have gone with it, or the
  // callback would run in a dead context.
  Send("system_info_callback", "[0, {}]");
  Flush();
  EXPECT_EQ("[]", Recorded());
  // The counter went on: the new page's request is not token 0.
  Run("ZOZevazuze.getSystemInfo(record('new page'))");
  // The last message so far is Flush's read_preferences, so the wait goes by name and LastToken
  // then reads the right request.
  ASSERT_TRUE(cef_test::WaitUntil(
      [&]() { return client_->messages().back().name == "get_system_info"; },
      kTimeoutMs));
  EXPECT_EQ("1", LastToken());
}

// The answer of a dialog whose page has gone carries that page's dialog
// id, and the next page's pending dialog does not take it, however late it
// comes.
TEST_F(RoutingTest, TheAnswerOfAGonePagesDialogReachesNoOtherPage) {
  const char* open =
      "ZOZevazuze.openFileDialog({mode: 'read_file',"
      " onSuccess: record('success'), onCancelled: record('cancelled')})";
  Run(open);
  ASSERT_TRUE(client_->WaitForMessages(1));
  const std::string first = client_->messages().back().arguments;
  browser_->GetMainFrame()->LoadURL(std::string(kLauncherPages) +
                                    "bridge.html?next");
  ASSERT_TRUE(cef_test::WaitForLoadFinished(browser_, kTimeoutMs));
  WaitForScript(browser_, "location.search", "\"?next\"");
  Run(open);
  ASSERT_TRUE(cef_test::WaitUntil(
      [&]() { return client_->messages().back().name == "open_file_dialog"; },
      kTimeoutMs));
  const std::string second = client_->messages().back().arguments;
  ASSERT_NE(first, second) << "two dialogs, two ids";
  const std::string firstId =
      first.substr(first.rfind(',') + 1, first.size() - first.rfind(',') - 2);
  CefRefPtr<CefProcessMessage> secret =
      MakeMessage("open_file_dialog_callback",
                  "[0, true, \"/secret.txt\", null, " + firstId + "]");
  const unsigned char bytes[] = {'s', 'e', 'c'};
  secret->GetArgumentList()->SetBinary(
      3, CefBinaryValue::Create(bytes, sizeof(bytes)));
  browser_->SendProcessMessage(PID_RENDERER, secret);
  Send("open_file_dialog_callback",
       "[0, false, [\"" + firstId + "\"], " + firstId + "]");
  Flush();
  EXPECT_EQ("[]", Recorded());
  // Its own answer finds it.
  Send("open_file_dialog_callback", "[1, false, [\"/mine.txt\"]]");
  Flush();
  EXPECT_EQ("[[\"success\",[\"/mine.txt\"],1]]", Recorded());
}

// The first callback's exception must not keep the second from running, and the second adds a new
// entry while its own reply is still being handled.
TEST_F(RoutingTest, CallbacksThatThrowOrCallTheBridgeAgain) {
  Run("ZOZevazuze.readPreferences(function() { throw new Error('page'); });"
      "ZOZevazuze.readPreferences(function() {"
      "  record('reentered')();"
      "  ZOZevazuze.getSystemInfo(record('inner'));"
      "});");
  ASSERT_TRUE(client_->WaitForMessages(2));
  Send("read_preferences_callback", "[0, \"\", \"\"]");
  Send("read_preferences_callback", "[1, \"\", \"\"]");
  ASSERT_TRUE(cef_test::WaitUntil(
      [&]() { return client_->messages().back().name == "get_system_info"; },
      kTimeoutMs));
  // The token is taken from the request that the callback itself sent, so the test doesn't depend
  // on its number.
  Send("system_info_callback", "[" + LastToken() + ", {\"n\": 1}]");
  Flush();
  EXPECT_EQ("[[\"reentered\"],[\"inner\",{\"n\":1}]]", Recorded());
  // "page" is the message of the error thrown above.
  EXPECT_EQ(std::string::npos, RendererLog().find("page"))
      << "a page's exception reached the log";
}

TEST_F(RoutingTest, ACallbackThatRemovesItsOwnFrame) {
  CefRefPtr<CefBrowser> frames =
      Open(std::string(kLauncherPages) + "frames.html");
  // Calling through the child's window uses the child's bridge object, so the entries belong to
  // the child's context although the functions were made in the parent.
  const std::string child =
      "document.getElementById('child').contentWindow.ZOZevazuze";
  // The frame loads separately from its parent, so its object may not be there yet when Open
  // returns.
  WaitForScript(frames, "typeof " + child, "\"object\"");
  const size_t before = client_->messages().size();
  // The child's callbacks: one that removes the child's own frame, and
  // entries of the child that must go with it.
  Run(frames, child +
                  ".getSystemInfo(function() {"
                  "  document.getElementById('child').remove();"
                  "  calls.push(['removed']);"
                  "});" +
                  child + ".readPreferences(record('child preferences'));" +
                  child +
                  ".createGameInstance({onProgress: record('child game')});" +
                  child + ".setLogListener(7, record('child log'));");
  ASSERT_TRUE(client_->WaitForMessages(before + 4));
  // The request is attributed to the child's document and not to frames.html, where the script was
  // run.
  EXPECT_EQ(std::string(kLauncherPages) + "bridge.html",
            client_->messages()[before].source_url);
  Send(frames, "system_info_callback", "[0, {}]");
  WaitForScript(frames, "recorded()", "\"[[\\\"removed\\\"]]\"");
  // These three name entries that the child did register: preferences token 0, game instance 0 and
  // log listener 7. They are sent after "removed" was seen, so silence here means the entries went
  // away with the frame.
  Send(frames, "read_preferences_callback", "[0, \"\", \"\"]");
  Send(frames, "game_callback", "[0, \"progress\", [0, {}]]");
  Send(frames, "game_instance_log",
       "[7, [\"1\", \"game\", \"info\", \"main\", \"m\", \"l\"]]");
  Flush(frames);
  EXPECT_EQ("[[\"removed\"]]", Recorded(frames));
}

// The getters of a structured argument run before anything is stored or
// sent: one that removes its own frame leaves nothing behind (and the web
// process lives on), one that calls the same function again gets an
// instance of its own.
TEST_F(RoutingTest, GettersThatRemoveTheirFrameOrCallAgain) {
  CefRefPtr<CefBrowser> frames =
      Open(std::string(kLauncherPages) + "frames.html");
  const std::string child =
      "document.getElementById('child').contentWindow.ZOZevazuze";
  const char* const kGetters[] = {
      "createGameInstance({get onReadyToStart() {"
      " parent.document.getElementById('child').remove(); return null; }})",
      "createGameInstance({get configuration() {"
      " parent.document.getElementById('child').remove(); return {}; }})",
      "openFileDialog({onSuccess: function() {}, get title() {"
      " parent.document.getElementById('child').remove(); return 't'; }})",
      "logEvent('e', {get k() {"
      " parent.document.getElementById('child').remove(); return 1; }},"
      " null, null)",
  };
  for (const char* getter : kGetters) {
    SCOPED_TRACE(getter);
    Run(frames,
        "if (!document.getElementById('child')) {"
        "  var f = document.createElement('iframe'); f.id = 'child';"
        "  f.src = 'bridge.html'; document.body.appendChild(f); } 0");
    WaitForScript(frames,
                  "typeof " + child + " + ' ' + (" +
                      "document.getElementById('child').contentDocument" +
                      ".readyState)",
                  "\"object complete\"");
    const size_t before = client_->messages().size();
    Run(frames, "var z = " + child + "; z." + getter + "; 0");
    Flush(frames);
    // Only the flush's own request was sent; the instance and dialog maps
    // hold nothing of the gone frame.
    EXPECT_EQ(before + 1, client_->messages().size());
  }
  Send(frames, "game_callback", "[0, \"ready\", [0, \"0\", \"0\"]]");
  Flush(frames);

  // An inner call made by a getter: two instances, each with its own id
  // and its own callbacks.
  const size_t before = client_->messages().size();
  Run(frames,
      "ZOZevazuze.createGameInstance({"
      "  get onFailed() {"
      "    ZOZevazuze.createGameInstance({onReadyToStart: record('inner'),"
      "                                   configuration: {n: 'inner'}});"
      "    return null; },"
      "  onReadyToStart: record('outer'), configuration: {n: 'outer'}})");
  ASSERT_TRUE(client_->WaitForMessages(before + 2));
  const std::string inner = client_->messages()[before].arguments;
  const std::string outer = client_->messages()[before + 1].arguments;
  EXPECT_NE(std::string::npos, inner.find("\"inner\"")) << inner;
  EXPECT_NE(std::string::npos, outer.find("\"outer\"")) << outer;
  const std::string innerId = inner.substr(1, inner.find(',') - 1);
  const std::string outerId = outer.substr(1, outer.find(',') - 1);
  EXPECT_EQ(std::stoi(innerId) + 1, std::stoi(outerId));
  Send(frames, "game_callback",
       "[" + outerId + ", \"ready\", [1, \"\", \"\"]]");
  Send(frames, "game_callback",
       "[" + innerId + ", \"ready\", [2, \"\", \"\"]]");
  Flush(frames);
  EXPECT_EQ("[[\"outer\",1,\"\",\"\"],[\"inner\",2,\"\",\"\"]]",
            Recorded(frames));
}

// Both windows use the same numbers, so a reply can be told apart only by the browser it is sent
// to. Replies to one window must leave the other's dialog and token 0 untouched, and the first
// window's dialog must still be answerable afterwards.
TEST_F(RoutingTest, TwoWindowsKeepTheirOwnEntries) {
  CefRefPtr<CefBrowser> other =
      Open(std::string(kLauncherPages) + "second.html");
  ASSERT_NE(browser_->GetIdentifier(), other->GetIdentifier());
  const char* open =
      "ZOZevazuze.openFileDialog({onSuccess: record('dialog')});"
      "ZOZevazuze.getSystemInfo(record('info'))";
  Run(browser_, open);
  Run(other, open);
  ASSERT_TRUE(client_->WaitForMessages(4));
  // Each window's renderer numbers its own requests from 0.
  for (const ReceivedMessage& message : client_->messages()) {
    if (message.name == "get_system_info") {
      EXPECT_EQ("[0]", message.arguments);
    }
  }
  Send(other, "open_file_dialog_callback", "[0, false, [\"/other\"]]");
  Send(other, "system_info_callback", "[0, {\"w\": \"other\"}]");
  Flush(other);
  Flush(browser_);
  EXPECT_EQ("[]", Recorded(browser_));
  EXPECT_EQ("[[\"dialog\",[\"/other\"],0],[\"info\",{\"w\":\"other\"}]]",
            Recorded(other));
  Send(browser_, "open_file_dialog_callback", "[0, false, [\"/first\"]]");
  Flush(browser_);
  EXPECT_EQ("[[\"dialog\",[\"/first\"],0]]", Recorded(browser_));
}

TEST_F(RoutingTest, LogRowsReachTheListenerInOrder) {
  Run("ZOZevazuze.setLogListener(5, record('row'))");
  const std::string row1 = "[\"1\", \"game\", \"info\", \"t\", \"one\", \"l\"]";
  const std::string row2 = "[\"2\", \"game\", \"warn\", \"t\", \"two\", \"l\"]";
  const std::string row3 =
      "[\"3\", \"launcher\", \"error\", \"t\", \"3\", \"l\"]";
  // A `true` after the rows asks for an answer; it is not a row.
  Send("game_instance_log", "[5, " + row1 + ", " + row2 + ", " + row3 + "]");
  Send("game_instance_log", "[5, true]");
  Send("game_instance_log", "[6, " + row1 + ", true]");
  Send("game_instance_log", "[5, " + row2 + ", true]");
  Flush();
  EXPECT_EQ(
      "[[\"row\",\"1\",\"game\",\"info\",\"t\",\"one\",\"l\"],"
      "[\"row\",\"2\",\"game\",\"warn\",\"t\",\"two\",\"l\"],"
      "[\"row\",\"3\",\"launcher\",\"error\",\"t\",\"3\",\"l\"],"
      "[\"row\",\"2\",\"game\",\"warn\",\"t\",\"two\",\"l\"]]",
      Recorded());
  // Each message that asked and found its listener was answered once the
  // rows were taken, an empty one included; the one that did not ask and
  // the one that found no listener were not.
  auto taken = [&]() {
    std::string answers;
    for (const ReceivedMessage& message : client_->messages()) {
      if (message.name == "game_instance_log_taken")
        answers += message.arguments;
    }
    return answers;
  };
  EXPECT_EQ("[5][5]", taken());
  // removeLogListener forgets it: later rows find nothing, and are not
  // answered.
  Run("calls = []; ZOZevazuze.removeLogListener(5)");
  Send("game_instance_log", "[5, " + row3 + ", true]");
  Flush();
  EXPECT_EQ("[]", Recorded());
  EXPECT_EQ("[5][5]", taken());
}

TEST_F(RoutingTest, GameCallbacksFollowTheirTypes) {
  // onFailed is no function and counts as not given: the call is still accepted, and a later
  // "failed" is dropped quietly.
  Run("ZOZevazuze.createGameInstance({onReadyToStart: record('ready'),"
      " onProgress: record('progress'), onPlaying: record('playing'),"
      " onFailed: 'not a function', onCrashed: record('crashed')})");
  ASSERT_TRUE(client_->WaitForMessages(1));
  // The list in third place is spread over the callback's parameters, so "ready" is called with 3,
  // "10" and "20", and "playing" with its empty list gets no arguments.
  Send("game_callback", "[0, \"ready\", [3, \"10\", \"20\"]]");
  Send("game_callback",
       "[0, \"progress\", [3, {\"percent\": 0.5, \"status\": "
       "\"downloading\"}]]");
  Send("game_callback", "[0, \"progress\", [3, {\"percent\": 1.0}]]");
  Send("game_callback", "[0, \"failed\", [[{\"error\": \"x\"}]]]");
  Send("game_callback", "[0, \"finished\", [3]]");  // not given: nothing
  Send("game_callback", "[0, \"Ready\", [3]]");     // unknown type
  Send("game_callback", "[0, \"playing\", []]");
  Send("game_callback", "[1, \"ready\", [4]]");  // no such instance
  Send("game_callback",
       "[0, \"crashed\", [3, \"1.9.2\", \"/crash.txt\", \"report\"]]");
  Flush();
  EXPECT_EQ(
      "[[\"ready\",3,\"10\",\"20\"],"
      "[\"progress\",3,{\"percent\":0.5,\"status\":\"downloading\"}],"
      "[\"progress\",3,{\"percent\":1}],"
      "[\"playing\"],"
      "[\"crashed\",3,\"1.9.2\",\"/crash.txt\",\"report\"]]",
      Recorded());
  // Types are compared with their case, so "Ready" is unknown and leaves a line in the log.
  EXPECT_NE(std::string::npos,
            RendererLog().find("Unknown callback type: Ready"));
  // A progress report is the page's to read, not to change.
  Run("calls = []; ZOZevazuze.createGameInstance({onProgress: function(t, p) {"
      " p.percent = 7; calls.push(p.percent); }})");
  ASSERT_TRUE(client_->WaitForMessages(2));
  // This goes to instance 1, the second one created on the page. The assignment to percent has no
  // effect and, outside strict mode, throws nothing, so the value pushed is the 0.25 that was
  // sent.
  Send("game_callback", "[1, \"progress\", [0, {\"percent\": 0.25}]]");
  Flush();
  EXPECT_EQ("[0.25]", Recorded());
}

}  // namespace
}  // namespace bridge_test
