// An extraction holds what the packaged pages' provider loaded, not the
// provider: the copy still works after the resource manager has deleted the
// provider, as at shutdown while an extraction runs.

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>

#include "ProviderTestUtil.h"
#include "osx/io/PackagedUiProvider.h"
#include "test_support/scoped_temp_dir.h"

namespace fs = boost::filesystem;

namespace {

class PackagedUiProviderEntryCopierTest
    : public provider_test::ResourceManagerTest {
 protected:
  void SetUp() override {
    ResourceManagerTest::SetUp();
    if (system("zip -v > /dev/null 2>&1") != 0)
      GTEST_SKIP() << "the zip command is missing";
    root_ = temp_.path();
    fs::create_directories(root_ / "in");
    std::ofstream((root_ / "in" / "page.html").string()) << "<p>page</p>";
    const std::string command =
        "cd '" + (root_ / "in").string() + "' && zip -q -X ../ui.zip page.html";
    ASSERT_EQ(0, system(command.c_str()));
  }
  void TearDown() override { ResourceManagerTest::TearDown(); }

  tessaline_test::ScopedTempDir temp_{"copier"};
  fs::path root_;
};

TEST_F(PackagedUiProviderEntryCopierTest, TheCopyOutlivesTheProvider) {
  PackagedUiProvider* provider =
      new PackagedUiProvider("orvanti://launcher", root_ / "ui.zip");
  manager_->AddProvider(provider, 50, "local_launcher_ui");
  // Before the pages have loaded the copy says so, as DownloadFile does.
  boost::optional<LaunchError> early =
      provider->GetEntryCopier()("page.html", root_ / "early.html");
  ASSERT_TRUE(early);
  EXPECT_EQ(early->details.value_or(""), "UI isn't available yet.");

  ASSERT_TRUE(Fetch("orvanti://launcher/page.html").served);
  UIProvider::EntryCopier copy = provider->GetEntryCopier();
  // The manager deletes its providers on the IO thread.
  provider_test::RunOnIO([&] { manager_->RemoveAllProviders(); });
  cef_test::FlushThread(TID_IO);

  EXPECT_FALSE(copy("page.html", root_ / "copy.html"));
  std::ifstream in((root_ / "copy.html").string());
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "<p>page</p>");
  boost::optional<LaunchError> missing = copy("none.html", root_ / "x.html");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->id, LaunchErrors::CANT_ACCESS_FILE);
}

}  // namespace
