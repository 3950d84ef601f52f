// The text comparisons the bridge's origin check and reply routing rest on:
// they must agree with comparing the UTF-8 forms.

#include "shared/ui/ClientV8ExtensionHandlerUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Derives the expected answers from the UTF-8 text, so the table's own flags are tested along with
// the two functions.
TEST(ClientV8ExtensionHandlerUtilTest, AsciiComparisonsAgreeWithUtf8) {
  const char kOrigin[] = "orvanti://launcher/";
  struct Case {
    const char* what;
    CefString text;
    bool starts;
  };
  // The NUL case gives its length, 20 units, because the text would otherwise end at the NUL.
  const Case cases[] = {
      {"the origin itself", CefString(kOrigin), true},
      {"a page of it", CefString("orvanti://launcher/launcher.html"), true},
      {"cut short", CefString("orvanti://launcher"), false},
      {"empty", CefString(), false},
      {"another case", CefString("ORVANTI://launcher/"), false},
      {"another host", CefString("orvanti://launcherx/"), false},
      {"a look-alike past ASCII", CefString(u"orvanti://launcher\u2215x"),
       false},
      {"a NUL inside", CefString(std::u16string(u"orvanti:\0//launcher/", 20)),
       false},
      {"a lone surrogate", CefString(u"\xd800orvanti://launcher/"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string utf8 = c.text.ToString();
    // Compares the first 19 bytes, the origin without its closing NUL.
    EXPECT_EQ(utf8.compare(0, sizeof(kOrigin) - 1, kOrigin) == 0, c.starts);
    EXPECT_EQ(c.starts, bridge::StartsWithAscii(c.text, kOrigin));
    EXPECT_EQ(utf8 == kOrigin, bridge::EqualsAscii(c.text, kOrigin));
  }
  EXPECT_TRUE(bridge::EqualsAscii(CefString(), ""));
  // One letter longer than the name: a prefix test alone would accept it, so this covers the
  // length test in EqualsAscii.
  EXPECT_FALSE(
      bridge::EqualsAscii(CefString("game_callbacks"), "game_callback"));
}

}  // namespace
