#include "shared/ui/VersionInfo.h"

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/LauncherExports.h"

namespace {

std::vector<std::string> Keys(CefRefPtr<CefDictionaryValue> dict) {
  CefDictionaryValue::KeyList keys;
  dict->GetKeys(keys);
  std::vector<std::string> out;
  for (const CefString& key : keys)
    out.push_back(key.ToString());
  return out;
}

// The ASSERT inside leaves only this helper; the calling test carries on.
void ExpectSerialized(const VersionInfo& info,
                      const std::string& name,
                      const std::string& commit,
                      const std::string& time) {
  CefRefPtr<CefDictionaryValue> dict = info.Serialize();
  ASSERT_TRUE(dict);
  // The keys are expected in alphabetical order, although Serialize sets "name" first.
  EXPECT_EQ((std::vector<std::string>{"commit", "name", "time"}), Keys(dict));
  for (const char* key : {"name", "commit", "time"})
    EXPECT_EQ(VTYPE_STRING, dict->GetType(key)) << key;
  EXPECT_EQ(name, dict->GetString("name").ToString());
  EXPECT_EQ(commit, dict->GetString("commit").ToString());
  EXPECT_EQ(time, dict->GetString("time").ToString());
}

TEST(VersionInfoTest, LauncherValueHasTheBuildSettingsForms) {
  const VersionInfo& launcher = VersionInfo::GetLauncher();
  EXPECT_FALSE(launcher.name.empty());
  EXPECT_TRUE(std::regex_match(launcher.commit, std::regex("[0-9a-f]{40}")))
      << launcher.commit;
  EXPECT_TRUE(std::regex_match(
      launcher.time,
      std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z")))
      << launcher.time;
  // The same address both times: callers get a reference to one lasting object, not a copy.
  EXPECT_EQ(&launcher, &VersionInfo::GetLauncher());
  ExpectSerialized(launcher, launcher.name, launcher.commit, launcher.time);
}

TEST(VersionInfoTest, BootstrapIsEmptyUntilHandedOverAndThenReplaced) {
  // The value lives as long as the process, and other tests of this program
  // hand one over (the system information's), so the empty start is looked
  // at in a process of its own: the "threadsafe" style starts this program
  // anew for the statement, with nothing but this test run.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(VersionInfo::GetBootstrap() ? 1 : 0),
              testing::ExitedWithCode(0), "");

  SetBootstrapVersionInfo("1.0.2-release", "abc", "2026-01-02T03:04Z");
  boost::optional<VersionInfo> first = VersionInfo::GetBootstrap();
  ASSERT_TRUE(first);
  ExpectSerialized(*first, "1.0.2-release", "abc", "2026-01-02T03:04Z");

  // Every text of the second value replaces the first's, empty ones too.
  VersionInfo::SetBootstrap(VersionInfo("", "", ""));
  ASSERT_TRUE(VersionInfo::GetBootstrap());
  ExpectSerialized(*VersionInfo::GetBootstrap(), "", "", "");
  SetBootstrapVersionInfo("2", "def", "later");
  ExpectSerialized(*VersionInfo::GetBootstrap(), "2", "def", "later");

  // The copy handed out earlier kept its own texts.
  ExpectSerialized(*first, "1.0.2-release", "abc", "2026-01-02T03:04Z");
}

TEST(VersionInfoTest, SerializeGivesANewDictionaryEachTime) {
  VersionInfo info("n", "c", "t");
  CefRefPtr<CefDictionaryValue> first = info.Serialize();
  CefRefPtr<CefDictionaryValue> second = info.Serialize();
  EXPECT_NE(first.get(), second.get());
  // Changing and removing entries in one dictionary must reach neither the value nor what it
  // serializes next.
  first->SetString("name", "changed");
  first->Remove("time");
  EXPECT_EQ("n", info.name);
  ExpectSerialized(info, "n", "c", "t");
  ExpectSerialized(VersionInfo::GetLauncher(), VersionInfo::GetLauncher().name,
                   VersionInfo::GetLauncher().commit,
                   VersionInfo::GetLauncher().time);
}

}  // namespace
