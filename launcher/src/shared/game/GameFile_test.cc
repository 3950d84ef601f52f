#include "shared/game/GameFile.h"

#include <string>

#include <gtest/gtest.h>

#include "ReaderTestUtil.h"
#include "shared/LauncherSettings.h"

namespace {

using reader_test::Fragment;

TEST(GameFileTest, WithoutClientDictionaryOnlyIdAndPath) {
  // A null dictionary is a valid input: the id alone gives the path, and GetURL falls back to the
  // versions server.
  CefRefPtr<GameFile> file = GameFile::Create("1.2", nullptr);
  EXPECT_EQ("1.2", file->id);
  EXPECT_EQ("1.2/1.2.jar", file->path.string());
  EXPECT_EQ(LauncherSettings::GetVersionsServerURL() +
                "/Tessaline.Download/versions/1.2/1.2.jar",
            file->GetURL());
  EXPECT_FALSE(file->GetHash());
  EXPECT_FALSE(file->size);
  EXPECT_FALSE(file->url);
}

TEST(GameFileTest, ClientDictionaryKeysWithCefFallbacks) {
  const std::string H = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
  // In each row boost::none stands for a field that stays unset, which differs from a field set to
  // 0 or to an empty string.
  struct Case {
    const char* name;
    std::string json;
    boost::optional<unsigned long long> size;
    std::string url;  // "<default>" for the versions server's location
    boost::optional<std::string> sha1;
  } cases[] = {
      {"all keys", "{'size':7,'url':'https://m/c.jar','sha1':'" + H + "'}",
       7ULL, "https://m/c.jar", H},
      {"empty dictionary", "{}", boost::none, "<default>", boost::none},
      {"empty url is kept", "{'url':''}", boost::none, "", boost::none},
      {"floating-point size reads as 0", "{'size':1.5}", 0ULL, "<default>",
       boost::none},
      {"string size reads as 0", "{'size':'12'}", 0ULL, "<default>",
       boost::none},
      {"negative size widens with its sign", "{'size':-2}",
       18446744073709551614ULL, "<default>", boost::none},
      {"number url reads as empty", "{'url':3}", boost::none, "", boost::none},
      // An unusable hash (a number reads as "") counts as none.
      {"number hash", "{'sha1':5}", boost::none, "<default>", boost::none},
      {"upper-case hash", "{'sha1':'DA39A3EE5E6B4B0D3255BFEF95601890AFD80709'}",
       boost::none, "<default>", H},
      {"other keys ignored", "{'path':'x','id':'y'}", boost::none, "<default>",
       boost::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CefRefPtr<GameFile> file = GameFile::Create("v", Fragment(c.json));
    EXPECT_EQ("v/v.jar", file->path.string());
    EXPECT_EQ(c.size, file->size);
    EXPECT_EQ(c.size, file->GetSize());
    EXPECT_EQ(c.sha1, file->GetHash());
    // GetURL has a value in either case, so the marker stands for an unset url and is replaced by
    // the server's base URL plus the jar's path.
    EXPECT_EQ(c.url == "<default>" ? LauncherSettings::GetVersionsServerURL() +
                                         "/Tessaline.Download/versions/v/v.jar"
                                   : c.url,
              file->GetURL());
  }
}

TEST(GameFileTest, ReferenceCounting) {
  CefRefPtr<GameFile> file = GameFile::Create("v", nullptr);
  EXPECT_TRUE(file->HasOneRef());
  CefRefPtr<GameFile> second = file;
  EXPECT_FALSE(file->HasOneRef());
  second = nullptr;
  EXPECT_TRUE(file->HasOneRef());

  // The last Release deletes the object (the sanitizer build would report a
  // leak otherwise) and says so.
  GameFile* raw = file.get();
  // Without this extra reference the next line would delete the object and leave raw dangling. The
  // count goes from 1 to 2, back to 1 when file lets go, and to 0 at the Release below, which then
  // returns true.
  raw->AddRef();
  file = nullptr;
  EXPECT_TRUE(raw->HasOneRef());
  EXPECT_TRUE(raw->Release());
}

}  // namespace
