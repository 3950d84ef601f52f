// Downloads over real HTTP from the loopback content server: what lands on
// disk, the byte counters, and the outcome of every fault the server can
// inject.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>

#include "DownloadTestUtil.h"
#include "content_server.h"
#include "include/test/cef_test_threads.h"
#include "include/test/cef_test_urlrequest.h"
#include "shared/io/Downloadable.h"
#include "shared/io/FileDownloadClient.h"
#include "shared/io/SHA1.h"
#include "test_support/scoped_temp_dir.h"
#include "test_support/wait_until.h"

namespace fs = boost::filesystem;
using std::chrono::milliseconds;
using tessaline_test::ContentServer;

namespace {

using download_test::Quoted;
using download_test::ReadFile;
using download_test::WriteFile;

// Bytes that differ from position to position, so a shifted or partial
// copy does not match.
std::string Body(size_t size) {
  std::string body(size, '\0');
  // The product alone would repeat every 256 bytes; i / 251 breaks that. Byte 0 is 0, while byte
  // 256 is 0 + 1 = 1.
  for (size_t i = 0; i < size; ++i)
    body[i] = static_cast<char>((i * 7919 + i / 251) & 0xff);
  return body;
}

boost::shared_future<boost::optional<std::string>> Hash(
    boost::optional<std::string> hash) {
  // Ready from the start, so neither Prepare nor Download ever waits for a hash in these tests. An
  // empty optional means that no hash is known.
  return boost::make_ready_future(hash).share();
}

// Waits for a download's outcome without blocking the browser threads.
boost::optional<LaunchError> Await(
    boost::future<boost::optional<LaunchError>> future) {
  // Polls with a time limit, so a future that never becomes ready fails the test instead of
  // hanging it in get().
  if (!tessaline_test::WaitUntil([&] { return future.is_ready(); })) {
    ADD_FAILURE() << "download did not end";
    // ADD_FAILURE does not leave the function, so some error must be returned. Its id matches none
    // that the tests expect.
    return LaunchError("test_timed_out");
  }
  return future.get();
}

// The error names `target` as its file, and its serialised "exists" is
// `exists` ("file", or "" for false).
void ExpectNamesTarget(const LaunchError& error,
                       const fs::path& target,
                       const std::string& exists) {
  // The fallback to an empty path turns a missing file into a failed comparison instead of reading
  // an empty optional.
  EXPECT_EQ(target, error.file.value_or(fs::path()));
  // The child is valid only while its parent lives.
  CefRefPtr<CefDictionaryValue> serialized = error.Serialize();
  CefRefPtr<CefDictionaryValue> file = serialized->GetDictionary("file");
  // Guards the calls on `file` below. In a helper an ASSERT returns only from the helper, so the
  // calling test goes on.
  ASSERT_TRUE(file);
  EXPECT_EQ(target.string(), file->GetString("path").ToString());
  if (exists.empty()) {
    // "exists" is either a string or a boolean. The type is checked first because GetBool also
    // gives false for a value of another type.
    EXPECT_EQ(VTYPE_BOOL, file->GetType("exists"));
    EXPECT_FALSE(file->GetBool("exists"));
  } else {
    EXPECT_EQ(exists, file->GetString("exists").ToString());
  }
}

class DownloadTest : public testing::Test {
 protected:
  void SetUp() override {
    work_ = temp_.path();
    FileDownloadClient::SetTemporaryRoot(work_);
    ASSERT_TRUE(server_.Start());
  }
  void TearDown() override {
    server_.Stop();
    FileDownloadClient::SetTemporaryRoot(fs::path());
  }

  std::function<void(LogEntry)> Log() {
    return [this](LogEntry entry) {
      // Prepare logs on the test's thread and Download on the IO thread, so the vector needs the
      // lock.
      std::lock_guard<std::mutex> hold(logLock_);
      log_.push_back(entry);
    };
  }
  std::vector<LogEntry> LogLines() {
    std::lock_guard<std::mutex> hold(logLock_);
    // Returns a copy, which the test can read without holding the lock.
    return log_;
  }
  size_t TemporaryFiles() const { return download_test::TemporaryFiles(work_); }

