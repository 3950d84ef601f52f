// The client starter over real HTTP from the loopback content server:
// preparation and its "ready" sums, the start's downloads with their
// progress, extraction, the version file, and what failures leave behind.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "ClientStarterTestUtil.h"
#include "GameCallbacksTestUtil.h"
#include "content_server.h"
#include "include/test/cef_test_threads.h"
#include "shared/game/Process.h"
#include "shared/io/Downloadable.h"
#include "shared/io/FileDownloadClient.h"
#include "shared/io/SHA1.h"
#include "test_support/scoped_descriptor_shortage.h"
#include "test_support/scoped_temp_dir.h"

using namespace starter_test;
using std::chrono::milliseconds;

namespace {

// The same size and seed give the same bytes, so a test can rebuild the expected content instead
// of storing it. Seed 1 starts with 7, 138, 13. Without the i / 97 term the pattern would repeat
// every 256 bytes, and a block written at the wrong offset could go unnoticed.
std::string Body(size_t size, int seed) {
  std::string body(size, '\0');
  for (size_t i = 0; i < size; ++i)
    body[i] = static_cast<char>((i * 131 + seed * 7 + i / 97) & 0xff);
  return body;
}

// The progress dictionaries of one status, in order.
std::vector<CefRefPtr<CefDictionaryValue>> Progress(
    const CefRefPtr<cef_test::RecordingBrowser>& browser,
    const std::string& status) {
  std::vector<CefRefPtr<CefDictionaryValue>> dictionaries;
  for (const Report& report : ReportsOf(browser, "progress")) {
    // The copy owns its data, so the returned dictionaries do not depend on the argument lists of
    // the reports they came from.
    CefRefPtr<CefDictionaryValue> progress =
        report.args->GetDictionary(1)->Copy(false);
    if (progress->GetString("status").ToString() == status)
      dictionaries.push_back(progress);
  }
  return dictionaries;
}

// The content server program serving a folder from a child process: a
// descriptor shortage of the test's process does not reach it, as it would
// the in-process server, whose accepts would fail while the launcher waits
// for an answer. The child ends when the object goes, or with the thread
// that started it.
class ServerProcess {
 public:
  explicit ServerProcess(const fs::path& root) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
      return;
    std::string program = TESSALINE_CONTENT_SERVER;
    std::string option = "--root";
    std::string folder = root.string();
    char* argv[] = {&program[0], &option[0], &folder[0], nullptr};
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      // Only system calls between the fork of a threaded process and exec.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent)
        _exit(127);
      dup2(out[1], STDOUT_FILENO);
      execv(argv[0], argv);
      _exit(127);
    }
    close(out[1]);
    // The program prints its base URL once it listens.
    std::string line;
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    tessaline_test::WaitUntil([&] {
      char buffer[256];
      ssize_t n;
      while ((n = read(out[0], buffer, sizeof(buffer))) > 0)
        line.append(buffer, static_cast<size_t>(n));
      return n == 0 || (n < 0 && errno != EAGAIN) ||
             line.find('\n') != std::string::npos;
    });
    close(out[0]);
    if (pid_ > 0 && line.find('\n') != std::string::npos)
      base_ = line.substr(0, line.find('\n'));
  }
  ~ServerProcess() {
    if (pid_ <= 0)
      return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }

  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // False when the program could not be started or did not answer.
  bool listening() const { return !base_.empty(); }
  std::string Url(const std::string& path) const { return base_ + path; }

 private:
  pid_t pid_ = -1;
  std::string base_;
};

class StarterHttpTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    // Asset objects carry no URL of their own in the index, so their base address comes from the
    // environment. It has to be set before a starter is prepared.
    setenv("TESSALINE_ASSETS_URL", server_.Url("/objects/").c_str(), 1);
    FileDownloadClient::SetTemporaryRoot(work_.path());
    // Version() takes the size and the bytes from natives_, so a test that wants another jar must
    // replace it before calling Version().
    natives_ = ZipBytes({{"META-INF/MANIFEST.MF", "manifest"},
                         {"libtlrender.so", Body(900, 5)},
                         {"linux/libtlwindow.so", Body(300, 6)}});
  }
  // The variable and the temporary root belong to the whole process, so they are reset here or the
  // next test would inherit a server and a folder that are gone.
  void TearDown() override {
    server_.Stop();
    FileDownloadClient::SetTemporaryRoot(fs::path());
    unsetenv("TESSALINE_ASSETS_URL");
  }

  // Puts `bytes` at `path` on the server and returns its URL: the
  // in-process server, or once ServeFromAChildProcess() has run, the folder
  // of the server in a child process.
  std::string Serve(const std::string& path, const std::string& bytes) {
    if (process_) {
      WriteFile(served_.path() / path.substr(1), bytes);
      return process_->Url(path);
    }
    server_.AddFile(path, bytes);
    return server_.Url(path);
  }
  // From here on, what Serve() puts comes from a child process, assets
  // included.
  bool ServeFromAChildProcess() {
    process_ = std::make_unique<ServerProcess>(served_.path());
    if (!process_->listening())
      return false;
    setenv("TESSALINE_ASSETS_URL", process_->Url("/objects/").c_str(), 1);
    return true;
  }
  fs::path Work(const std::string& relative) const {
    return work_.path() / relative;
  }

  // A version "1.0": client jar, a plain library present on disk, a missing
  // large library, a missing natives jar, an asset present and one missing.
  InstanceSetup Version() {
    InstanceSetup setup;
    CefRefPtr<CefDictionaryValue> client = CefDictionaryValue::Create();
    client->SetString("url", Serve("/client.jar", client_));
    client->SetInt("size", static_cast<int>(client_.size()));
    client->SetString("sha1", SHA1::from_string(client_));
    setup.client = GameFile::Create("1.0", client);

    setup.libraries = {
        Library("lib/plain.jar", false, {}, plain_.size(),
                Serve("/lib/plain.jar", plain_)),
        Library("lib/big.jar", false, {}, big_.size(),
                Serve("/lib/big.jar", big_)),
        Library("lib/natives.jar", true, {"META-INF/"}, natives_.size(),
                Serve("/lib/natives.jar", natives_)),
    };
    WriteFile(Work("libraries/lib/plain.jar"), plain_);

    const std::string present = "present asset";
    const std::string missing = "missing asset, a little longer";
    WriteFile(Work("assets/objects/" + SHA1::from_string(present).substr(0, 2) +
                   "/" + SHA1::from_string(present)),
              present);
    std::string document = "{\"objects\":{";
    bool first = true;
    for (const std::string& asset : {present, missing}) {
      std::string hash = SHA1::from_string(asset);
      Serve("/objects/" + hash.substr(0, 2) + "/" + hash, asset);
      document += std::string(first ? "" : ",") + "\"a/" + asset.substr(0, 4) +
                  ".txt\":{\"hash\":\"" + hash +
                  "\",\"size\":" + std::to_string(asset.size()) + "}";
      first = false;
    }
    document += "}}";
    CefRefPtr<CefDictionaryValue> index = CefDictionaryValue::Create();
    index->SetString("url", Serve("/index.json", document));
    index->SetString("sha1", SHA1::from_string(document));
    index->SetInt("size", static_cast<int>(document.size()));
    setup.assetIndex = AssetIndex::Create("idx", index);
    assetsPresent_ = present.size();
    assetsMissing_ = missing.size();

    setup.installs = {{"1.0", "{\"id\":\"1.0\"}"}};
    return setup;
  }

  // Returns once either "ready" or "failed" has arrived, so the caller must still check which of
  // them it was. A timeout is recorded as a test failure but the starter is returned all the same.
  std::shared_ptr<ClientStarter> Prepared(const InstanceSetup& setup) {
    std::shared_ptr<ClientStarter> starter =
        setup.Build(callbacks_, work_.path());
    starter->Prepare();
    EXPECT_TRUE(
        WaitForReport(browser_, {"ready", "failed"}, milliseconds(20000)));
    return starter;
  }

  cef_test::ScopedBrowserThreads threads_;
  tessaline_test::ScopedTempDir work_{"starter"};
  tessaline_test::ContentServer server_;
  tessaline_test::ScopedTempDir served_{"served"};
  std::unique_ptr<ServerProcess> process_;
  CefRefPtr<cef_test::RecordingBrowser> browser_ =
      cef_test::RecordingBrowser::Create();
  // Initialised from browser_, so it must stay declared after it.
  std::shared_ptr<GameCallbacks> callbacks_ =
      std::make_shared<GameCallbacks>(3, browser_, false);
  // Sizes and seeds differ from file to file, so content that ends up under the wrong name fails
  // the comparison.
  const std::string client_ = Body(3000, 1);
  const std::string plain_ = Body(700, 2);
  const std::string big_ = Body(200000, 3);
  std::string natives_;
  size_t assetsPresent_ = 0;
  size_t assetsMissing_ = 0;
};

