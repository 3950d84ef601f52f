// Value conversion through a real page, both ways: a page's value travels
// to the browser process in a request (as CEF values of the kinds the
// browser reads), comes back in a reply and reaches a callback.

#include <cstdio>
#include <string>

#include "bridge_client.h"
#include "include/cef_parser.h"
#include "test_support/web_process_memory.h"

namespace bridge_test {
namespace {

// How a value looks on the page: numbers with their kind and sign, anything
// else as JSON.
const char kDescribe[] =
    "function describe(v) {"
    "  if (typeof v === 'number') return 'number ' + (Object.is(v, -0) ?"
    "      '-0' : String(v));"
    "  return typeof v + ' ' + JSON.stringify(v);"
    "}";

class ConversionTest : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    // Every "add_game_instance" is answered by echoing its configuration in
    // a "system_info_callback" to the request waiting under `echo_token_`.
    client_->on_message = [this](CefRefPtr<CefBrowser> browser,
                                 CefRefPtr<CefProcessMessage> message) {
      if (message->GetName() == "get_system_info") {
        echo_token_ = message->GetArgumentList()->GetInt(0);
      } else if (message->GetName() == "add_game_instance") {
        received_ = message->GetArgumentList()->GetValue(1)->Copy();
        CefRefPtr<CefProcessMessage> reply =
            CefProcessMessage::Create("system_info_callback");
        reply->GetArgumentList()->SetInt(0, echo_token_);
        reply->GetArgumentList()->SetValue(1, received_->Copy());
        browser->SendProcessMessage(PID_RENDERER, reply);
      }
    };
    Open(std::string(kLauncherPages) + "bridge.html");
    Run(kDescribe);
  }

  // Sends `expression` as a configuration and returns how it arrived in the
  // browser process (JSON; doubles carry a ".0" or an exponent) and how it
  // came back to the page, joined by " | ".
  std::string RoundTrip(const std::string& expression) {
    Run("window.back = undefined;"
        "ZOZevazuze.getSystemInfo(function(v) { window.back = describe(v); });"
        "ZOZevazuze.createGameInstance({configuration: (" +
        expression + ")})");
    std::string back;
    cef_test::WaitUntil(
        [&]() {
          back = Run("window.back === undefined ? null : window.back");
          return back != "null";
        },
        kTimeoutMs);
    CefRefPtr<CefValue> text = CefParseJSON(back, JSON_PARSER_RFC);
    const std::string sent =
        received_ ? CefWriteJSON(received_, JSON_WRITER_DEFAULT).ToString()
                  : "<none>";
    return sent + " | " + (text ? text->GetString().ToString() : back);
  }

  int echo_token_ = -1;
  CefRefPtr<CefValue> received_;
};