  cef_test::ScopedBrowserThreads threads_;
  ContentServer server_;
  tessaline_test::ScopedTempDir temp_{"dl"};
  fs::path work_;
  std::mutex logLock_;
  std::vector<LogEntry> log_;
};

TEST_F(DownloadTest, AMissingFileIsFetchedWholeAndThenKept) {
  const std::string body = Body(300 * 1024);
  server_.AddFile("/lib/a.jar", body);
  // Neither "libraries" nor "org" exists yet, so the download has to create the parent folders
  // too.
  fs::path target = work_ / "libraries" / "org" / "a.jar";
  auto d = std::make_shared<Downloadable>(server_.Url("/lib/a.jar"), target,
                                          "a.jar", boost::none,
                                          Hash(SHA1::from_string(body)), true);
  // A missing file is no error and logs nothing, which is why exactly one line is expected after
  // the download.
  EXPECT_FALSE(d->Prepare(Log()));
  EXPECT_EQ(DownloadableState::MISSING, d->state);

  EXPECT_FALSE(Await(d->Download(Log())));
  EXPECT_EQ(DownloadableState::DOWNLOADING, d->state);
  // Compared inside EXPECT_TRUE so that a mismatch does not print 300 KiB of binary data.
  EXPECT_TRUE(ReadFile(target) == body);
  // No size was given: it starts at 0 and follows the server's total.
  EXPECT_EQ(body.size(), d->received.get());
  EXPECT_EQ(body.size(), d->expectedSize.get());
  EXPECT_EQ(0u, TemporaryFiles());
  std::vector<LogEntry> log = LogLines();
  ASSERT_EQ(1u, log.size());
  EXPECT_EQ(LogEntry::LEVEL_INFO, log[0].level);
  EXPECT_EQ("Successfully downloaded " + server_.Url("/lib/a.jar") + " to " +
                Quoted(target),
            log[0].message);

  // The next check keeps the file: nothing is fetched again.
  auto again = std::make_shared<Downloadable>(
      server_.Url("/lib/a.jar"), target, "a.jar", body.size(),
      Hash(SHA1::from_string(body)), true);
  EXPECT_FALSE(again->Prepare(Log()));
  EXPECT_EQ(DownloadableState::READY, again->state);
  // The object that did the download also accepts its own result: Prepare judges the file afresh
  // and moves the state from DOWNLOADING to READY.
  EXPECT_FALSE(d->Prepare(Log()));
  EXPECT_EQ(DownloadableState::READY, d->state);
  // Counts requests over the whole test, so a fetch caused by either later Prepare would make it
  // 2.
  EXPECT_EQ(1, server_.RequestCount("/lib/a.jar"));
}

TEST_F(DownloadTest, AWrongFileIsDeletedAndFetchedWithTheRightCounts) {
  const std::string body = Body(5000);
  server_.AddFile("/obj", body);
  fs::path target = work_ / "obj";
  // Three bytes against an expected 5000. With checkHash false the size alone condemns the file,
  // and Prepare deletes it.
  WriteFile(target, "abc");
  Downloadable d(server_.Url("/obj"), target, "obj", body.size(),
                 Hash(boost::none), false);
  EXPECT_FALSE(d.Prepare(Log()));
  // Empty rather than 0: the 3 bytes of the deleted file no longer count.
  EXPECT_FALSE(d.received);
  // An empty log function is allowed for Download, though not for Prepare.
  EXPECT_FALSE(Await(d.Download(std::function<void(LogEntry)>())));
  EXPECT_TRUE(ReadFile(target) == body);
  EXPECT_EQ(5000u, d.received.get());
  EXPECT_EQ(5000u, d.expectedSize.get());

  // Bytes already present stay counted; the download's bytes add to them.
  d.received = 100;
  EXPECT_FALSE(Await(d.Download(Log())));
  EXPECT_EQ(5100u, d.received.get());
  EXPECT_EQ(2, server_.RequestCount("/obj"));
}

// An asset index that is wrong stays until its download has succeeded: a
// failed fetch loses nothing, a good one replaces it.
TEST_F(DownloadTest, AKeptFileIsReplacedOnlyBySuccess) {
  const std::string body = "{\"objects\":{}}";
  server_.AddFile("/index.json", body);
  // The file is known to the server but answered with an error until ClearBehaviour is called.
  server_.SetStatus("/index.json", 503, "busy");
  fs::path target = work_ / "assets" / "indexes" / "1.9.json";
  fs::create_directories(target.parent_path());
  WriteFile(target, "{\"objects\":{\"old\":1}}");
  Downloadable d(server_.Url("/index.json"), target, "1.9.json", body.size(),
                 Hash(SHA1::from_string(body)), true);
  d.keepUntilReplaced = true;
  // No error although the hash is wrong. CHECKING together with an empty `received` is how a kept
  // wrong file shows.
  EXPECT_FALSE(d.Prepare(Log()));
  EXPECT_EQ(DownloadableState::CHECKING, d.state);
  EXPECT_FALSE(d.received);
  EXPECT_EQ(
      "Keeping Local file " + target.string() + " until a download replaces it",
      LogLines().back().message);
  // Here an error is the expected result, and the old index must survive it.
  EXPECT_TRUE(Await(d.Download(Log())));
  EXPECT_EQ("{\"objects\":{\"old\":1}}", ReadFile(target));

  server_.ClearBehaviour("/index.json");
  // The same object is used again without another Prepare: a failed download does not prevent the
  // next.
  boost::optional<LaunchError> error = Await(d.Download(Log()));
  // The message is evaluated only when the expectation fails, so `error` is not dereferenced while
  // it is empty.
  EXPECT_FALSE(error) << error->id << ": " << error->details.value_or("");
  EXPECT_EQ(body, ReadFile(target));
  EXPECT_FALSE(d.Prepare(Log()));
  EXPECT_EQ(DownloadableState::READY, d.state);
}

TEST_F(DownloadTest, AnswersThatStillLandWhole) {
  const std::string body = Body(20000);
  const std::string hash = SHA1::from_string(body);
  struct Case {
    const char* name;
    const char* path;
    std::function<void(ContentServer&)> setup;
  } cases[] = {
      {"redirect", "/moved",
       [](ContentServer& s) { s.SetRedirect("/moved", "/f"); }},
      // No length announced: the total stays at the expected size.
      {"chunked", "/f", [](ContentServer& s) { s.SetChunked("/f"); }},
      // Bytes beyond the announced length are not part of the file. (Last:
      // the excess may stay on the kept-alive connection and spoil the
      // answer to the next request on it.)
      {"long body", "/f",
       [](ContentServer& s) { s.SetLongBody("/f", "junk"); }},
  };
  server_.AddFile("/f", body);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.setup(server_);
    fs::path target = work_ / "f";
    // Prepare is not called, so the old file is still there when the download ends and has to be
    // replaced, not just created.
    WriteFile(target, "old");
    Downloadable d(server_.Url(c.path), target, "f", body.size(), Hash(hash),
                   true);
    boost::optional<LaunchError> error = Await(d.Download(Log()));
    EXPECT_FALSE(error) << error->id << ": " << error->details.value_or("");
    EXPECT_TRUE(ReadFile(target) == body);
    // For the long body this is 20000, not 20004: the four excess bytes are neither stored nor
    // counted.
    EXPECT_EQ(body.size(), d.received.get());
    EXPECT_EQ(body.size(), d.expectedSize.get());
    EXPECT_EQ(0u, TemporaryFiles());
    // The later cases share "/f", so a behaviour left in place would mix with theirs.
    server_.ClearBehaviour(c.path);
  }
}

