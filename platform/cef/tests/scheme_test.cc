/*
 * Drives the tables behind custom schemes, scheme handler factories and the cross-origin
 * whitelist, and checks the MIME type lookup. The scheme tests write through the registrar and the
 * public Cef calls, then read the result back through cef_internal lookups such as
 * GetCustomSchemes and FindSchemeHandlerFactory. Those tables outlive a single test, so the
 * fixture clears them on both sides of each one. Where a test needs a custom scheme, it registers
 * that first, because the scheme's standard flag decides whether a factory's domain counts.
 */
#include <gtest/gtest.h>

#include "include/cef_origin_whitelist.h"
#include "include/cef_scheme.h"
#include "include/internal/cef_mime_types.h"
#include "include/test/cef_test_log.h"
#include "include/test/cef_test_scheme.h"
#include "src/browser/origin_whitelist.h"
#include "src/common/scheme_registry.h"

namespace cef_internal {
namespace {

// Instances are told apart by address alone. The tests look factories up but never ask one for a
// handler, so Create can return null.
class NamedFactory : public CefSchemeHandlerFactory {
 public:
  CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser>,
                                       CefRefPtr<CefFrame>,
                                       const CefString&,
                                       CefRefPtr<CefRequest>) override {
    return nullptr;
  }

 private:
  IMPLEMENT_REFCOUNTING(NamedFactory);
};

class SchemeTest : public ::testing::Test {
 protected:
  // The tests expect exact table sizes, such as two schemes or three whitelist entries, so
  // anything left over from earlier code in the same process would break them.
  void SetUp() override {
    cef_test::ResetCustomSchemes();
    CefClearSchemeHandlerFactories();
    CefClearCrossOriginWhitelist();
  }
  void TearDown() override { SetUp(); }
};

TEST_F(SchemeTest, RegistrarAcceptsEachNewValidSchemeOnce) {
  // Row order matters, since all rows feed one registry: the second row is refused only because
  // the first was accepted.
  struct Case {
    const char* name;
    bool is_standard;
    bool accepted;
  } cases[] = {
      {"orvanti", true, true},
      {"orvanti", true, false},   // registered already
      {"ORVANTI", false, false},  // names compare without case
      {"plain-x.1+y", false, true},
      {"http", true, false},  // built in
      {"data", false, false},
      {"", true, false},
      {"1abc", true, false},
      {"a b", true, false},
  };
  cef_test::ScopedLogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.accepted, CreateSchemeRegistrar()->AddCustomScheme(
                              c.name, c.is_standard, false, false));
  }
  // Malformed names are reported; refused duplicates and built-ins are not.
  EXPECT_EQ((std::vector<std::string>{"Invalid custom scheme name \"\"",
                                      "Invalid custom scheme name \"1abc\"",
                                      "Invalid custom scheme name \"a b\""}),
            log.messages());
  std::vector<CustomScheme> schemes = GetCustomSchemes();
  // An assert rather than an expect, so that a wrong size ends the test before the indexing below.
  ASSERT_EQ(2u, schemes.size());
  EXPECT_EQ("orvanti", schemes[0].name);
  // Still true after the refused "ORVANTI" row, which passed false: a refused duplicate does not
  // overwrite the flags of the first registration.
  EXPECT_TRUE(schemes[0].is_standard);
  EXPECT_EQ("plain-x.1+y", schemes[1].name);
  EXPECT_FALSE(schemes[1].is_standard);
  EXPECT_TRUE(IsStandardCustomScheme("Orvanti"));
  EXPECT_FALSE(IsStandardCustomScheme("plain-x.1+y"));
  EXPECT_TRUE(IsCustomScheme("plain-x.1+y"));
  // Built-in schemes are known to the registrar, which refused "http" above, but they do not count
  // as custom.
  EXPECT_FALSE(IsCustomScheme("http"));
}