TEST_F(ConversionTest, ValuesRoundTrip) {
  struct Case {
    const char* expression;
    const char* expected;
  };
  const Case cases[] = {
      {"3", "3 | number 3"},
      {"-1", "-1 | number -1"},
      {"2147483647", "2147483647 | number 2147483647"},
      {"-2147483648", "-2147483648 | number -2147483648"},
      // Integral numbers past the signed range keep their value.
      {"2147483648", "2147483648.0 | number 2147483648"},
      {"4294967295", "4294967295.0 | number 4294967295"},
      {"4294967296", "4294967296.0 | number 4294967296"},
      {"-0", "-0.0 | number -0"},
      {"1.5", "1.5 | number 1.5"},
      {"true", "true | boolean true"},
      {"'text \\u00e9'", "\"text \xc3\xa9\" | string \"text \xc3\xa9\""},
      {"null", "null | object null"},
      {"undefined", "null | object null"},
      {"new Date(0)", "null | object null"},
      {"[undefined, 1, 'a']", "[null,1,\"a\"] | object [null,1,\"a\"]"},
      {"{b: {c: [1, {d: 2.5}]}, a: []}",
       "{\"a\":[],\"b\":{\"c\":[1,{\"d\":2.5}]}} | "
       "object {\"a\":[],\"b\":{\"c\":[1,{\"d\":2.5}]}}"},
      // A function is an object: its enumerable properties.
      {"(function() { var f = function() {}; f.k = 1; return f; })()",
       "{\"k\":1} | object {\"k\":1}"},
      {"Object.create({inherited: 1})",
       "{\"inherited\":1} | object {\"inherited\":1}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(c.expected, RoundTrip(c.expression));
  }
}

TEST_F(ConversionTest, DictionariesAreReadOnlyAndListsAreNot) {
  RoundTrip("{key: 1, list: [1]}");
  Run("ZOZevazuze.getSystemInfo(function(v) {"
      "  v.key = 2; v.list[0] = 9; v.list.push(3);"
      "  var strict = (function() { 'use strict';"
      "    try { v.key = 3; return 'assigned'; }"
      "    catch (e) { return e.name; } })();"
      "  window.back = [v.key, v.list.join(), strict, delete v.key,"
      "                 Object.keys(v).join()].join(' ');"
      "});"
      "ZOZevazuze.createGameInstance({configuration: {key: 1, list: [1]}})");
  WaitForScript(browser_, "window.back", "\"1 9,3 TypeError true list\"");
}

TEST_F(ConversionTest, BinaryValuesArriveAsBase64) {
  Run("window.back = undefined;"
      "ZOZevazuze.getSystemInfo(function(v) { window.back = v; })");
  ASSERT_GE(echo_token_, 0);
  CefRefPtr<CefProcessMessage> reply =
      CefProcessMessage::Create("system_info_callback");
  reply->GetArgumentList()->SetInt(0, echo_token_);
  const char bytes[] = "\x00\x01\xfe\xffhello";
  reply->GetArgumentList()->SetBinary(
      1, CefBinaryValue::Create(bytes, sizeof(bytes) - 1));
  browser_->SendProcessMessage(PID_RENDERER, reply);
  WaitForScript(browser_, "window.back", "\"AAH+/2hlbGxv\"");
}

TEST_F(ConversionTest, NestingStopsAtSixtyFourLevels) {
  // 100 nested lists, none of them the same: 64 lists and a null.
  RoundTrip(
      "(function() { var a = []; for (var i = 0; i < 100; ++i) a = [a];"
      " return a; })()");
  ASSERT_TRUE(received_);
  int depth = 0;
  CefRefPtr<CefValue> level = received_;
  while (level->GetType() == VTYPE_LIST) {
    ++depth;
    level = level->GetList()->GetValue(0);
  }
  EXPECT_EQ(64, depth);
  EXPECT_EQ(VTYPE_NULL, level->GetType());
}

// A value that holds itself stops at its first repetition; one that only
// shares its parts converts them each time they occur.
TEST_F(ConversionTest, AValueThatHoldsItselfEndsInNull) {
  struct Case {
    const char* expression;
    const char* expected;
  };
  const Case cases[] = {
      {"(function() { var a = []; a.push(a); return a; })()",
       "[null] | object [null]"},
      {"(function() { var o = {n: 1}; o.a = o; o.b = o; return o; })()",
       "{\"a\":null,\"b\":null,\"n\":1} | object {\"a\":null,\"b\":null,"
       "\"n\":1}"},
      {"(function() { var o = {}; o.self = [o]; return o; })()",
       "{\"self\":[null]} | object {\"self\":[null]}"},
      {"(function() { var s = {v: 1}; return [s, {t: s}]; })()",
       "[{\"v\":1},{\"t\":{\"v\":1}}] | object [{\"v\":1},{\"t\":{\"v\":1}}]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(c.expected, RoundTrip(c.expression));
  }
}

// A value past the conversion's budget is refused whole: the call throws
// and sends nothing, and the web process stays small.
TEST_F(ConversionTest, AValuePastTheBudgetIsRefused) {
  const char kShared[] =
      "(function() { var x = {n: 1}; for (var i = 0; i < 64; ++i)"
      " x = {a: x, b: x}; return x; })()";
  const char kSparse[] = "({a: new Array(2147483647)})";
  const char kLong[] = "[new Array(100002).join('x').split('')]";
  const std::string calls[] = {
      std::string("ZOZevazuze.createGameInstance({configuration: ") + kShared +
          "})",
      std::string("ZOZevazuze.createGameInstance({version: ") + kSparse + "})",
      std::string("ZOZevazuze.createGameInstance({installs: ") + kLong + "})",
      std::string("ZOZevazuze.logEvent('e', ") + kShared + ", null, null)",
      std::string("ZOZevazuze.logEvent('e', ") + kSparse + ", null, null)",
  };
  const long start = tessaline_test::WebProcessPeakKiB();
  for (const std::string& call : calls) {
    SCOPED_TRACE(call);
    const size_t before = client_->messages().size();
    EXPECT_EQ("\"The value is too large to send to the launcher.\"",
              Run("(function() { try { " + call +
                  "; return 'sent'; } catch (e) { return e.message; } })()"));
    Run("ZOZevazuze.stopSearch()");
    ASSERT_TRUE(client_->WaitForMessages(before + 1));
    EXPECT_EQ("stop_search", client_->messages()[before].name);
  }
  // The counters did not move: the next instance is still number 0.
  RoundTrip("1");
  EXPECT_EQ("add_game_instance", client_->messages().back().name);
  EXPECT_EQ(0, std::stoi(client_->messages().back().arguments.substr(1)));
  const long peak = tessaline_test::WebProcessPeakKiB();
  std::printf(
      "web process peak: %ld KiB before the refused values, %ld KiB "
      "after them\n",
      start, peak);
  // Bounded (unbounded, the walk grew by gigabytes and never returned);
  // the sanitizers' trees take several times as much.
  EXPECT_LT(peak - start, 1024 * 1024);
}

// A lone surrogate becomes U+FFFD, and the rest of the text stays: in a
// string argument, in a converted value and in a key.
TEST_F(ConversionTest, ALoneSurrogateBecomesAReplacementCharacter) {
  const size_t before = client_->messages().size();
  Run("ZOZevazuze.writePreferences('{\"a\":\"x\\uD800y\",\"b\":1}')");
  ASSERT_TRUE(client_->WaitForMessages(before + 1));
  EXPECT_EQ("[\"{\\\"a\\\":\\\"x\xef\xbf\xbdy\\\",\\\"b\\\":1}\"]",
            client_->messages()[before].arguments);
  EXPECT_EQ(
      "[\"a\xef\xbf\xbd\xef\xbf\xbd b\",\"\xf0\x9f\x98\x80\"] | object "
      "[\"a\xef\xbf\xbd\xef\xbf\xbd b\",\"\xf0\x9f\x98\x80\"]",
      RoundTrip("['a\\uDC00\\uD800 b', '\\uD83D\\uDE00']"));
  // Two keys that differ past the surrogate stay two keys, and a key's
  // replaced form keeps its value, a nested one too.
  const std::string keys = RoundTrip("({'k\\uD800z': 1, 'k': 2})");
  EXPECT_EQ(0u, keys.find("{\"k\":2,\"k\xef\xbf\xbdz\":1}")) << keys;
  const std::string nested = RoundTrip("({'\\uDC00': {'b\\uD800': [1]}})");
  EXPECT_EQ(0u, nested.find("{\"\xef\xbf\xbd\":{\"b\xef\xbf\xbd\":[1]}}"))
      << nested;
}

}  // namespace
}  // namespace bridge_test