TEST_F(DownloadTest, EveryFaultFailsAndLeavesTheTargetAlone) {
  const size_t size = 64 * 1024;
  const std::string body = Body(size);
  const std::string hash = SHA1::from_string(body);
  std::string altered = body;
  // Flips one bit of byte 32768. The length stays right, so only the hash can tell the bodies
  // apart.
  altered[size / 2] ^= 1;
  struct Case {
    const char* name;
    std::function<void(ContentServer&)> setup;
    std::string id;
    std::string details;  // a prefix of the error's details
  } cases[] = {
      {"404", [](ContentServer& s) { s.SetStatus("/f", 404, "gone"); },
       LaunchErrors::FAILED_TO_DOWNLOAD, "HTTP 404: Not Found"},
      {"500", [](ContentServer& s) { s.SetStatus("/f", 500, "oops"); },
       LaunchErrors::FAILED_TO_DOWNLOAD, "HTTP 500: Internal Server Error"},
      {"redirect to nothing",
       [](ContentServer& s) { s.SetRedirect("/f", "/nothing"); },
       LaunchErrors::FAILED_TO_DOWNLOAD, "HTTP 404: Not Found"},
      {"reset part-way", [](ContentServer& s) { s.SetResetAfter("/f", 1000); },
       LaunchErrors::FAILED_TO_DOWNLOAD, "Request error -"},
      {"short body", [](ContentServer& s) { s.SetShortBody("/f", 1000); },
       LaunchErrors::FAILED_TO_DOWNLOAD, "Request error -"},
      {"short chunked body",
       [](ContentServer& s) {
         // Both are set because a chunked answer announces no length, so the cut cannot be noticed
         // by comparing byte counts.
         s.SetChunked("/f");
         s.SetShortBody("/f", 1000);
       },
       LaunchErrors::FAILED_TO_DOWNLOAD, "Request error -"},
      {"other bytes",
       [&](ContentServer& s) { s.SetBodyOverride("/f", altered); },
       LaunchErrors::FAILED_TO_DOWNLOAD,
       "File hash should be " + hash + " but was " +
           SHA1::from_string(altered)},
      {"fewer bytes, honestly announced",
       [&](ContentServer& s) { s.SetBodyOverride("/f", body.substr(0, 10)); },
       LaunchErrors::FAILED_TO_DOWNLOAD,
       "Filesize should be " + std::to_string(size) + " but was 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case changes the same path, so the previous behaviour is removed before the next is
    // set up.
    server_.ClearBehaviour("/f");
    server_.AddFile("/f", body);
    c.setup(server_);
    {
      std::lock_guard<std::mutex> hold(logLock_);
      // Emptied for each case, because exactly one line is expected from each download.
      log_.clear();
    }
    fs::path target = work_ / "dir" / "f";
    fs::create_directories(target.parent_path());
    WriteFile(target, "old");
    Downloadable d(server_.Url("/f"), target, "Display f", size, Hash(hash),
                   true);
    boost::optional<LaunchError> error = Await(d.Download(Log()));
    // Ends the test at once, since the lines below dereference the error.
    ASSERT_TRUE(error);
    EXPECT_EQ(c.id, error->id);
    ASSERT_TRUE(error->details);
    // Position 0 makes this a prefix match, so the network cases need not name an exact error
    // code. The 10-byte body fails both size and hash, and the expected text shows that the size
    // is the one reported.
    EXPECT_EQ(0u, error->details->find(c.details)) << *error->details;
    EXPECT_EQ(server_.Url("/f"), *error->url);
    EXPECT_EQ("Display f", *error->displayName);
    // The page sees the old target, not the removed temporary file.
    ExpectNamesTarget(*error, target, "file");
    EXPECT_EQ(DownloadableState::DOWNLOADING, d.state);
    // Along with the empty temporary folder, this shows that a failed download neither replaces
    // nor damages what was there.
    EXPECT_EQ("old", ReadFile(target));
    EXPECT_EQ(0u, TemporaryFiles());
    std::vector<LogEntry> log = LogLines();
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(LogEntry::LEVEL_ERROR, log[0].level);
    EXPECT_EQ(
        "Unable to download " + server_.Url("/f") + " to " + Quoted(target),
        log[0].message);
  }
}

// A server that answers with a body that never ends: the download fails
// once the body has passed the file's size, instead of writing until the
// disk is full, and the server finds the connection closed.
TEST_F(DownloadTest, ABodyThatNeverEndsFailsPastTheExpectedSize) {
  const size_t size = 64 * 1024;
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), length));
  ASSERT_EQ(0, listen(listener, 1));
  ASSERT_EQ(
      0, getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length));
  std::atomic<bool> stop{false};
  std::thread server([listener, &stop] {
    int peer = accept(listener, nullptr, nullptr);
    if (peer < 0)
      return;
    char request[4096];
    ssize_t got = recv(peer, request, sizeof(request), 0);
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
        "Connection: close\r\n\r\n";
    const std::string chunk(64 * 1024, 'x');
    if (got > 0 && send(peer, head.data(), head.size(), MSG_NOSIGNAL) > 0) {
      // Until the client goes.
      while (!stop) {
        if (send(peer, chunk.data(), chunk.size(), MSG_NOSIGNAL) <= 0)
          break;
      }
    }
    close(peer);
  });

  const std::string url =
      "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) +
      "/endless";
  fs::path target = work_ / "endless.bin";
  Downloadable d(url, target, "endless.bin", size, Hash(boost::none), true);
  boost::optional<LaunchError> error = Await(d.Download(Log()));
  stop = true;  // should the client still be reading
  server.join();
  close(listener);
  ASSERT_TRUE(error);
  EXPECT_EQ(LaunchErrors::FAILED_TO_DOWNLOAD, error->id);
  ASSERT_TRUE(error->details);
  const std::string prefix =
      "Filesize should be " + std::to_string(size) + " but was ";
  ASSERT_EQ(0u, error->details->find(prefix)) << *error->details;
  const unsigned long long received =
      std::stoull(error->details->substr(prefix.size()));
  EXPECT_GT(received, size);
  // At most a receive buffer or two past the size.
  EXPECT_LT(received, size + 1024 * 1024);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(0u, TemporaryFiles());
}