TEST_F(SchemeTest, FlagsAreRecorded) {
  CreateSchemeRegistrar()->AddCustomScheme("loc", true, true, true);
  std::vector<CustomScheme> schemes = GetCustomSchemes();
  ASSERT_EQ(1u, schemes.size());
  EXPECT_TRUE(schemes[0].is_standard);
  EXPECT_TRUE(schemes[0].is_local);
  EXPECT_TRUE(schemes[0].is_display_isolated);
}

TEST_F(SchemeTest, FactoryLookupByDomain) {
  CreateSchemeRegistrar()->AddCustomScheme("orvanti", true, false, false);
  CreateSchemeRegistrar()->AddCustomScheme("plain", false, false, false);
  CefRefPtr<CefSchemeHandlerFactory> every_host = new NamedFactory();
  CefRefPtr<CefSchemeHandlerFactory> versions = new NamedFactory();
  CefRefPtr<CefSchemeHandlerFactory> plain = new NamedFactory();
  EXPECT_TRUE(CefRegisterSchemeHandlerFactory("orvanti", "", every_host));
  // Case is ignored both when registering and when looking up: this entry is found below as
  // "orvanti" with "versions" and as "Orvanti" with "VERSIONS".
  EXPECT_TRUE(CefRegisterSchemeHandlerFactory("ORVANTI", "Versions", versions));
  EXPECT_TRUE(CefRegisterSchemeHandlerFactory("plain", "ignored", plain));
  EXPECT_FALSE(CefRegisterSchemeHandlerFactory("", "", plain));

  // The expected factories are raw pointers, so the table adds no references and the HasOneRef
  // check further down stays exact.
  struct Case {
    const char* scheme;
    const char* host;
    CefSchemeHandlerFactory* expected;
  } cases[] = {
      {"orvanti", "launcher", every_host.get()},
      {"orvanti", "", every_host.get()},
      {"orvanti", "versions", versions.get()},
      {"Orvanti", "VERSIONS", versions.get()},
      // Not standard: the domain does not count.
      {"plain", "anything", plain.get()},
      {"http", "launcher", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scheme) + "://" + c.host);
    EXPECT_EQ(c.expected, FindSchemeHandlerFactory(c.scheme, c.host).get());
  }

  // An empty factory removes only its own registration.
  EXPECT_TRUE(CefRegisterSchemeHandlerFactory("orvanti", "versions", nullptr));
  // The lookup that gave versions a moment ago now falls back to every_host.
  EXPECT_EQ(every_host.get(),
            FindSchemeHandlerFactory("orvanti", "versions").get());
  // A second registration replaces the first.
  CefRefPtr<CefSchemeHandlerFactory> replacement = new NamedFactory();
  CefRegisterSchemeHandlerFactory("orvanti", "", replacement);
  EXPECT_EQ(replacement.get(),
            FindSchemeHandlerFactory("orvanti", "launcher").get());
  // Only the local pointer is left, so replacing a registration released the reference held for
  // the old factory. The check after the clear shows the same for replacement.
  EXPECT_TRUE(every_host->HasOneRef());

  EXPECT_TRUE(CefClearSchemeHandlerFactories());
  EXPECT_EQ(nullptr, FindSchemeHandlerFactory("orvanti", "launcher").get());
  EXPECT_TRUE(replacement->HasOneRef());
}

