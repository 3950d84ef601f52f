// The test fixture of the generated fixture version: served by the loopback
// content server as it lies, with the launcher's settings pointed at it, and
// built into a client starter as the game controller would build it.

#ifndef LAUNCHER_TESTING_FIXTURESTARTERTESTUTIL_H_
#define LAUNCHER_TESTING_FIXTURESTARTERTESTUTIL_H_

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ClientStarterTestUtil.h"
#include "content_server.h"
#include "fixtures.h"
#include "include/cef_parser.h"
#include "include/test/cef_test_threads.h"
#include "shared/io/FileDownloadClient.h"
#include "test_support/scoped_temp_dir.h"

namespace starter_test {

namespace fx = tessaline_fixtures;

class FixtureStarterTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    fx::PointSettingsAt(server_.BaseUrl());
    FileDownloadClient::SetTemporaryRoot(work_.path());
  }
  void TearDown() override {
    server_.Stop();
    FileDownloadClient::SetTemporaryRoot(fs::path());
  }

  // The instance as the game controller builds it from the version
  // description; `variant` replaces the libraries with one natives jar.
  InstanceSetup Version(const std::string& variant = std::string()) {
    const std::string text = fx::VersionJson(server_.BaseUrl());
    // The parsed value owns what GetDictionary refers to: keep it.
    CefRefPtr<CefValue> parsed = CefParseJSON(text, JSON_PARSER_RFC);
    CefRefPtr<CefDictionaryValue> version = parsed->GetDictionary();
    InstanceSetup setup;
    setup.token = 0;
    setup.versionId = version->GetString("id").ToString();
    setup.mainClass = version->GetString("mainClass").ToString();
    setup.client = GameFile::Create(
        setup.versionId,
        version->GetDictionary("downloads")->GetDictionary("client"));
    setup.assetIndex =
        AssetIndex::Create(version->GetString("assets").ToString(),
                           version->GetDictionary("assetIndex"));
    boost::optional<LaunchError> error;
    setup.loggerConfig = LoggerConfig::Create(version->GetDictionary("logging"),
                                              "client", error);
    EXPECT_FALSE(error);
    CefRefPtr<CefListValue> libraries = version->GetList("libraries");
    if (!variant.empty()) {
      CefRefPtr<CefValue> parsedVariants = CefParseJSON(
          fx::NativesVariantsJson(server_.BaseUrl()), JSON_PARSER_RFC);
      CefRefPtr<CefDictionaryValue> variants = parsedVariants->GetDictionary();
      libraries = CefListValue::Create();
      libraries->SetDictionary(0,
                               variants->GetDictionary(variant)->Copy(false));
    }
    for (size_t i = 0; i < libraries->GetSize(); ++i) {
      boost::optional<GameLibrary> library =
          GameLibrary::Create(libraries->GetDictionary(i), error);
      EXPECT_FALSE(error);
      if (library)
        setup.libraries.push_back(*library);
    }
    setup.installs = {{setup.versionId, text}};
    setup.javaExecutable = fx::kJava;
    return setup;
  }

  cef_test::ScopedBrowserThreads threads_;
  tessaline_test::ScopedTempDir work_{"starter"};
  tessaline_test::ContentServer server_{fx::kServerRoot};
  CefRefPtr<cef_test::RecordingBrowser> browser_ =
      cef_test::RecordingBrowser::Create();
  std::shared_ptr<GameCallbacks> callbacks_ =
      std::make_shared<GameCallbacks>(1, browser_, false);
};

}  // namespace starter_test

#endif  // LAUNCHER_TESTING_FIXTURESTARTERTESTUTIL_H_
