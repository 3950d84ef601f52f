/*
 * Checks the parsing of POSIX locale values as a plain table, then the choice among the
 * environment variables that supply them. The second part changes the process environment, so its
 * fixture clears the variables before a test and puts them back afterwards.
 */
#include "foundation/Locale.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(LocaleTest, IdentifierFromPosixValue) {
  // The encoding after "." and the modifier after "@" are cut off. Values that name no language,
  // such as "C", a path or "1x_YY", fall back to "en_US".
  const struct {
    const char* value;
    const char* identifier;
  } kCases[] = {
      {"en_US.UTF-8", "en_US"},
      {"de_DE.ISO-8859-15@euro", "de_DE"},
      {"sr_RS@latin", "sr_RS"},
      {"fr_CA", "fr_CA"},
      {"ja", "ja"},
      {"C", "en_US"},
      {"C.UTF-8", "en_US"},
      {"POSIX", "en_US"},
      {"", "en_US"},
      {".UTF-8", "en_US"},
      {"/usr/share/locale/xx", "en_US"},
      {"en-US", "en_US"},
      {"1x_YY", "en_US"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.identifier, foundation::localeIdentifierFromPosix(c.value));
  }
}

// Restores the three locale variables when a test ends.
class LocaleEnvironmentTest : public testing::Test {
 protected:
  static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      const char* value = std::getenv(kNames[i]);
      saved_[i] = value ? std::string(value) : std::string();
      // Kept apart from the text, because an empty saved string could mean either unset or set to
      // empty.
      had_[i] = value != nullptr;
      unsetenv(kNames[i]);
    }
  }
  void TearDown() override {
    for (int i = 0; i < 3; ++i) {
      if (had_[i])
        setenv(kNames[i], saved_[i].c_str(), 1);
      else
        unsetenv(kNames[i]);
    }
  }

 private:
  std::string saved_[3];
  bool had_[3] = {};
};

TEST_F(LocaleEnvironmentTest, FirstNonEmptyVariableWins) {
  // With all three unset the fallback applies. Each variable set below outranks the ones before
  // it, so the weaker values can stay in place.
  EXPECT_EQ("en_US", foundation::currentLocaleIdentifier());
  setenv("LANG", "de_DE.UTF-8", 1);
  EXPECT_EQ("de_DE", foundation::currentLocaleIdentifier());
  setenv("LC_MESSAGES", "fr_FR.UTF-8", 1);
  EXPECT_EQ("fr_FR", foundation::currentLocaleIdentifier());
  setenv("LC_ALL", "", 1);  // Empty counts as unset.
  EXPECT_EQ("fr_FR", foundation::currentLocaleIdentifier());
  setenv("LC_ALL", "pt_BR.UTF-8", 1);
  EXPECT_EQ("pt_BR", foundation::currentLocaleIdentifier());
}

}  // namespace