TEST_F(SchemeTest, CrossOriginEntriesAreRecorded) {
  CreateSchemeRegistrar()->AddCustomScheme("orvanti", true, false, false);
  int changes = 0;
  SetCrossOriginWhitelistObserver([&changes] { ++changes; });

  EXPECT_TRUE(CefAddCrossOriginWhitelistEntry("orvanti://launcher", "orvanti",
                                              "versions", true));
  // Stored in normal form, as entries[1] shows: the source loses its path and its capitals, and
  // the protocol and domain become lower case.
  EXPECT_TRUE(CefAddCrossOriginWhitelistEntry("ORVANTI://Launcher/x.html",
                                              "HTTPS", "Example.com", true));
  EXPECT_TRUE(CefAddCrossOriginWhitelistEntry("orvanti://launcher", "http",
                                              "example.org", false));
  // The same entry again changes nothing.
  EXPECT_TRUE(CefAddCrossOriginWhitelistEntry("orvanti://launcher/", "https",
                                              "example.com", true));
  // Invalid arguments are refused.
  EXPECT_FALSE(CefAddCrossOriginWhitelistEntry("not a url", "https",
                                               "example.com", true));
  EXPECT_FALSE(
      CefAddCrossOriginWhitelistEntry("orvanti://launcher", "", "x", true));
  // Six adds were made, but only the three new entries notify. The repeated one returns true
  // without a notification, and the two refused ones return false.
  EXPECT_EQ(3, changes);

  std::vector<CrossOriginWhitelistEntry> entries = GetCrossOriginWhitelist();
  ASSERT_EQ(3u, entries.size());
  EXPECT_EQ("orvanti://launcher", entries[1].source_origin);
  EXPECT_EQ("https", entries[1].target_protocol);
  EXPECT_EQ("example.com", entries[1].target_domain);
  EXPECT_TRUE(entries[1].allow_target_subdomains);

  // An entry that allows subdomains yields two patterns, the host and "*." plus the host; one that
  // does not yields a single pattern. In entry order that makes 2 + 2 + 1 = 5.
  std::vector<std::string> expected_patterns = {
      "orvanti://versions/*", "orvanti://*.versions/*", "https://example.com/*",
      "https://*.example.com/*", "http://example.org/*"};
  EXPECT_EQ(expected_patterns,
            GetCrossOriginAllowPatterns("orvanti://launcher/launcher.html"));
  // Entries work in one direction: versions is a target above, which gives it no access of its
  // own.
  EXPECT_TRUE(GetCrossOriginAllowPatterns("orvanti://versions/").empty());

  EXPECT_TRUE(CefRemoveCrossOriginWhitelistEntry("orvanti://launcher", "http",
                                                 "example.org", false));
  EXPECT_FALSE(CefRemoveCrossOriginWhitelistEntry("orvanti://launcher", "http",
                                                  "example.org", false));
  EXPECT_EQ(2u, GetCrossOriginWhitelist().size());
  EXPECT_TRUE(CefClearCrossOriginWhitelist());
  EXPECT_TRUE(GetCrossOriginWhitelist().empty());
  // Three adds, one successful removal and one clear. The clear notifies once although it drops
  // two entries, and the failed removal does not notify.
  EXPECT_EQ(5, changes);
  // The lambda refers to the local counter, and TearDown clears the whitelist again once this body
  // has returned.
  SetCrossOriginWhitelistObserver(nullptr);
}

// Needs no fixture, because it only performs lookups and registers nothing.
TEST(MimeTypeTest, KnownExtensions) {
  struct Case {
    const char* extension;
    const char* mime_type;
  } cases[] = {
      {"html", "text/html"},
      {"HTML", "text/html"},
      {"htm", "text/html"},
      {"css", "text/css"},
      {"js", "application/javascript"},
      {"json", "application/json"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"svg", "image/svg+xml"},
      {"ico", "image/x-icon"},
      {"woff2", "font/woff2"},
      {"txt", "text/plain"},
      {"zip", "application/zip"},
      {"", ""},
      {"unknownext", ""},
      {".html", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    EXPECT_EQ(c.mime_type, CefGetMimeType(c.extension).ToString());
  }
  std::vector<CefString> extensions;
  CefGetExtensionsForMimeType("IMAGE/JPEG", extensions);
  // Both jpg and jpeg map to this type, so at least two are expected and more are allowed. The
  // order matters to callers that take the first: it has to be jpg.
  ASSERT_GE(extensions.size(), 2u);
  EXPECT_EQ("jpg", extensions[0].ToString());
}

}  // namespace
}  // namespace cef_internal
