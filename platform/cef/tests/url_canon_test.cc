#include "src/common/url_canon.h"

#include <gtest/gtest.h>

#include "include/test/cef_test_scheme.h"
#include "src/common/scheme_registry.h"

namespace cef_internal {
namespace {

class UrlCanonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cef_test::ResetCustomSchemes();
    CreateSchemeRegistrar()->AddCustomScheme("orvanti", true, false, false);
    CreateSchemeRegistrar()->AddCustomScheme("plain", false, false, false);
  }
  void TearDown() override { cef_test::ResetCustomSchemes(); }
};

TEST_F(UrlCanonTest, CanonicalFormsOfStandardUrls) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      // Scheme and host lower-cased; the path keeps its case.
      {"orvanti://LAUNCHER/X", "orvanti://launcher/X"},
      {"ORVANTI://Launcher/Launcher.HTML", "orvanti://launcher/Launcher.HTML"},
      // An empty path becomes "/".
      {"orvanti://launcher", "orvanti://launcher/"},
      {"orvanti://launcher?a=1", "orvanti://launcher/?a=1"},
      {"orvanti://launcher#top", "orvanti://launcher/#top"},
      // Dot segments are resolved and never climb above the root.
      {"orvanti://launcher/a/./b", "orvanti://launcher/a/b"},
      {"orvanti://launcher/a/../b", "orvanti://launcher/b"},
      {"orvanti://launcher/a/b/..", "orvanti://launcher/a/"},
      {"orvanti://launcher/a/.", "orvanti://launcher/a/"},
      {"orvanti://launcher/../../etc/passwd", "orvanti://launcher/etc/passwd"},
      {"orvanti://launcher/..", "orvanti://launcher/"},
      {"orvanti://launcher/a/%2e%2E/b", "orvanti://launcher/b"},
      {"orvanti://launcher/a/.%2e/b", "orvanti://launcher/b"},
      // "..." and names that merely start with dots are ordinary segments.
      {"orvanti://launcher/.../..x/.y", "orvanti://launcher/.../..x/.y"},
      // Backslashes count as slashes before the query.
      {"orvanti://launcher\\css\\main.css", "orvanti://launcher/css/main.css"},
      {"orvanti://launcher/a?b\\c", "orvanti://launcher/a?b\\c"},
      // Spaces and such are percent-encoded; existing escapes stay as
      // written and nothing is unescaped.
      {"orvanti://launcher/a b.html", "orvanti://launcher/a%20b.html"},
      {"orvanti://launcher/a%20b%41", "orvanti://launcher/a%20b%41"},
      {"orvanti://launcher/<\">{}`", "orvanti://launcher/%3C%22%3E%7B%7D%60"},
      {"orvanti://launcher/100%", "orvanti://launcher/100%"},
      {"orvanti://launcher/\xC3\xA9", "orvanti://launcher/%C3%A9"},
      {"orvanti://launcher/?q=a b<", "orvanti://launcher/?q=a%20b%3C"},
      {"orvanti://launcher/#a b", "orvanti://launcher/#a%20b"},
      // Query and fragment are kept; "?" and "#" inside the fragment too.
      {"orvanti://launcher/log.html#/log?token=3",
       "orvanti://launcher/log.html#/log?token=3"},
      {"orvanti://versions/installed/?refresh=1",
       "orvanti://versions/installed/?refresh=1"},
      // Surrounding blanks are trimmed; tabs and line breaks dropped.
      {"  orvanti://launcher/a\t\nb  ", "orvanti://launcher/ab"},
      // Slashes after the scheme are optional, as for http.
      {"orvanti:launcher/x", "orvanti://launcher/x"},
      {"orvanti:///launcher/x", "orvanti://launcher/x"},
      // Host escapes are decoded and lower-cased.
      {"orvanti://LAUNCH%45R/", "orvanti://launcher/"},
      // Ports: digits only, default ports of built-in schemes dropped.
      {"http://Example.COM:80/", "http://example.com/"},
      {"https://example.com:443", "https://example.com/"},
      {"http://example.com:8080/x", "http://example.com:8080/x"},
      {"orvanti://launcher:80/", "orvanti://launcher:80/"},
      {"http://example.com:0080/", "http://example.com/"},
      {"http://user:pa ss@example.com/", "http://user:pa%20ss@example.com/"},
      {"http://[::1]:8080/", "http://[::1]:8080/"},
      {"file:///tmp/a b", "file:///tmp/a%20b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    std::string out;
    EXPECT_TRUE(CanonicalizeUrl(c.in, &out));
    EXPECT_EQ(c.out, out);
    // Canonical URLs are fixed points.
    EXPECT_EQ(c.out, CanonicalUrl(c.out));
  }
}

TEST_F(UrlCanonTest, InvalidStandardUrls) {
  const char* cases[] = {
      "orvanti://",
      "orvanti:",
      "orvanti:///",
      "orvanti://a b/",
      "orvanti://a<b/",
      "http://example.com:65536/",
      "http://example.com:8x/",
      "http://[::1/",
      "http://exa%2Fmple.com/",
      "orvanti://\xC3\xA9/",
  };
  for (const char* url : cases) {
    SCOPED_TRACE(url);
    std::string out = "x";
    EXPECT_FALSE(CanonicalizeUrl(url, &out));
    EXPECT_EQ("", out);
    EXPECT_EQ("null", GetUrlOrigin(url));
  }
}

TEST_F(UrlCanonTest, OtherSchemesAreLeftAlone) {
  const char* cases[] = {
      "plain://Host/A/../b c", "data:text/html,<b>Hi</b>", "about:blank",
      "javascript:alert(1)",   "no scheme at all",         "",
  };
  for (const char* url : cases) {
    SCOPED_TRACE(url);
    std::string out;
    EXPECT_TRUE(CanonicalizeUrl(url, &out));
    EXPECT_EQ(url, out);
  }
}

TEST_F(UrlCanonTest, OriginsHostsAndStripping) {
  struct Case {
    const char* url;
    const char* origin;
    const char* host;
  } cases[] = {
      {"orvanti://launcher/launcher.html", "orvanti://launcher", "launcher"},
      {"ORVANTI://Launcher", "orvanti://launcher", "launcher"},
      {"http://user@Example.com:8080/x?y", "http://example.com:8080",
       "example.com"},
      {"https://example.com:443/", "https://example.com", "example.com"},
      {"http://[::1]:81/", "http://[::1]:81", "[::1]"},
      {"plain://host/x", "null", ""},
      {"about:blank", "null", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(c.origin, GetUrlOrigin(c.url));
    EXPECT_EQ(c.host, GetUrlHost(c.url));
  }

  EXPECT_EQ("orvanti://launcher/log.html",
            StripUrlQueryAndFragment("orvanti://launcher/log.html#/log?t=3"));
  EXPECT_EQ("orvanti://versions/installed/",
            StripUrlQueryAndFragment("orvanti://versions/installed/?r=1#x"));
  EXPECT_EQ("orvanti://launcher/a?b",
            StripUrlFragment("orvanti://launcher/a?b#c?d"));
  EXPECT_EQ("orvanti", GetUrlScheme(" ORVANTI://x"));
  EXPECT_EQ("", GetUrlScheme("1http://x"));
}

}  // namespace
}  // namespace cef_internal