// Walks the whole successful path: the sums of the preparation, the first report of each phase,
// the files on disk, the command line, and finally the refusal of a second start.
TEST_F(StarterHttpTest, PrepareThenStartFetchesExtractsAndInstalls) {
  std::shared_ptr<ClientStarter> starter = Prepared(Version());
  std::vector<Report> ready = ReportsOf(browser_, "ready");
  ASSERT_EQ(1u, ready.size()) << AllErrorIds(browser_).size();
  // 700 bytes of plain.jar and 13 of the asset make 713.
  const unsigned long long present = plain_.size() + assetsPresent_;
  const unsigned long long total = client_.size() + plain_.size() +
                                   big_.size() + natives_.size() +
                                   assetsPresent_ + assetsMissing_;
  EXPECT_EQ(7, ready[0].args->GetInt(0));
  EXPECT_EQ(std::to_string(present), ready[0].args->GetString(1).ToString());
  EXPECT_EQ(std::to_string(total), ready[0].args->GetString(2).ToString());
  // The natives jar counts twice, once for its download and once for its extraction. The missing
  // files are 3000 + 200000 + 30 bytes and the jar, so the work is 203030 plus two times the jar's
  // size.
  EXPECT_EQ(total - present + natives_.size(), starter->GetTotalBytes());
  ASSERT_EQ(4u, starter->GetDownloads().size());  // client, big, natives, asset
  EXPECT_TRUE(fs::exists(Work("assets/indexes/idx.json")));

  GameStarter::StartResult result = AwaitStart(starter->Start());
  EXPECT_TRUE(AllErrorIds(browser_).empty());
  ASSERT_TRUE(result.first && result.second);
  EXPECT_EQ(callbacks_, result.first);
  // The process holds the resolved path, so a /usr/bin/java that is a symbolic link has to be
  // resolved here too before comparing.
  EXPECT_EQ(fs::canonical("/usr/bin/java"), result.second->GetExecutable());

  std::vector<CefRefPtr<CefDictionaryValue>> downloading =
      Progress(browser_, "downloading");
  ASSERT_FALSE(downloading.empty());
  CefRefPtr<CefDictionaryValue> first = downloading.front();
  EXPECT_EQ("1.0", first->GetString("versionId").ToString());
  EXPECT_EQ("1.8.0_25", first->GetString("javaVersion").ToString());
  // The client jar is first in the download list, and nothing has been received when the phase
  // sends its first report.
  EXPECT_EQ("1.0.jar", first->GetString("currentFilename").ToString());
  EXPECT_EQ(0, first->GetInt("currentBytes"));
  EXPECT_EQ(static_cast<int>(starter->GetTotalBytes()),
            first->GetInt("totalBytes"));
  EXPECT_EQ(0.0, first->GetDouble("percent"));

  std::vector<CefRefPtr<CefDictionaryValue>> extracting =
      Progress(browser_, "extracting");
  ASSERT_FALSE(extracting.empty());
  EXPECT_EQ("natives.jar",
            extracting[0]->GetString("currentFilename").ToString());
  // The download phase finished everything but the natives' share.
  EXPECT_EQ(static_cast<int>(total - present),
            extracting[0]->GetInt("currentBytes"));

  EXPECT_EQ(client_, ReadFile(Work("versions/1.0/1.0.jar")));
  EXPECT_EQ(big_, ReadFile(Work("libraries/lib/big.jar")));
  EXPECT_EQ("{\"id\":\"1.0\"}", ReadFile(Work("versions/1.0/1.0.json")));
  const fs::path nativesDir = starter->GetNativesDir();
  EXPECT_EQ(ClientStarter::NativesRoot(work_.path()), nativesDir.parent_path());
  EXPECT_EQ(Body(900, 5), ReadFile(nativesDir / "libtlrender.so"));
  EXPECT_EQ(Body(300, 6), ReadFile(nativesDir / "linux/libtlwindow.so"));
  // The library was described with "META-INF/" as an excluded prefix, so the manifest in the jar
  // must not be unpacked.
  EXPECT_FALSE(fs::exists(nativesDir / "META-INF"));
  std::vector<std::string> arguments = starter->BuildArguments();
  EXPECT_NE(arguments.end(),
            std::find(arguments.begin(), arguments.end(),
                      "-Djava.library.path=" + nativesDir.string()));

  // The controller keeps a started instance; a second start is refused
  // without a report.
  size_t before = Reports(browser_).size();
  // The refusal shows as an empty result, with neither callbacks nor process, and the unchanged
  // report count shows that the page is not told.
  GameStarter::StartResult again = AwaitStart(starter->Start());
  EXPECT_FALSE(again.first || again.second);
  EXPECT_EQ(before, Reports(browser_).size());
}

