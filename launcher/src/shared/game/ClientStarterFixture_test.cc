// The fixture version served by the loopback content server, prepared and
// started by the client starter: natives jars that must not be unpacked.

#include <chrono>
#include <iterator>

#include <gtest/gtest.h>

#include "FixtureStarterTestUtil.h"

using namespace starter_test;
using std::chrono::milliseconds;

namespace {

// Each variant goes through preparation and start against the same work directory, so every check
// has to allow for what earlier cases left there.
TEST_F(FixtureStarterTest, NativesJarsThatMustNotBeUnpacked) {
  struct Case {
    const char* variant;
    std::string error;  // "" when the start succeeds
    std::string details;
  } cases[] = {
      {"escape-absolute", LaunchErrors::INVALID_LIBRARY_ZIP, ""},
      {"escape-parent", LaunchErrors::INVALID_LIBRARY_ZIP, ""},
      {"escape-nested", LaunchErrors::INVALID_LIBRARY_ZIP, ""},
      {"escape-excluded", "", ""},
      {"bad-crc", LaunchErrors::INVALID_LIBRARY_ZIP, "Couldn't close file"},
      {"broken-deflate", LaunchErrors::INVALID_LIBRARY_ZIP,
       "Couldn't read file"},
      {"claims-more", LaunchErrors::INVALID_LIBRARY_ZIP, "Couldn't read file"},
      {"not-zip", LaunchErrors::INVALID_LIBRARY_ZIP, ""},
      // Made by the zip program, then damaged.
      {"zip-overwritten", LaunchErrors::INVALID_LIBRARY_ZIP,
       "Couldn't read file"},
      {"zip-bad-block", LaunchErrors::INVALID_LIBRARY_ZIP,
       "Couldn't read file"},
      {"zip-cut", LaunchErrors::INVALID_LIBRARY_ZIP, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    // The browser is shared by all cases; a "ready" left from the previous one would end the wait
    // below too early.
    browser_->ClearMessages();
    const fs::path root = ClientStarter::NativesRoot(work_.path());
    auto folders = [&root] {
      // Iterating over a missing folder throws, so a root that does not exist yet counts as 0.
      return fs::exists(root) ? std::distance(fs::directory_iterator(root),
                                              fs::directory_iterator())
                              : 0;
    };
    // A start that succeeds may leave its natives folder behind, so a failed one is measured
    // against this count and not against 0.
    const auto foldersBefore = folders();
    std::shared_ptr<ClientStarter> starter =
        Version(c.variant).Build(callbacks_, work_.path());
    starter->Prepare();
    // Preparation runs on a worker. Accepting "failed" as well ends the wait at once when it goes
    // wrong, instead of after 20 seconds.
    ASSERT_TRUE(
        WaitForReport(browser_, {"ready", "failed"}, milliseconds(20000)));
    GameStarter::StartResult result = AwaitStart(starter->Start());

    std::vector<Report> failed = ReportsOf(browser_, "failed");
    if (c.error.empty()) {
      EXPECT_TRUE(result.first);
      EXPECT_TRUE(failed.empty());
    } else {
      EXPECT_FALSE(result.first);
      ASSERT_EQ(1u, failed.size());
      EXPECT_EQ(std::vector<std::string>{c.error}, ErrorIds(failed[0]));
      // The first argument of the report is the list of errors, and its first entry is the
      // dictionary read here.
      CefRefPtr<CefDictionaryValue> error =
          failed[0].args->GetList(0)->GetDictionary(0);
      EXPECT_EQ(c.details, error->GetString("details").ToString());
      EXPECT_EQ(foldersBefore, folders())
          << "the failed start's folder is gone";
    }
    // Checked for successful starts too: "escape-excluded" starts the game, yet its entry must not
    // appear in any of these folders, either outside the natives folder or directly in the root
    // above it.
    for (const fs::path& folder :
         {fs::path("/tmp"), work_.path(), work_.path() / "libraries",
          ClientStarter::NativesRoot(work_.path())}) {
      EXPECT_FALSE(fs::exists(folder / fx::kEscapeName)) << folder;
    }
  }
}

}  // namespace
