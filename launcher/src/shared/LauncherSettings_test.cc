/*
 * Checks the settings getters against both of their sources, the build's defaults and the
 * environment. Each test sets or clears variables through a scoped guard, calls the getters while
 * the guard lives, and lets its destructor put the environment back. That works because the
 * getters read the environment anew at each call. Tables pair a variable with a getter's function
 * pointer, so one loop covers many getters.
 */
#include "shared/LauncherSettings.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

// Sets one variable for the lifetime of the object and restores it after.
class ScopedVariable {
 public:
  // A null `value` removes the variable, while "" leaves it set but empty; the getters must treat
  // both as absent. `name` is kept as a pointer, so it must outlive the object, as the string
  // literals used here do.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    // The old value has to be copied before setenv or unsetenv below, which may invalidate `old`.
    if (had_)
      old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedVariable() {
    // Testing `had_` rather than `old_.empty()` lets a variable that was set to "" come back as
    // set, not as missing.
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_;
  std::string old_;
};

// Without the variables the compiled-in defaults (cmake/Settings.cmake) come
// back, each in its getter's form.
TEST(LauncherSettingsTest, DefaultsComeFromTheBuild) {
  ScopedVariable versions("TESSALINE_VERSIONS_URL", nullptr);
  // Set to "" where its neighbours are unset, so that the empty-value fallback is covered as well.
  ScopedVariable libraries("TESSALINE_LIBRARIES_URL", "");
  ScopedVariable assets("TESSALINE_ASSETS_URL", nullptr);
  ScopedVariable analytics("TESSALINE_ANALYTICS_URL", nullptr);
  const std::string versionsDefault = TESSALINE_VERSIONS_URL_DEFAULT;
  // The raw default is expected back, so this also requires the build's value to have no trailing
  // "/".
  EXPECT_EQ(versionsDefault, LauncherSettings::GetVersionsServerURL());
  if (versionsDefault.compare(0, 8, "https://") == 0) {
    EXPECT_EQ("http://" + versionsDefault.substr(8),
              LauncherSettings::GetVersionsServerURLWithoutTLS());
  }
  // This holds only if the configured default already ends in exactly one "/", the form the getter
  // produces.
  EXPECT_EQ(TESSALINE_LIBRARIES_URL_DEFAULT,
            LauncherSettings::GetLibrariesServerURL());
  EXPECT_EQ(TESSALINE_ASSETS_URL_DEFAULT,
            LauncherSettings::GetAssetsServerURL());
  EXPECT_EQ(TESSALINE_ANALYTICS_URL_DEFAULT,
            LauncherSettings::GetAnalyticsServerURL());

  struct Default {
    const char* variable;
    std::string (*getter)();
    const char* value;
  } defaults[] = {
      {"TESSALINE_SESSION_URL", LauncherSettings::GetSessionServerURL,
       TESSALINE_SESSION_URL_DEFAULT},
      {"TESSALINE_AUTH_URL", LauncherSettings::GetAuthServerURL,
       TESSALINE_AUTH_URL_DEFAULT},
      {"TESSALINE_API_URL", LauncherSettings::GetApiServerURL,
       TESSALINE_API_URL_DEFAULT},
      {"TESSALINE_META_URL", LauncherSettings::GetMetaServerURL,
       TESSALINE_META_URL_DEFAULT},
      {"TESSALINE_MAKER_DOMAIN", LauncherSettings::GetMakerWebDomain,
       TESSALINE_MAKER_DOMAIN_DEFAULT},
      {"TESSALINE_GAME_DOMAIN", LauncherSettings::GetGameWebDomain,
       TESSALINE_GAME_DOMAIN_DEFAULT},
      {"TESSALINE_ANALYTICS_DOMAIN", LauncherSettings::GetAnalyticsDomain,
       TESSALINE_ANALYTICS_DOMAIN_DEFAULT},
  };
  for (const Default& d : defaults) {
    SCOPED_TRACE(d.variable);
    // Lives for one iteration, so each variable is restored before the next row is tried.
    ScopedVariable unset(d.variable, nullptr);
    EXPECT_EQ(d.value, d.getter());
  }
  // The three cross-origin targets are three different domains.
  EXPECT_NE(LauncherSettings::GetMakerWebDomain(),
            LauncherSettings::GetGameWebDomain());
  EXPECT_NE(LauncherSettings::GetGameWebDomain(),
            LauncherSettings::GetAnalyticsDomain());
}

TEST(LauncherSettingsTest, VariablesOverrideAndKeepTheirForm) {
  struct Case {
    const char* variable;
    const char* value;
    std::string (*getter)();
    const char* expected;
  } cases[] = {
      {"TESSALINE_VERSIONS_URL", "http://127.0.0.1:8080/",
       LauncherSettings::GetVersionsServerURL, "http://127.0.0.1:8080"},
      {"TESSALINE_VERSIONS_URL", "HTTPS://mirror.example//",
       LauncherSettings::GetVersionsServerURLWithoutTLS,
       "http://mirror.example"},
      {"TESSALINE_VERSIONS_URL", "http://127.0.0.1:1",
       LauncherSettings::GetVersionsServerURLWithoutTLS, "http://127.0.0.1:1"},
      {"TESSALINE_LIBRARIES_URL", "http://127.0.0.1:8080/libs",
       LauncherSettings::GetLibrariesServerURL, "http://127.0.0.1:8080/libs/"},
      {"TESSALINE_LIBRARIES_URL", "https://m.example/",
       LauncherSettings::GetLibrariesServerURL, "https://m.example/"},
      {"TESSALINE_ASSETS_URL", "http://127.0.0.1:9",
       LauncherSettings::GetAssetsServerURL, "http://127.0.0.1:9/"},
      {"TESSALINE_ANALYTICS_URL", "http://127.0.0.1:7/",
       LauncherSettings::GetAnalyticsServerURL, "http://127.0.0.1:7"},
      {"TESSALINE_SESSION_URL", "https://s.example/",
       LauncherSettings::GetSessionServerURL, "https://s.example"},
      {"TESSALINE_AUTH_URL", "http://127.0.0.1:5",
       LauncherSettings::GetAuthServerURL, "http://127.0.0.1:5"},
      {"TESSALINE_API_URL", "https://api.example//",
       LauncherSettings::GetApiServerURL, "https://api.example"},
      {"TESSALINE_META_URL", "http://127.0.0.1:4/",
       LauncherSettings::GetMetaServerURL, "http://127.0.0.1:4"},
      {"TESSALINE_MAKER_DOMAIN", "127.0.0.1",
       LauncherSettings::GetMakerWebDomain, "127.0.0.1"},
      {"TESSALINE_GAME_DOMAIN", "mirror.example",
       LauncherSettings::GetGameWebDomain, "mirror.example"},
      {"TESSALINE_ANALYTICS_DOMAIN", "metrics.example",
       LauncherSettings::GetAnalyticsDomain, "metrics.example"},
  };
  for (const Case& c : cases) {
    // Variables occur in several rows, so the trace includes the value to identify the failing
    // one.
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
    ScopedVariable set(c.variable, c.value);
    EXPECT_EQ(c.expected, c.getter());
  }
}

}  // namespace