TEST_F(StarterHttpTest, ProgressComesEveryFifthOfASecondWhileAFileStalls) {
  // The server pauses for 1.2 s after 50000 bytes of big.jar, which leaves room for about six
  // ticks of 0.2 s.
  server_.SetStallInBody("/lib/big.jar", 50000, milliseconds(1200));
  std::shared_ptr<ClientStarter> starter = Prepared(Version());
  ASSERT_EQ(1u, ReportsOf(browser_, "ready").size());
  auto begin = std::chrono::steady_clock::now();
  GameStarter::StartResult result = AwaitStart(starter->Start());
  double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin)
          .count();
  ASSERT_TRUE(result.first);

  std::vector<CefRefPtr<CefDictionaryValue>> downloading =
      Progress(browser_, "downloading");
  // The client jar is complete before big.jar begins, so its 3000 bytes are taken off. A report of
  // 53000 during the stall stands for 50000 bytes of big.jar.
  const int before = static_cast<int>(client_.size());
  int partial = 0;
  for (const auto& progress : downloading) {
    int bytes = progress->GetInt("currentBytes") - before;
    // Reports at 0 or at the full size would also appear without any ticking, so just those
    // strictly between count.
    if (progress->GetString("currentFilename").ToString() == "big.jar" &&
        bytes > 0 && bytes < static_cast<int>(big_.size())) {
      ++partial;
    }
  }
  // The stall lasts 1.2 s: several ticks show the file's bytes so far.
  EXPECT_GE(partial, 3);
  // One dictionary at the start of each phase, then at most one per 0.2 s.
  size_t all = ReportsOf(browser_, "progress").size();
  // With 1.5 s elapsed the limit is 7 + 2 = 9 reports. The real duration is used, so a slow
  // machine does not fail the test.
  EXPECT_LE(all, static_cast<size_t>(elapsed / 0.2) + 2) << elapsed;
}

