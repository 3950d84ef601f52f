#include "shared/ui/LocalVersionProvider.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>

#include "ProviderTestUtil.h"
#include "include/base/cef_logging.h"
#include "include/cef_parser.h"
#include "include/test/cef_test_log.h"
#include "test_support/scoped_temp_dir.h"
#include "test_support/wait_until.h"

namespace fs = boost::filesystem;

namespace {

const char kInstalledUrl[] = "orvanti://versions/installed/";

class LocalVersionProviderTest : public provider_test::ResourceManagerTest {
 protected:
  void SetUp() override {
    ResourceManagerTest::SetUp();
    root_ = temp_.path();
    versions_ = root_ / "versions";
    fs::create_directories(versions_);
    // As the client handler adds it: without the final "/".
    manager_->AddProvider(
        new LocalVersionProvider("orvanti://versions", versions_), 50,
        "installed_versions");
  }
  void TearDown() override { ResourceManagerTest::TearDown(); }

  void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    // Binary mode and no added newline: the parser sees exactly these bytes, and an empty text
    // gives a file of length zero.
    std::ofstream(file.string(), std::ios::binary) << text;
  }
  void AddVersion(const std::string& name, const std::string& json) {
    Write(versions_ / name / (name + ".json"), json);
  }

  // Sorted because a directory iterator yields entries in no fixed order.
  std::vector<std::string> Errors(const cef_test::ScopedLogCapture& log) {
    std::vector<std::string> errors;
    for (const auto& line : log.lines()) {
      if (line.severity == cef::logging::LOG_ERROR)
        errors.push_back(line.message);
    }
    std::sort(errors.begin(), errors.end());
    return errors;
  }

  tessaline_test::ScopedTempDir temp_{"versions"};
  fs::path root_;
  fs::path versions_;
};

TEST_F(LocalVersionProviderTest, ServesOnePrettyDocumentInKeyOrder) {
  AddVersion("1.9.2", "{\"id\": \"1.9.2\", \"time\": 3}");
  // At the third character '1' sorts before '9', so "1.10" is served ahead of "1.9.2".
  AddVersion("1.10", "[1, \"two\"]");
  AddVersion("a.b", "\"just a string\"");
  provider_test::Answer answer = Fetch(kInstalledUrl);
  ASSERT_TRUE(answer.served);
  EXPECT_EQ(200, answer.status);
  // The type is resolved from the URL, which has no file extension, not from the JSON.
  EXPECT_EQ("text/html", answer.mime_type);
  // Keys in byte order; the dotted names stay plain keys.
  EXPECT_EQ(
      "{\n"
      "   \"1.10\": [ 1, \"two\" ],\n"
      "   \"1.9.2\": {\n"
      "      \"id\": \"1.9.2\",\n"
      "      \"time\": 3\n"
      "   },\n"
      "   \"a.b\": \"just a string\"\n"
      "}\n",
      answer.body);
}

TEST_F(LocalVersionProviderTest, AnEmptyOrMissingFolderGivesAnEmptyObject) {
  {
    cef_test::ScopedMinLogLevel info(cef::logging::LOG_INFO);
    cef_test::ScopedLogCapture log;
    provider_test::Answer answer = Fetch(kInstalledUrl);
    ASSERT_TRUE(answer.served);
    EXPECT_EQ("{\n\n}\n", answer.body);
    EXPECT_EQ(std::vector<std::string>{"Looking for installed versions in " +
                                       versions_.string()},
              log.messages());
  }
  fs::remove_all(versions_);
  // INFO is switched on again since the first guard ended with its block; otherwise an empty
  // capture might merely mean that INFO lines were filtered.
  cef_test::ScopedMinLogLevel info(cef::logging::LOG_INFO);
  cef_test::ScopedLogCapture log;
  provider_test::Answer answer = Fetch(kInstalledUrl);
  ASSERT_TRUE(answer.served);
  EXPECT_EQ("{\n\n}\n", answer.body);
  EXPECT_TRUE(log.messages().empty());  // a missing folder is said nowhere
}

