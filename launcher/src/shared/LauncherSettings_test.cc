#include "shared/LauncherSettings.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

// Sets one variable for the lifetime of the object and restores it after.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_)
      old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedVariable() {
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
  ScopedVariable libraries("TESSALINE_LIBRARIES_URL", "");
  ScopedVariable assets("TESSALINE_ASSETS_URL", nullptr);
  ScopedVariable analytics("TESSALINE_ANALYTICS_URL", nullptr);
  const std::string versionsDefault = TESSALINE_VERSIONS_URL_DEFAULT;
  EXPECT_EQ(versionsDefault, LauncherSettings::GetVersionsServerURL());
  if (versionsDefault.compare(0, 8, "https://") == 0) {
    EXPECT_EQ("http://" + versionsDefault.substr(8),
              LauncherSettings::GetVersionsServerURLWithoutTLS());
  }
  EXPECT_EQ(TESSALINE_LIBRARIES_URL_DEFAULT,
            LauncherSettings::GetLibrariesServerURL());
  EXPECT_EQ(TESSALINE_ASSETS_URL_DEFAULT,
            LauncherSettings::GetAssetsServerURL());
  EXPECT_EQ(TESSALINE_ANALYTICS_URL_DEFAULT,
            LauncherSettings::GetAnalyticsServerURL());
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
    ScopedVariable set(c.variable, c.value);
    EXPECT_EQ(c.expected, c.getter());
  }
}

}  // namespace