TEST_F(StarterHttpTest, AFailingDownloadReportsOnceAndStartsNothing) {
  InstanceSetup setup = Version();
  // Client, plain (present), big, then three more: the third download of
  // five fails.
  setup.libraries.insert(
      setup.libraries.begin() + 2,
      Library("lib/broken.jar", false, {}, 10, server_.Url("/lib/broken.jar")));
  server_.SetStatus("/lib/broken.jar", 404, "gone");
  std::shared_ptr<ClientStarter> starter = Prepared(setup);
  ASSERT_EQ(1u, ReportsOf(browser_, "ready").size());
  GameStarter::StartResult result = AwaitStart(starter->Start());
  EXPECT_FALSE(result.first || result.second);

  std::vector<Report> failed = ReportsOf(browser_, "failed");
  ASSERT_EQ(1u, failed.size());
  EXPECT_EQ(std::vector<std::string>{LaunchErrors::FAILED_TO_DOWNLOAD},
            ErrorIds(failed[0]));
  // One request means that the 404 was not tried again. None for natives.jar shows that the files
  // are fetched one after another and that the first failure ends the phase.
  EXPECT_EQ(1, server_.RequestCount("/lib/broken.jar"));
  EXPECT_EQ(0, server_.RequestCount("/lib/natives.jar"));
  EXPECT_TRUE(Progress(browser_, "extracting").empty());
  // The natives root is created by the extraction, so its absence proves that this phase was not
  // entered. The version file is missing for the same reason: it is written later still.
  EXPECT_FALSE(fs::exists(ClientStarter::NativesRoot(work_.path())));
  EXPECT_FALSE(fs::exists(Work("versions/1.0/1.0.json")));
}

TEST_F(StarterHttpTest, AFailedStartRemovesItsNativesAndATryAgainCountsAfresh) {
  // The flagged entry can be read in full but fails when it is closed, which is where CopyEntry
  // learns of a wrong CRC. It must be set before Version() serves the jar.
  natives_ = ZipBytes({{"libtlrender.so", "payload", true}});
  std::shared_ptr<ClientStarter> starter = Prepared(Version());
  ASSERT_EQ(1u, ReportsOf(browser_, "ready").size());
  GameStarter::StartResult result = AwaitStart(starter->Start());
  EXPECT_FALSE(result.first);
  std::vector<Report> failed = ReportsOf(browser_, "failed");
  ASSERT_EQ(1u, failed.size());
  EXPECT_EQ(std::vector<std::string>{LaunchErrors::INVALID_LIBRARY_ZIP},
            ErrorIds(failed[0]));
  EXPECT_EQ("Couldn't close file", failed[0]
                                       .args->GetList(0)
                                       ->GetDictionary(0)
                                       ->GetString("details")
                                       .ToString());
  const fs::path root = ClientStarter::NativesRoot(work_.path());
  // The root itself stays for later starts; what has to disappear is the folder made for this one.
  EXPECT_TRUE(fs::is_directory(root));
  EXPECT_TRUE(fs::is_empty(root)) << "the failed start's folder is gone";

  // The page starts again once the server has the right jar; the sums
  // start over.
  server_.AddFile("/lib/natives.jar",
                  ZipBytes({{"libtlrender.so", "payload"}}));
  // Clears the first attempt's reports, so the checks below see those of the second attempt alone.
  browser_->ClearMessages();
  result = AwaitStart(starter->Start());
  ASSERT_TRUE(result.first) << AllErrorIds(browser_).size();
  for (const char* status : {"downloading", "extracting"}) {
    for (const auto& progress : Progress(browser_, status)) {
      // Had the first attempt's bytes been carried over, the count would pass the total by more
      // than 200000, far beyond the 100 bytes allowed.
      EXPECT_LE(progress->GetInt("currentBytes"),
                progress->GetInt("totalBytes") + 100)
          << status;
    }
  }
  EXPECT_EQ(0,
            Progress(browser_, "downloading").front()->GetInt("currentBytes"));
  EXPECT_EQ("payload", ReadFile(starter->GetNativesDir() / "libtlrender.so"));
}

TEST_F(StarterHttpTest, AStartWaitsForThePreparation) {
  std::shared_ptr<ClientStarter> starter =
      Version().Build(callbacks_, work_.path());
  // The index answer is held back for 300 ms, so Start() is called while the preparation still
  // runs. Prepared() is not used because it would wait for the preparation first.
  server_.SetStallBeforeHeaders("/index.json", milliseconds(300));
  starter->Prepare();
  GameStarter::StartResult result = AwaitStart(starter->Start());
  EXPECT_TRUE(result.first && result.second);
  std::vector<Report> reports = Reports(browser_);
  ASSERT_FALSE(reports.empty());
  // "ready" in front shows that the start sent nothing before the preparation had finished.
  EXPECT_EQ("ready", reports.front().type);
  EXPECT_TRUE(AllErrorIds(browser_).empty());
}