TEST_F(LocalVersionProviderTest, BadEntriesAreSkippedWithOneErrorEach) {
  AddVersion("1.9.2", "{\"id\": \"1.9.2\"}");
  fs::create_directories(versions_ / "old");                     // no old.json
  Write(versions_ / "notes.txt", "not a version");               // a file
  AddVersion("trailing", "{\"id\": \"trailing\",}");             // strict JSON
  AddVersion("empty", "");                                       // no bytes
  AddVersion("broken", "{\"id\": ");                             // cut short
  fs::create_directories(versions_ / "folder" / "folder.json");  // no file
  fs::create_directories(versions_ / "fifo");
  // Opening a FIFO for reading would block until someone opens it for writing, so the file type
  // has to be checked before the file is opened.
  ASSERT_EQ(0, mkfifo((versions_ / "fifo" / "fifo.json").c_str(), 0600));
  fs::create_directories(versions_ / "dangling");
  fs::create_symlink(root_ / "nowhere",
                     versions_ / "dangling" / "dangling.json");
  // A link to a version folder is listed like a folder, under its own name.
  Write(root_ / "elsewhere" / "linked.json", "{\"id\": \"linked\"}");
  // The link's name decides which file is looked up: linked/linked.json, although the target
  // folder is called elsewhere.
  fs::create_directory_symlink(root_ / "elsewhere", versions_ / "linked");

  cef_test::ScopedLogCapture log;
  CefRefPtr<CefDictionaryValue> list =
      LocalVersionProvider::GetVersionList(versions_);
  CefDictionaryValue::KeyList keys;
  list->GetKeys(keys);
  // Of the ten entries two are valid; the other eight account for the eight errors below.
  ASSERT_EQ(2u, keys.size());
  EXPECT_EQ("1.9.2", keys[0].ToString());
  EXPECT_EQ("linked", keys[1].ToString());
  EXPECT_EQ("1.9.2", list->GetDictionary("1.9.2")->GetString("id").ToString());
  EXPECT_EQ("linked",
            list->GetDictionary("linked")->GetString("id").ToString());

  std::vector<std::string> errors = Errors(log);
  ASSERT_EQ(8u, errors.size()) << ::testing::PrintToString(errors);
  // The parser's own message follows the name.
  EXPECT_EQ(0u, errors[0].find("Couldn't parse version broken: "));
  EXPECT_EQ(0u, errors[1].find("Couldn't parse version trailing: "));
  // The prefix is 33 characters long, so a larger size proves that a parser message follows it.
  EXPECT_GT(errors[1].size(), 33u);
  errors.erase(errors.begin(), errors.begin() + 2);
  EXPECT_EQ((std::vector<std::string>{
                "Found an unexpected file notes.txt",
                "Version dangling doesn't have a json file.",
                "Version empty is empty?",
                "Version fifo doesn't have a json file.",
                "Version folder doesn't have a json file.",
                "Version old doesn't have a json file.",
            }),
            errors);
}

