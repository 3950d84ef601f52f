#include "starter_runs.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <boost/filesystem.hpp>

#include "console.h"
#include "content_server.h"
#include "include/cef_parser.h"
#include "include/cef_values.h"
#include "include/test/cef_test_recording_browser.h"
#include "include/test/cef_test_threads.h"
#include "shared/game/AssetIndex.h"
#include "shared/game/ClientStarter.h"
#include "shared/game/GameCallbacks.h"
#include "shared/game/GameFile.h"
#include "shared/game/GameLibrary.h"
#include "shared/game/LoggerConfig.h"
#include "shared/io/FileDownloadClient.h"

namespace fs = boost::filesystem;

namespace bench_prepare {

namespace {

// Far above any run of this benchmark; only a hang ends here.
constexpr int kReportTimeoutMs = 300 * 1000;

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void RemoveAll(const fs::path& path) {
  // A path that does not exist is no error for remove_all, so a first run with nothing to clear
  // passes here too.
  boost::system::error_code ec;
  fs::remove_all(path, ec);
  if (ec)
    Die("cannot remove " + path.string() + ": " + ec.message());
}

// The "game_callback" report types the recording browser has received so
// far, in order.
std::vector<std::string> ReportTypes(
    const CefRefPtr<cef_test::RecordingBrowser>& browser) {
  std::vector<std::string> types;
  for (const cef_test::SentMessage& message :
       browser->MessagesNamed("game_callback")) {
    types.push_back(message.arguments->GetString(1).ToString());
  }
  return types;
}

// Waits for the first "ready" or "failed" report; exits on "failed" or a
// time-out. Returns the "ready" report's arguments.
CefRefPtr<CefListValue> WaitForReady(
    const CefRefPtr<cef_test::RecordingBrowser>& browser) {
  // Walks the messages by position: waiting for seen + 1 of them makes index seen valid, so after
  // two have been read the wait is for a third and messages()[2] comes next. The time-out starts
  // anew for each message and does not bound the whole preparation.
  for (size_t seen = 0;; ++seen) {
    if (!browser->WaitForMessages(seen + 1, kReportTimeoutMs))
      Die("no \"ready\" or \"failed\" report arrived");
    const cef_test::SentMessage message = browser->messages()[seen];
    if (message.name != "game_callback")
      continue;
    const std::string type = message.arguments->GetString(1).ToString();
    if (type == "ready")
      return message.arguments->GetList(2);
    if (type == "failed")
      Die("the preparation failed: " + message.json);
  }
}

}  // namespace

StarterRuns::Instance StarterRuns::NewInstance() {
  Instance instance;
  // A browser of its own gives each instance a separate message list, so WaitForReady, which
  // starts at index 0, cannot pick up the "ready" of an earlier run.
  instance.browser = cef_test::RecordingBrowser::Create();
  instance.callbacks =
      std::make_shared<GameCallbacks>(nextInstance_++, instance.browser, false);
  instance.version = fixture_.VersionFor(server_->BaseUrl());
  return instance;
}

// What the game controller does with an "add_game_instance" request, up to
// the starter's construction: the version description read into the
// instance's files. The installed version file's text is the fixture's.
std::shared_ptr<ClientStarter> StarterRuns::BuildStarter(
    const Instance& instance,
    const fs::path& workDir) const {
  CefRefPtr<CefValue> parsed = CefParseJSON(instance.version, JSON_PARSER_RFC);
  if (!parsed || parsed->GetType() != VTYPE_DICTIONARY)
    Die("the version description does not parse");
  CefRefPtr<CefDictionaryValue> version = parsed->GetDictionary();

  const std::string id = version->GetString("id");
  CefRefPtr<CefDictionaryValue> client =
      version->GetDictionary("downloads")->GetDictionary("client");
  std::shared_ptr<AssetIndex> assetIndex = AssetIndex::Create(
      version->GetString("assets"), version->GetDictionary("assetIndex"));
  CefRefPtr<GameFile> clientFile = GameFile::Create(id, client);
  boost::optional<LaunchError> error;
  std::shared_ptr<LoggerConfig> loggerConfig =
      LoggerConfig::Create(version->GetDictionary("logging"), "client", error);
  if (error || !loggerConfig)
    Die("the logging configuration does not read");

  std::vector<GameLibrary> libraries;
  CefRefPtr<CefListValue> list = version->GetList("libraries");
  for (size_t i = 0; i < list->GetSize(); ++i) {
    boost::optional<GameLibrary> library =
        GameLibrary::Create(list->GetDictionary(i), error);
    if (!library || error)
      Die("library " + std::to_string(i) + " does not read");
    libraries.push_back(*library);
  }

  // The start checks that the Java executable exists; the project's
  // packages install the JDK there. It is never run here.
  InstanceDescription description;
  description.versionId = id;
  description.client = clientFile;
  description.loggerConfig = loggerConfig;
  description.libraries = std::move(libraries);
  description.assetIndex = assetIndex;
  description.installs = {{id, fixture_.versionText}};
  description.javaExecutable = "/usr/bin/java";
  description.javaArgs = "-Xmx1G";
  description.gameCommandLine = {"--version", id};
  description.mainClass = version->GetString("mainClass");
  description.workDir = workDir;
  return std::make_shared<ClientStarter>(0, instance.callbacks,
                                         std::move(description));
}

StarterRuns::StarterRuns(const Fixture& fixture)
    : fixture_(fixture),
      threads_(new cef_test::ScopedBrowserThreads()),
      server_(new tessaline_test::ContentServer(fixture.workDir.string())) {
  if (!server_->Start())
    Die("the content server did not start");
  // The base URLs of the launcher's servers, as a mirror would set them.
  const std::string base = server_->BaseUrl();
  // The final 1 replaces values already in the environment, which could otherwise send the
  // downloads to another server. The libraries and assets bases get a trailing slash; the versions
  // base is passed as BaseUrl gives it.
  setenv("TESSALINE_VERSIONS_URL", base.c_str(), 1);
  setenv("TESSALINE_LIBRARIES_URL", (base + "/libraries/").c_str(), 1);
  setenv("TESSALINE_ASSETS_URL", (base + "/assets/objects/").c_str(), 1);
}

StarterRuns::~StarterRuns() {
  server_->Stop();
}

double StarterRuns::Prepare() {
  // If the count has grown after the run, something was fetched, and the time would include
  // transfers that the sha1sum peer does not make.
  const int requestsBefore = server_->TotalRequestCount();
  const Instance instance = NewInstance();

  const auto start = std::chrono::steady_clock::now();
  std::shared_ptr<ClientStarter> starter =
      BuildStarter(instance, fixture_.workDir);
  starter->Prepare();
  CefRefPtr<CefListValue> ready = WaitForReady(instance.browser);
  const double seconds = Seconds(std::chrono::steady_clock::now() - start);

  if (ready->GetString(1) != ready->GetString(2))
    Die("the preparation found files missing: present " +
        ready->GetString(1).ToString() + " of " +
        ready->GetString(2).ToString());
  if (server_->TotalRequestCount() != requestsBefore)
    Die("the preparation fetched files although all were present");
  return seconds;
}

double StarterRuns::Road() {
  const fs::path workDir = fixture_.dataDir / "road";
  RemoveAll(workDir);
  fs::create_directories(workDir);
  FileDownloadClient::SetTemporaryRoot(workDir);
  const Instance instance = NewInstance();
  // The last run's files are written back now, not while this one runs.
  sync();

  const auto start = std::chrono::steady_clock::now();
  std::shared_ptr<ClientStarter> starter = BuildStarter(instance, workDir);
  starter->Prepare();
  WaitForReady(instance.browser);
  const auto ready = std::chrono::steady_clock::now();
  std::pair<std::shared_ptr<GameCallbacks>, std::shared_ptr<Process>> started =
      starter->Start().get();
  const double seconds = Seconds(std::chrono::steady_clock::now() - start);
  char split[120];
  snprintf(split, sizeof(split),
           "road: %.3f s to \"ready\", %.3f s from the start request to the "
           "built process",
           Seconds(ready - start), seconds - Seconds(ready - start));
  Note(split);

  if (!started.first || !started.second) {
    std::string reports;
    for (const std::string& type : ReportTypes(instance.browser))
      reports += " " + type;
    Die("the start failed; reports:" + reports);
  }
  for (const FixtureFile& file : fixture_.files) {
    boost::system::error_code ec;
    if (fs::file_size(workDir / file.path, ec) != file.size || ec)
      Die("the road left " + file.path + " incomplete");
  }
  RemoveAll(workDir);
  return seconds;
}

double StarterRuns::CurlRoad() {
  const fs::path out = fixture_.dataDir / "curl";
  const fs::path config = fixture_.dataDir / "road.curl";
  RemoveAll(out);
  {
    std::ofstream list(config.string(), std::ios::trunc);
    for (const FixtureFile& file : fixture_.files) {
      if (!file.served)
        continue;
      list << "url = \"" << server_->Url("/" + file.path) << "\"\n"
           << "output = \"" << (out / file.path).string() << "\"\n";
    }
    if (!list)
      Die("cannot write " + config.string());
  }
  const std::string command =
      "curl --silent --show-error --fail --create-dirs --config " +
      ShellQuoted(config);
  sync();
  const auto start = std::chrono::steady_clock::now();
  const int status = system(command.c_str());
  const double seconds = Seconds(std::chrono::steady_clock::now() - start);
  if (status != 0)
    Die("curl failed (" + std::to_string(status) + ")");
  for (const FixtureFile& file : fixture_.files) {
    boost::system::error_code ec;
    if (file.served && (fs::file_size(out / file.path, ec) != file.size || ec))
      Die("curl left " + file.path + " incomplete");
  }
  RemoveAll(out);
  return seconds;
}

}  // namespace bench_prepare