TEST_F(StarterHttpTest, PreparationFailures) {
  struct Case {
    const char* name;
    std::string localIndex;  // written before; "" for none
    bool indexGone;          // the server answers 404 for the index
    bool libraryFolders;     // two library targets are folders
    // One inner list for each "failed" report in order, holding the error ids of that report. Two
    // failed file checks thus give one list with two ids, while a failed fetch and a missing index
    // give two lists.
    std::vector<std::vector<std::string>> reports;
  } cases[] = {
      {"index fetch fails, nothing local",
       "",
       true,
       false,
       {{LaunchErrors::FAILED_TO_DOWNLOAD},
        {LaunchErrors::CANT_READ_ASSET_INDEX}}},
      // The wrong local index is kept while no new one could be fetched.
      {"index fetch fails, wrong local copy",
       "{\"objects\":{}}",
       true,
       false,
       {{LaunchErrors::FAILED_TO_DOWNLOAD}}},
      {"two files fail their check",
       "",
       false,
       true,
       {{LaunchErrors::CANT_ACCESS_FILE, LaunchErrors::CANT_ACCESS_FILE}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so reports, folders and the server's 404 of the previous case
    // are cleared. Version() comes after the removal because it writes plain.jar and the present
    // asset again.
    browser_->ClearMessages();
    fs::remove_all(Work("assets"));
    fs::remove_all(Work("libraries"));
    fs::remove_all(Work("versions"));
    InstanceSetup setup = Version();
    server_.ClearBehaviour("/index.json");
    if (c.indexGone)
      server_.SetStatus("/index.json", 404, "gone");
    if (!c.localIndex.empty())
      WriteFile(Work("assets/indexes/idx.json"), c.localIndex);
    if (c.libraryFolders) {
      // A folder standing where a jar belongs makes the check of that file fail, instead of the
      // file merely counting as missing.
      fs::create_directories(Work("libraries/lib/big.jar"));
      fs::create_directories(Work("libraries/lib/natives.jar"));
    }
    // A marker: if it still reads "old" at the end, the refused start did not install the version
    // file.
    WriteFile(Work("versions/1.0/1.0.json"), "old");
    std::shared_ptr<ClientStarter> starter = Prepared(setup);
    // A start waits for the preparation to end, and then refuses an
    // instance that never became ready: once it has answered, every report
    // of the preparation has arrived.
    GameStarter::StartResult result = AwaitStart(starter->Start());
    EXPECT_FALSE(result.first || result.second);

    std::vector<std::vector<std::string>> reports;
    for (const Report& failed : ReportsOf(browser_, "failed"))
      reports.push_back(ErrorIds(failed));
    std::vector<std::vector<std::string>> expected = c.reports;
    // The refused start adds its own report after those of the preparation.
    expected.push_back({LaunchErrors::INTERNAL_ERROR});
    EXPECT_EQ(expected, reports);
    EXPECT_TRUE(ReportsOf(browser_, "ready").empty());
    if (!c.localIndex.empty()) {
      EXPECT_EQ(c.localIndex, ReadFile(Work("assets/indexes/idx.json")));
    }
    EXPECT_EQ("old", ReadFile(Work("versions/1.0/1.0.json")));
  }
}

TEST_F(StarterHttpTest, EverythingPresentNeedsNoDownload) {
  InstanceSetup setup = Version();
  std::shared_ptr<ClientStarter> first = Prepared(setup);
  ASSERT_TRUE(AwaitStart(first->Start()).first);
  const int indexRequests = server_.RequestCount("/index.json");
  browser_->ClearMessages();

  std::shared_ptr<ClientStarter> second = Prepared(setup);
  std::vector<Report> ready = ReportsOf(browser_, "ready");
  ASSERT_EQ(1u, ready.size());
  EXPECT_EQ(ready[0].args->GetString(1).ToString(),
            ready[0].args->GetString(2).ToString());
  EXPECT_TRUE(second->GetDownloads().empty());
  // The version file written by the first start already has the right text, so there is nothing to
  // install.
  EXPECT_TRUE(second->GetInstalls().empty());
  // A local index with the right hash is used as it is, so the count stays at the value taken
  // after the first start.
  EXPECT_EQ(indexRequests, server_.RequestCount("/index.json"));

  ASSERT_TRUE(AwaitStart(second->Start()).first);
  EXPECT_TRUE(Progress(browser_, "downloading").empty());
  // Extraction has no cache: each start unpacks into a fresh folder with a random name, even when
  // nothing was downloaded.
  EXPECT_FALSE(Progress(browser_, "extracting").empty());
  EXPECT_NE(first->GetNativesDir(), second->GetNativesDir());
}

// Linux keeps one entry per thread of the process in /proc/self/task.
size_t ThreadCount() {
  return std::distance(fs::directory_iterator("/proc/self/task"),
                       fs::directory_iterator());
}

TEST_F(StarterHttpTest, ManyFilesAreCheckedByABoundedPool) {
  // 3000 asset objects, all present: one thread per file would show as
  // thousands of threads.
  std::string document = "{\"objects\":{";
  unsigned long long bytes = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string asset = "asset number " + std::to_string(i);
    const std::string hash = SHA1::from_string(asset);
    WriteFile(Work("assets/objects/" + hash.substr(0, 2) + "/" + hash), asset);
    document += std::string(i ? "," : "") + "\"a/" + std::to_string(i) +
                "\":{\"hash\":\"" + hash +
                "\",\"size\":" + std::to_string(asset.size()) + "}";
    bytes += asset.size();
  }
  document += "}}";
  InstanceSetup setup;
  CefRefPtr<CefDictionaryValue> index = CefDictionaryValue::Create();
  index->SetString("url", Serve("/many.json", document));
  setup.assetIndex = AssetIndex::Create("many", index);
  WriteFile(Work("versions/1.0/1.0.jar"), "jar");

  // Taken before Prepare(), so the server's and the browser's threads are not blamed on the pool.
  const size_t before = ThreadCount();
  size_t most = before;
  std::shared_ptr<ClientStarter> starter =
      setup.Build(callbacks_, work_.path());
  starter->Prepare();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // A timeout of zero makes the wait a mere poll, so the loop can sample the thread count while
  // the checks run. Prepared() would block and miss the peak.
  while (!WaitForReport(browser_, {"ready", "failed"}, milliseconds(0)) &&
         std::chrono::steady_clock::now() < deadline) {
    most = std::max(most, ThreadCount());
  }
  std::vector<Report> ready = ReportsOf(browser_, "ready");
  ASSERT_EQ(1u, ready.size()) << AllErrorIds(browser_).size();
  // The client jar has no expected size: its 3 bytes count on both sides.
  EXPECT_EQ(std::to_string(bytes + 3), ready[0].args->GetString(1).ToString());
  EXPECT_EQ(std::to_string(bytes + 3), ready[0].args->GetString(2).ToString());
  // most starts at before and can only grow, so the unsigned subtraction cannot wrap.
  EXPECT_LE(most - before, 66u);
}

// A file that is there without an expected size counts its size as present
// and as total; with one smaller file missing, nothing wraps.
TEST_F(StarterHttpTest, APresentFileWithoutASizeCountsOnBothSides) {
  const std::string missing = Body(10, 4);
  InstanceSetup setup;
  setup.libraries = {Library("lib/small.jar", false, {}, missing.size(),
                             Serve("/lib/small.jar", missing))};
  CefRefPtr<CefDictionaryValue> index = CefDictionaryValue::Create();
  index->SetString("url", Serve("/empty.json", "{\"objects\":{}}"));
  setup.assetIndex = AssetIndex::Create("empty", index);
  // The client jar, described without size or hash, is on disk.
  WriteFile(Work("versions/1.0/1.0.jar"), client_);
  CefRefPtr<cef_test::RecordingBrowser> window =
      cef_test::RecordingBrowser::Create();
  // Log lines go to a recorder of their own, where the message about the download size can be
  // looked up.
  callbacks_->SetLogListener(window);

  std::shared_ptr<ClientStarter> starter = Prepared(setup);
  std::vector<Report> ready = ReportsOf(browser_, "ready");
  ASSERT_EQ(1u, ready.size()) << AllErrorIds(browser_).size();
  // 3000 bytes present and 3010 in total leave 10 to fetch. If the jar counted as present but not
  // in the total, 10 - 3000 would wrap to a huge unsigned number.
  const unsigned long long total = client_.size() + missing.size();
  EXPECT_EQ(std::to_string(client_.size()),
            ready[0].args->GetString(1).ToString());
  EXPECT_EQ(std::to_string(total), ready[0].args->GetString(2).ToString());
  EXPECT_EQ(missing.size(), starter->GetTotalBytes());
  std::vector<std::string> lines =
      game_test::Messages(game_test::LogRows(window));
  EXPECT_NE(lines.end(),
            std::find(lines.begin(), lines.end(),
                      "Tessaline client 1.0 requires 10 bytes to download."));

  // The start's percentage runs up to 1 over the one download.
  ASSERT_TRUE(AwaitStart(starter->Start()).first) << AllErrorIds(browser_)[0];
  std::vector<CefRefPtr<CefDictionaryValue>> downloading =
      Progress(browser_, "downloading");
  ASSERT_FALSE(downloading.empty());
  for (const auto& progress : downloading)
    EXPECT_LE(progress->GetDouble("percent"), 1.0);
}

TEST_F(StarterHttpTest, AWrongLocalIndexIsReplacedOnlyByAGoodCopy) {
  InstanceSetup setup = Version();
  WriteFile(Work("assets/indexes/idx.json"), "{\"objects\":{}}");
  std::shared_ptr<ClientStarter> starter = Prepared(setup);
  ASSERT_EQ(1u, ReportsOf(browser_, "ready").size());
  EXPECT_EQ(1, server_.RequestCount("/index.json"));
  // The served document, with its two objects, replaced the local one.
  EXPECT_NE("{\"objects\":{}}", ReadFile(Work("assets/indexes/idx.json")));
  // The empty local index would have given three downloads: client, big and natives. The fourth is
  // the missing asset, known from the served index alone.
  EXPECT_EQ(4u, starter->GetDownloads().size());
}

}  // namespace