TEST_F(DownloadTest, AStalledServerTimesOut) {
  // Both values lie well below the 5 seconds allowed further down, which leaves room for a slow
  // machine.
  cef_test::ScopedURLRequestTimeouts timeouts(milliseconds(2000),
                                              milliseconds(500));
  const std::string body = Body(10000);
  struct Case {
    const char* name;
    std::function<void(ContentServer&)> setup;
  } cases[] = {
      {"before the headers",
       [](ContentServer& s) {
         s.SetStallBeforeHeaders("/f", ContentServer::kForever);
       }},
      {"inside the body",
       [](ContentServer& s) {
         // 4000 of the 10000 bytes arrive first, so this download fails after it has already
         // received data.
         s.SetStallInBody("/f", 4000, ContentServer::kForever);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.ClearBehaviour("/f");
    server_.AddFile("/f", body);
    c.setup(server_);
    fs::path target = work_ / "f";
    WriteFile(target, "old");
    Downloadable d(server_.Url("/f"), target, "f", body.size(),
                   Hash(boost::none), true);
    auto start = std::chrono::steady_clock::now();
    boost::optional<LaunchError> error = Await(d.Download(Log()));
    // An error that comes too late is a failure as well, even with the right id and details.
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::seconds(5));
    ASSERT_TRUE(error);
    EXPECT_EQ(LaunchErrors::FAILED_TO_DOWNLOAD, error->id);
    EXPECT_EQ("Request error -7: ERR_TIMED_OUT", *error->details);
    ExpectNamesTarget(*error, target, "file");
    EXPECT_EQ("old", ReadFile(target));
    EXPECT_EQ(0u, TemporaryFiles());
    // The stalls have no end of their own, so they are released before the next case uses the
    // server.
    server_.ReleaseAll();
  }
}

TEST_F(DownloadTest, AnEmptyBodyCreatesAnEmptyFile) {
  server_.AddFile("/empty", "");
  fs::path target = work_ / "assets" / "objects" / "da" / "empty";
  // A given size of 0 differs from none: the download must deliver exactly 0 bytes. The hash is
  // checked too, as it is ready even though checkHash is false.
  Downloadable d(server_.Url("/empty"), target, "empty", 0ull,
                 Hash(SHA1::from_string("")), false);
  EXPECT_FALSE(Await(d.Download(Log())));
  EXPECT_TRUE(fs::is_regular_file(target));
  EXPECT_EQ(0u, fs::file_size(target));
  EXPECT_EQ(0u, d.received.get());
}

TEST_F(DownloadTest, RequestsThatCannotStartOrConnectFail) {
  // An empty URL starts no request at all.
  fs::path target = work_ / "f";
  // The local file is not looked at, so the empty URL alone decides the outcome.
  Downloadable empty("", target, "f", boost::none, Hash(boost::none), true);
  boost::optional<LaunchError> error = Await(empty.Download(Log()));
  ASSERT_TRUE(error);
  EXPECT_EQ(LaunchErrors::FAILED_TO_START_DOWNLOAD, error->id);
  EXPECT_EQ(target, *error->file);
  // The failure to start is logged once, though no client callback ever runs.
  EXPECT_EQ(1u, LogLines().size());

  // Nothing listens any more.
  std::string url = server_.Url("/f");
  // The URL was read while the server still ran, so it names a port where nothing listens now.
  server_.Stop();
  Downloadable refused(url, target, "f", boost::none, Hash(boost::none), true);
  error = Await(refused.Download(Log()));
  ASSERT_TRUE(error);
  EXPECT_EQ(LaunchErrors::FAILED_TO_DOWNLOAD, error->id);
  EXPECT_EQ("Request error -102: ERR_CONNECTION_REFUSED", *error->details);
  // The empty string asks for "exists" to be false, as no file was there before and none may be
  // created.
  ExpectNamesTarget(*error, target, "");
  EXPECT_FALSE(fs::exists(target));
}

// The start pipeline's run of downloads: in list order, each file whole
// before the next is requested, the hooks around each, on IO but for the
// first, and the first failure ends the run with nothing after it
// requested.
TEST_F(DownloadTest, FilesInTurnLandInOrderAndStopAtTheFirstFailure) {
  auto file = [&](const std::string& name, const std::string& body) {
    server_.AddFile("/" + name, body);
    return std::make_shared<Downloadable>(
        server_.Url("/" + name), work_ / "in-turn" / name, name, body.size(),
        Hash(SHA1::from_string(body)), true);
  };
  std::vector<std::string> calls;
  bool offIO = false;
  auto onStart = [&](const std::shared_ptr<Downloadable>& d) {
    offIO |= !calls.empty() && !CefCurrentlyOn(TID_IO);
    // The one before has landed whole; this one is not asked for yet.
    if (!calls.empty()) {
      EXPECT_EQ("done", calls.back().substr(0, 4));
    }
    EXPECT_EQ(0, server_.RequestCount("/" + d->displayName));
    calls.push_back("start " + d->displayName);
  };
  auto onDone = [&](const std::shared_ptr<Downloadable>& d) {
    offIO |= !CefCurrentlyOn(TID_IO);
    EXPECT_TRUE(fs::exists(d->target));
    EXPECT_EQ(d->expectedSize.get(), d->received.get());
    calls.push_back("done " + d->displayName);
  };

  std::vector<std::shared_ptr<Downloadable>> files{
      file("a", Body(5000)), file("b", Body(1)), file("c", Body(70000))};
  EXPECT_FALSE(Downloadable::DownloadInTurn(files, Log(), onStart, onDone));
  EXPECT_EQ((std::vector<std::string>{"start a", "done a", "start b", "done b",
                                      "start c", "done c"}),
            calls);
  EXPECT_FALSE(offIO);
  EXPECT_TRUE(ReadFile(work_ / "in-turn" / "c") == Body(70000));
  EXPECT_EQ(3u, LogLines().size());
  EXPECT_EQ(1, server_.ConnectionCount());

  // A failure in the middle: the files after it are never requested.
  calls.clear();
  server_.SetStatus("/e", 404, "gone");
  files = {file("d", Body(10)), file("e", Body(10)), file("f", Body(10))};
  boost::optional<LaunchError> error =
      Downloadable::DownloadInTurn(files, Log(), onStart, onDone);
  ASSERT_TRUE(error);
  EXPECT_EQ(LaunchErrors::FAILED_TO_DOWNLOAD, error->id);
  EXPECT_EQ(work_ / "in-turn" / "e", *error->file);
  EXPECT_EQ((std::vector<std::string>{"start d", "done d", "start e"}), calls);
  EXPECT_EQ(0, server_.RequestCount("/f"));
  EXPECT_FALSE(fs::exists(work_ / "in-turn" / "f"));

  // A hook that throws ends the run as an internal error.
  files = {file("g", Body(10)), file("h", Body(10))};
  error = Downloadable::DownloadInTurn(
      files, Log(), nullptr, [](const std::shared_ptr<Downloadable>&) {
        throw std::runtime_error("no room");
      });
  ASSERT_TRUE(error);
  EXPECT_EQ(LaunchErrors::INTERNAL_ERROR, error->id);
  EXPECT_EQ("Downloading the files: no room", *error->details);
  EXPECT_EQ(0, server_.RequestCount("/h"));

  // Nothing to fetch: nothing is called.
  calls.clear();
  EXPECT_FALSE(Downloadable::DownloadInTurn({}, Log(), onStart, onDone));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(0u, TemporaryFiles());
}

TEST(DownloadWithoutThreadsTest, AFailedPostIsAFailureToStart) {
  // No IO thread: the download cannot even be posted. The caller still gets
  // a launch error, not a broken promise.
  Downloadable d("http://127.0.0.1:1/f", "/nonexistent/f", "f", boost::none,
                 Hash(boost::none), true);
  boost::future<boost::optional<LaunchError>> future =
      d.Download(std::function<void(LogEntry)>());
  ASSERT_TRUE(future.is_ready());
  boost::optional<LaunchError> error = future.get();
  ASSERT_TRUE(error);
  EXPECT_EQ(LaunchErrors::FAILED_TO_START_DOWNLOAD, error->id);
  EXPECT_EQ("http://127.0.0.1:1/f", *error->url);

  // A run of downloads ends with the same error, not a wait for ever.
  auto shared = std::make_shared<Downloadable>(d);
  error = Downloadable::DownloadInTurn(
      {shared, shared}, std::function<void(LogEntry)>(), nullptr, nullptr);
  ASSERT_TRUE(error);
  EXPECT_EQ(LaunchErrors::FAILED_TO_START_DOWNLOAD, error->id);
}

}  // namespace