TEST_F(LocalVersionProviderTest, TakesOnlyTheInstalledUrl) {
  AddVersion("1.9.2", "{}");
  // The provider compares bytes, so the upper-case row passes because scheme and host reach it in
  // lower case; the path keeps its case, and INSTALLED is refused. "versionsx" fails on the slash
  // that ends the prefix, and "installed/1.9.2" because the rest must be exactly "installed/".
  struct Case {
    const char* url;
    bool taken;
  } cases[] = {
      {"orvanti://versions/installed/", true},
      {"orvanti://versions/installed/?refresh=1", true},
      {"orvanti://versions/installed/#top", true},
      {"ORVANTI://VERSIONS/installed/", true},
      {"orvanti://versions/installed", false},
      {"orvanti://versions/installed/1.9.2", false},
      {"orvanti://versions/INSTALLED/", false},
      {"orvanti://versions/", false},
      {"orvanti://versionsx/installed/", false},
      {"orvanti://launcher/installed/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    provider_test::Answer answer = Fetch(c.url);
    EXPECT_EQ(c.taken, answer.served);
    if (c.taken) {
      EXPECT_EQ("{\n   \"1.9.2\": {\n\n   }\n}\n", answer.body);
    }
  }
}

TEST_F(LocalVersionProviderTest, EveryRequestReadsTheFolderAnew) {
  EXPECT_EQ("{\n\n}\n", Fetch(kInstalledUrl).body);
  AddVersion("new", "1");
  EXPECT_EQ("{\n   \"new\": 1\n}\n", Fetch(kInstalledUrl).body);
  // The folder itself stays; without its JSON file it is skipped, so the list is empty again.
  fs::remove(versions_ / "new" / "new.json");
  EXPECT_EQ("{\n\n}\n", Fetch(kInstalledUrl).body);
}

// At shutdown the posts between the IO and FILE threads fail; the request
// is still answered, without the document.
TEST_F(LocalVersionProviderTest, ARequestIsAnsweredWhenAThreadIsGone) {
  AddVersion("1.0", "{}");
  // The provider answers itself: the manager's pass-on of a request let go
  // unanswered (which it says in a warning) would hide a lost answer.
  cef_test::ScopedLogCapture log;
  {
    // OnRequest can't post the listing and passes the request on itself, with no other provider to
    // serve it.
    cef_test::ScopedRefusedPosts noFile(TID_FILE);
    EXPECT_FALSE(Fetch(kInstalledUrl).served);
  }
  Load load;
  {
    provider_test::FileThreadGate gate;
    load = StartLoad(kInstalledUrl);
    // Waits until OnRequest has queued the listing behind the gate. Posts to the IO thread may be
    // refused only after that, since the load needs that thread to begin.
    ASSERT_TRUE(cef_test::FlushThread(TID_IO));
    cef_test::ScopedRefusedPosts noIO(TID_IO);
    gate.Release();
    // The answer now comes from the FILE thread, so it is polled for; flushing the IO thread would
    // not wait for it.
    EXPECT_TRUE(tessaline_test::WaitUntil(
        [&] { return load.callback->answers > 0; }, std::chrono::seconds(5)))
        << "the listing was never answered";
  }
  // Both threads back: the document is served again.
  EXPECT_TRUE(Fetch(kInstalledUrl).served);
  EXPECT_FALSE(log.Contains("released unanswered"));
}

TEST_F(LocalVersionProviderTest, AProviderRemovedWhileListingIsNotTouched) {
  AddVersion("1.9.2", "{}");
  // Order 60 puts this provider behind the one at 50, so it sees the request only after the first
  // has gone. Its different folder tells the two apart: the first would have listed "1.9.2".
  manager_->AddProvider(new LocalVersionProvider("orvanti://versions", root_),
                        60, "after");
  Load load;
  {
    provider_test::FileThreadGate gate;
    load = StartLoad(kInstalledUrl);
    // Deleted on the IO thread while its listing waits for the FILE thread;
    // the request moves on to the next provider.
    manager_->RemoveProviders("installed_versions");
    // The removal has to be done while the gate is still closed; leaving the block then lets the
    // listing run for a provider that is gone.
    ASSERT_TRUE(cef_test::FlushThread(TID_IO));
  }
  provider_test::Answer answer = Finish(load);
  ASSERT_TRUE(answer.served);
  // The other provider lists root_, where "versions" has no versions.json.
  EXPECT_EQ("{\n\n}\n", answer.body);
  // The old listing may still be under way. FILE is drained first because the listing posts its
  // reply to IO, so a late reply still falls within this test.
  ASSERT_TRUE(cef_test::FlushThread(TID_FILE));
  ASSERT_TRUE(cef_test::FlushThread(TID_IO));
}

}  // namespace