// With the descriptors used up at any step (few or none left for the index,
// the downloads, the natives, the game's pipe), every failure reaches the
// page: the preparation reports, the start's result comes, and the game
// either plays or fails, and ends. The shortage is the launcher's alone: the
// server runs in a process of its own and answers.
TEST_F(StarterHttpTest, RunningOutOfDescriptorsEndsInAReport) {
  ASSERT_TRUE(ServeFromAChildProcess());
  for (size_t spare : {0, 2, 4, 6, 8, 12, 24}) {
    SCOPED_TRACE("spare descriptors: " + std::to_string(spare));
    CefRefPtr<cef_test::RecordingBrowser> browser =
        cef_test::RecordingBrowser::Create();
    auto callbacks = std::make_shared<GameCallbacks>(3, browser, false);
    std::shared_ptr<ClientStarter> starter =
        Version().Build(callbacks, work_.path());
    tessaline_test::ScopedDescriptorShortage shortage(spare);
    starter->Prepare();
    ASSERT_TRUE(
        WaitForReport(browser, {"ready", "failed"}, milliseconds(20000)));
    if (ReportsOf(browser, "ready").empty())
      continue;
    boost::future<GameStarter::StartResult> start = starter->Start();
    ASSERT_TRUE(tessaline_test::WaitUntil([&] { return start.is_ready(); }));
    GameStarter::StartResult result = start.get();
    if (!result.first) {
      EXPECT_FALSE(AllErrorIds(browser).empty());
      continue;
    }
    auto ended = std::make_shared<std::atomic<bool>>(false);
    result.first->OnPlaying(
        result.second, nullptr,
        [ended](CefRefPtr<CefDictionaryValue>, bool) { *ended = true; });
    EXPECT_TRUE(
        WaitForReport(browser, {"playing", "failed"}, milliseconds(20000)));
    EXPECT_TRUE(tessaline_test::WaitUntil([&] { return ended->load(); }));
  }
}
