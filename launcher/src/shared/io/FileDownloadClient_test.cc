// The download client driven by a scripted request: the outcomes of every
// request status, the checks before the rename, progress deltas and the
// temporary file's life. The same client over real HTTP is covered in
// Downloadable_test.cc.

#include "shared/io/FileDownloadClient.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>
#include <boost/optional/optional_io.hpp>

#include "DownloadTestUtil.h"
#include "include/test/cef_test_log.h"
#include "shared/io/SHA1.h"
#include "test_support/scoped_temp_dir.h"

namespace fs = boost::filesystem;

namespace {

using download_test::ReadFile;
using download_test::WriteFile;

// A request whose status and response the test sets. Cancel may deliver
// the cancelled completion at once, as CEF may.
class ScriptedRequest : public CefURLRequest {
 public:
  // The response exists from the start with no status set, so a test has to call Respond before
  // the client can see a 2xx answer.
  explicit ScriptedRequest(const std::string& url)
      : request_(CefRequest::Create()), response_(CefResponse::Create()) {
    request_->SetURL(url);
  }

  // Only sets what the client will read. Nothing is delivered until the test calls
  // OnRequestComplete itself, which lets a test put a status in place before, between or after
  // chunks.
  void Respond(int status, const std::string& text) {
    status_ = UR_SUCCESS;
    response_->SetStatus(status);
    response_->SetStatusText(text);
  }
  void Fail(cef_errorcode_t error) {
    status_ = UR_FAILED;
    error_ = error;
  }
  // Leaves `error_` alone: for statuses other than UR_SUCCESS and UR_FAILED the client reports the
  // status number and never asks for the request error.
  void SetStatus(Status status) { status_ = status; }

  // Holds a reference, so the client lives as long as this request does, even when the fixture has
  // let go of it.
  CefRefPtr<CefURLRequestClient> client;
  bool completeInsideCancel = false;
  int cancels = 0;

  CefRefPtr<CefRequest> GetRequest() override { return request_; }
  CefRefPtr<CefURLRequestClient> GetClient() override { return client; }
  Status GetRequestStatus() override { return status_; }
  ErrorCode GetRequestError() override { return error_; }
  CefRefPtr<CefResponse> GetResponse() override { return response_; }
  // The status changes before the nested completion, so the client sees a cancelled request there.
  // ReportError sets `finished` before it calls Cancel, and that is what makes the nested
  // OnRequestComplete return at once; in the other order it would report a second error.
  void Cancel() override {
    ++cancels;
    status_ = UR_CANCELED;
    error_ = ERR_ABORTED;
    if (completeInsideCancel && client)
      client->OnRequestComplete(this);
  }

 private:
  CefRefPtr<CefRequest> request_;
  CefRefPtr<CefResponse> response_;
  Status status_ = UR_IO_PENDING;
  ErrorCode error_ = ERR_NONE;
  IMPLEMENT_REFCOUNTING(ScriptedRequest);
};

// Drives the client by calling its CEF methods directly on the test's thread, so the outcome of a
// call can be checked as soon as it returns. MakeClient sets up a client and request pair, Feed
// and OnRequestComplete play the network, and the callbacks are recorded in `completions_`,
// `errors_` and `deltas_`.
class FileDownloadClientTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.path();
    FileDownloadClient::SetTemporaryRoot(dir_);
  }
  // The root is static state shared by the whole process. An empty path puts back the folder
  // beside the target; without this the next user of the client would inherit this test's
  // directory.
  void TearDown() override { FileDownloadClient::SetTemporaryRoot(fs::path()); }

  // A client for `target` that records its callbacks, and a request for it.
  CefRefPtr<FileDownloadClient> MakeClient(
      const fs::path& target,
      unsigned long long expectedTotal = 0,
      boost::optional<unsigned long long> expectedSize = boost::none,
      boost::optional<std::string> expectedHash = boost::none) {
    // The records start afresh with each client, so a table-driven test can call this once per
    // case and still expect exactly one outcome.
    completions_ = 0;
    errors_.clear();
    deltas_.clear();
    client_ = new FileDownloadClient(
        [this](CefRefPtr<FileDownloadClient>) { ++completions_; },
        [this](CefRefPtr<FileDownloadClient>, int64_t received, int64_t total) {
          deltas_.emplace_back(received, total);
        },
        [this](CefRefPtr<FileDownloadClient>, LaunchError error) {
          errors_.push_back(error);
        },
        "Thing", target, expectedTotal, expectedSize, expectedHash);
    // Replacing the old request also drops its reference to the old client, so that client's
    // destructor runs here rather than at the assignment above. The URL is never contacted; it is
    // only what an error is expected to carry.
    request_ = new ScriptedRequest("http://127.0.0.1:1/thing.bin");
    request_->client = client_;
    return client_;
  }

  void Feed(const std::string& bytes) {
    client_->OnDownloadData(request_, bytes.data(), bytes.size());
  }

  // Files left in the private temporary folder.
  size_t TemporaryFiles() const { return download_test::TemporaryFiles(dir_); }

  // dir_/file.bin holding "old", the target that a failure must leave alone.
  fs::path OldTarget() {
    // Written anew on each call, so a case that follows a successful one starts from "old" again.
    fs::path target = dir_ / "file.bin";
    WriteFile(target, "old");
    return target;
  }

  // The one outcome was `id` with `details`; the old target and no
  // temporary file are left.
  void ExpectFailure(const std::string& id,
                     const std::string& details,
                     const fs::path& target) {
    // The ASSERT lines guard the element and the optional read after them. They return from this
    // helper only, not from the test that called it.
    EXPECT_EQ(0, completions_);
    ASSERT_EQ(1u, errors_.size());
    EXPECT_EQ(id, errors_[0].id);
    ASSERT_TRUE(errors_[0].details);
    EXPECT_EQ(details, *errors_[0].details);
    // The error names the target, which the page can still look at.
    EXPECT_EQ(target, errors_[0].file.value_or(fs::path()));
    EXPECT_EQ("old", ReadFile(target));
    EXPECT_EQ(0u, TemporaryFiles());
  }

  // Declared before `client_` and `request_` and therefore destroyed after them: a client still
  // holding a temporary file can unlink it before the directory's owner goes.
  tessaline_test::ScopedTempDir temp_{"fdc"};
  fs::path dir_;
  CefRefPtr<FileDownloadClient> client_;
  CefRefPtr<ScriptedRequest> request_;
  // A count rather than a flag, so that a completion delivered twice shows as 2.
  int completions_ = 0;
  // Pairs of received delta and total delta, in the order reported.
  std::vector<std::pair<int64_t, int64_t>> deltas_;
  std::vector<LaunchError> errors_;
};

TEST_F(FileDownloadClientTest, SuccessMovesTheWholeBodyIntoNewFolders) {
  // Neither "libraries" nor "a" exists, so the first rename fails, MoveOntoTarget makes both
  // folders, and the second rename succeeds.
  fs::path target = dir_ / "libraries" / "a" / "b.jar";
  MakeClient(target);
  Feed("hello ");
  // The body streams into a private folder, not the target.
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(1u, TemporaryFiles());
  // A copy, because GetTemporaryFile returns a reference to a member that is cleared once the file
  // has moved.
  fs::path tmp = client_->GetTemporaryFile();
  EXPECT_EQ(dir_ / ".downloads", tmp.parent_path());
  struct stat info;
  ASSERT_EQ(0, stat(tmp.parent_path().c_str(), &info));
  // The mask keeps the set-id and sticky bits as well, so the folder must have mode 0700 and
  // nothing more.
  EXPECT_EQ(0700u, info.st_mode & 07777);
  Feed("world");
  request_->Respond(200, "OK");
  client_->OnRequestComplete(request_);

  EXPECT_EQ(1, completions_);
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ("hello world", ReadFile(target));
  EXPECT_EQ(0u, TemporaryFiles());
  EXPECT_EQ(0, request_->cancels);
}

TEST_F(FileDownloadClientTest,
       WithoutARootTheTemporaryFolderIsBesideTheTarget) {
  // Undoes SetUp's root: only an empty root makes TemporaryDirectoryFor look at the target's
  // parent.
  FileDownloadClient::SetTemporaryRoot(fs::path());
  fs::path target = dir_ / "versions" / "v.json";
  EXPECT_EQ(dir_ / "versions" / ".downloads",
            FileDownloadClient::TemporaryDirectoryFor(target));
  fs::create_directories(target.parent_path());
  MakeClient(target);
  Feed("{}");
  EXPECT_EQ(dir_ / "versions" / ".downloads",
            client_->GetTemporaryFile().parent_path());
  request_->Respond(200, "OK");
  client_->OnRequestComplete(request_);
  EXPECT_EQ(1, completions_);
  EXPECT_EQ("{}", ReadFile(target));
}

TEST_F(FileDownloadClientTest, HttpStatusesOutside2xxFailAndKeepTheOldTarget) {
  struct Case {
    int status;
    const char* text;
    // The cases sit on both edges of the accepted range: 199 and 300 fail, 200 and 299 pass.
    bool success;
  } cases[] = {
      {200, "OK", true},         {299, "Whatever", true},
      {199, "Early", false},     {300, "Multiple Choices", false},
      {404, "Not Found", false}, {500, "Internal Server Error", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    fs::path target = OldTarget();
    MakeClient(target);
    // No size is expected, so an error page is written to the temporary file like any body. The
    // status decides only at completion, and the page must then be thrown away.
    Feed("error page or body");
    request_->Respond(c.status, c.text);
    client_->OnRequestComplete(request_);

    EXPECT_EQ(0u, TemporaryFiles());
    if (c.success) {
      EXPECT_EQ(1, completions_);
      EXPECT_TRUE(errors_.empty());
      EXPECT_EQ("error page or body", ReadFile(target));
      continue;
    }
    EXPECT_EQ(0, completions_);
    ASSERT_EQ(1u, errors_.size());
    const LaunchError& e = errors_[0];
    EXPECT_EQ(LaunchErrors::FAILED_TO_DOWNLOAD, e.id);
    EXPECT_EQ("HTTP " + std::to_string(c.status) + ": " + c.text, *e.details);
    EXPECT_EQ("http://127.0.0.1:1/thing.bin", *e.url);
    EXPECT_EQ("Thing", *e.displayName);
    EXPECT_EQ(target, e.file.value_or(fs::path()));
    // An HTTP status is not a system error, so it appears in the details alone.
    EXPECT_FALSE(e.errorCode);
    EXPECT_EQ("old", ReadFile(target));
  }
}

TEST_F(FileDownloadClientTest, RequestStatusesOtherThanSuccess) {
  struct Case {
    const char* name;
    // Puts the request into its final state; the loop delivers the completion afterwards.
    std::function<void(ScriptedRequest*)> end;
    const char* details;
  } cases[] = {
      {"failed", [](ScriptedRequest* r) { r->Fail(ERR_NAME_NOT_RESOLVED); },
       "Request error -105: ERR_NAME_NOT_RESOLVED"},
      {"timed out", [](ScriptedRequest* r) { r->Fail(ERR_TIMED_OUT); },
       "Request error -7: ERR_TIMED_OUT"},
      {"unknown", [](ScriptedRequest* r) { r->SetStatus(UR_UNKNOWN); },
       "Request status is 0"},
      // A cancellation the client did not make wrote no target: a failure.
      {"cancelled", [](ScriptedRequest* r) { r->SetStatus(UR_CANCELED); },
       "Request status is 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path target = OldTarget();
    MakeClient(target);
    Feed("partial");
    c.end(request_.get());
    client_->OnRequestComplete(request_);
    ExpectFailure(LaunchErrors::FAILED_TO_DOWNLOAD, c.details, target);
  }
}

TEST_F(FileDownloadClientTest, AParentThatIsAFileCannotBeCreated) {
  // With a regular file where the parent folder should be, the rename fails and so does making the
  // folder.
  WriteFile(dir_ / "blocker", "x");
  fs::path target = dir_ / "blocker" / "file.bin";
  MakeClient(target);
  Feed("data");
  request_->Respond(200, "OK");
  client_->OnRequestComplete(request_);
  ASSERT_EQ(1u, errors_.size());
  EXPECT_EQ(LaunchErrors::CANT_CREATE_DIRECTORY, errors_[0].id);
  // MoveOntoTarget names the parent in the error, and ReportError fills in the target only when no
  // file is named yet.
  EXPECT_EQ(dir_ / "blocker", *errors_[0].file);
  EXPECT_TRUE(errors_[0].errorCode);
  EXPECT_FALSE(errors_[0].details);
  EXPECT_EQ(0, completions_);
  EXPECT_EQ(0u, TemporaryFiles());
}

// The rename cannot cross file systems: a temporary folder on another one
// (here: the working directory named on shared memory) fails the move.
TEST_F(FileDownloadClientTest, ATemporaryFolderOnAnotherVolumeFailsTheMove) {
  struct stat shm, tmp;
  // The move fails only between two devices, so the test is skipped where shared memory is missing
  // or on the same device as the test directory.
  if (stat("/dev/shm", &shm) != 0 || stat(dir_.c_str(), &tmp) != 0 ||
      shm.st_dev == tmp.st_dev) {
    GTEST_SKIP() << "no second file system at hand";
  }
  fs::path elsewhere = fs::path("/dev/shm") / fs::unique_path("fdc-%%%%%%%%");
  FileDownloadClient::SetTemporaryRoot(elsewhere);
  // The target's parent exists, so create_directories makes nothing and reports no error; the
  // is_directory check then lets the second rename run, and its EXDEV is the one reported.
  fs::path target = OldTarget();
  MakeClient(target);
  Feed("data");
  request_->Respond(200, "OK");
  client_->OnRequestComplete(request_);
  ExpectFailure(LaunchErrors::FAILED_TO_MOVE_DOWNLOAD,
                "Attempting to move successful download to " + target.string(),
                target);
  EXPECT_EQ(EXDEV, errors_[0].errorCode.value());
  // ExpectFailure counts the files under `dir_`, not in this folder, so the cleanup has to be
  // checked here as well.
  EXPECT_EQ(0u, download_test::TemporaryFiles(elsewhere));
  fs::remove_all(elsewhere);
}

TEST_F(FileDownloadClientTest, AnExistingParentIsAccepted) {
  // With the parent in place the first rename succeeds, and MoveOntoTarget never gets as far as
  // making folders.
  fs::create_directories(dir_ / "assets");
  MakeClient(dir_ / "assets" / "x");
  Feed("data");
  request_->Respond(200, "OK");
  client_->OnRequestComplete(request_);
  EXPECT_EQ(1, completions_);
}

TEST_F(FileDownloadClientTest, TheFileIsCheckedBeforeItReplacesTheTarget) {
  const std::string body = "the real content";
  const std::string hash = SHA1::from_string(body);
  std::string upper = hash;
  for (char& ch : upper)
    ch = static_cast<char>(toupper(ch));
  const std::string other = SHA1::from_string("other");
  struct Case {
    const char* name;
    // boost::none switches that check off, so a row can exercise size or hash alone.
    boost::optional<unsigned long long> size;
    boost::optional<std::string> hash;
    std::string details;  // empty: success
  } cases[] = {
      {"size and hash match", body.size(), hash, ""},
      {"hash in upper case", boost::none, upper, ""},
      {"size differs", body.size() + 1, boost::none,
       "Filesize should be 17 but was 16"},
      {"hash differs", body.size(), other,
       "File hash should be " + other + " but was " + hash},
      // Not 40 hexadecimal digits: no hash given, the size decides.
      {"unusable hash", body.size(), std::string("xyz"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path target = OldTarget();
    // The expected total of 0 matters only to progress deltas. The body has 16 bytes: an expected
    // 17 gets past the check on arrival, which stops only bodies that are too long, and is caught
    // after the close. The wrong hash comes with the right size, because size is compared first.
    MakeClient(target, 0, c.size, c.hash);
    Feed(body);
    request_->Respond(200, "OK");
    client_->OnRequestComplete(request_);
    EXPECT_EQ(0u, TemporaryFiles());
    if (c.details.empty()) {
      EXPECT_EQ(1, completions_);
      EXPECT_TRUE(ReadFile(target) == body);
      continue;
    }
    ExpectFailure(LaunchErrors::FAILED_TO_DOWNLOAD, c.details, target);
  }
}

// A body that grows past the expected size fails at the chunk that takes
// it past, with the bytes received so far: the request is cancelled and
// nothing more is written, however much the server would still send. A
// status outside 2xx is the failure it names.
TEST_F(FileDownloadClientTest, ABodyPastTheExpectedSizeFailsAtOnce) {
  struct Case {
    int status;
    const char* text;
    std::string details;
  } cases[] = {
      {200, "OK", "Filesize should be 6 but was 8"},
      {404, "Not Found", "HTTP 404: Not Found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    fs::path target = OldTarget();
    MakeClient(target, 0, 6);
    // Set before any bytes, since the client reads the status in the middle of the body when the
    // size is exceeded.
    request_->Respond(c.status, c.text);
    Feed("1234");
    EXPECT_TRUE(errors_.empty()) << "within the size";
    // 4 bytes are written and 4 more arrive: 8 is past 6, so this chunk fails before any of it
    // reaches the file. The 8 in the message counts the refused chunk too.
    Feed("5678");
    EXPECT_EQ(1, request_->cancels);
    ExpectFailure(LaunchErrors::FAILED_TO_DOWNLOAD, c.details, target);
    // What still arrives, and the end, change nothing.
    Feed("9");
    client_->OnRequestComplete(request_);
    ExpectFailure(LaunchErrors::FAILED_TO_DOWNLOAD, c.details, target);
  }
}

TEST_F(FileDownloadClientTest, AnEmptyBodyIsAZeroByteFile) {
  struct Case {
    const char* name;
    boost::optional<unsigned long long> size;
    bool replacesOld;
  } cases[] = {{"no size given", boost::none, true},
               {"size 0", 0ull, true},
               {"size 3 expected", 3ull, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path target = OldTarget();
    MakeClient(target, 0, c.size, SHA1::from_string(""));
    // 204 is within 2xx, and no chunk was fed, so the temporary file is first created in
    // FinishTemporaryFile. With 3 bytes expected, the size check fails before the hash is looked
    // at.
    request_->Respond(204, "No Content");
    client_->OnRequestComplete(request_);
    if (c.replacesOld) {
      EXPECT_EQ(1, completions_);
      EXPECT_TRUE(fs::is_regular_file(target));
      EXPECT_EQ(0u, fs::file_size(target));
      EXPECT_EQ(0u, TemporaryFiles());
    } else {
      ExpectFailure(LaunchErrors::FAILED_TO_DOWNLOAD,
                    "Filesize should be 3 but was 0", target);
    }
  }
}

// A write that the file system refuses (here: past the file-size limit, as a
// full disk would) is a failure, never a short file reported as success.
TEST_F(FileDownloadClientTest, AFailedWriteIsAFailure) {
  fs::path target = OldTarget();
  struct sigaction ignore = {}, previous = {};
  // By default SIGXFSZ ends the process. Ignored, it lets write return EFBIG, which the client can
  // report.
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(0, sigaction(SIGXFSZ, &ignore, &previous));
  struct rlimit saved;
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
  struct rlimit limit = saved;
  // Only the soft limit is lowered; the hard one stays, so the old value can be put back without
  // privileges.
  limit.rlim_cur = 4096;
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));

  MakeClient(target);
  // The first 3000 bytes fit. Of the second chunk write takes 1096, up to 4096, and WriteAll's
  // next try for the remaining 1904 gets EFBIG.
  const std::string chunk(3000, 'x');
  for (int i = 0; i < 4 && errors_.empty(); ++i)
    Feed(chunk);
  // Reached only if every write appeared to succeed; completing the request then shows whether a
  // short file would pass.
  if (errors_.empty()) {
    request_->Respond(200, "OK");
    client_->OnRequestComplete(request_);
  }
  // The limit and the signal setting hold for the whole process, so both are restored before the
  // checks, whose failure output may itself go to a file.
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);

  ExpectFailure(LaunchErrors::FAILED_TO_DOWNLOAD,
                "Couldn't write to temporary file for download", target);
  EXPECT_EQ(EFBIG, errors_[0].errorCode.value());
  // A later completion of the cancelled request changes nothing.
  client_->OnRequestComplete(request_);
  EXPECT_EQ(1u, errors_.size());
  EXPECT_EQ(0, completions_);
}

TEST_F(FileDownloadClientTest,
       NoTemporaryFolderGivesOneErrorEvenWhenCancelCompletes) {
  // The working directory's place is taken by a file: no private folder.
  WriteFile(dir_ / "work", "x");
  FileDownloadClient::SetTemporaryRoot(dir_ / "work");
  // Must exist before the failing Feed, which writes the log line looked for at the end.
  cef_test::ScopedLogCapture log;
  MakeClient(dir_ / "file.bin");
  // Cancel now calls back into the client while ReportError is still running, the case its
  // `finished` flag and its reference to itself are there for.
  request_->completeInsideCancel = true;
  Feed("data");
  // The client already has its outcome, so this chunk must neither try the folder again nor cancel
  // a second time.
  Feed("more data");
  EXPECT_EQ(1, request_->cancels);
  ASSERT_EQ(1u, errors_.size());
  EXPECT_EQ(LaunchErrors::FAILED_TO_START_DOWNLOAD, errors_[0].id);
  EXPECT_EQ("Couldn't get a temporary directory", *errors_[0].details);
  EXPECT_TRUE(errors_[0].errorCode);
  EXPECT_EQ(dir_ / "file.bin", *errors_[0].file);
  EXPECT_EQ(0, completions_);
  client_->OnRequestComplete(request_);
  EXPECT_EQ(1u, errors_.size());
  EXPECT_FALSE(fs::exists(dir_ / "file.bin"));
  EXPECT_TRUE(log.Contains("Couldn't download " +
                           download_test::Quoted(dir_ / "file.bin") +
                           ": failed_to_start_download"));
}

// Past its first MiB a file is hashed on a thread of its own while it
// arrives; the verdict is the same.
TEST_F(FileDownloadClientTest, ALargeFileIsHashedWhileItArrives) {
  // The extra 123 bytes make the last chunk a partial one: 320 chunks of 16384 bytes, then 123.
  std::string body(5 * 1024 * 1024 + 123, '\0');
  // The `i / 4096` term makes neighbouring 4096-byte blocks differ, so swapping two adjacent ones
  // would change the hash.
  for (size_t i = 0; i < body.size(); ++i)
    body[i] = static_cast<char>(i * 31 + i / 4096);
  const std::string hash = SHA1::from_string(body);
  std::string altered = body;
  // One flipped bit leaves the length as it was, so the size check passes and only the hash can
  // tell.
  altered[4 * 1024 * 1024] ^= 0x20;
  struct Case {
    const char* name;
    const std::string* sent;
    int status;
    std::string details;  // empty: success
  } cases[] = {{"whole", &body, 200, ""},
               {"one byte differs", &altered, 200,
                "File hash should be " + hash + " but was " +
                    SHA1::from_string(altered)},
               // The hashing thread is stopped with the client.
               {"error answer", &body, 500, "HTTP 500: Status"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path target = OldTarget();
    MakeClient(target, 0, body.size(), hash);
    for (size_t at = 0; at < c.sent->size(); at += 16384)
      Feed(c.sent->substr(at, 16384));
    // With 500 the client fails before it asks the hasher for a result, so the hasher is dropped
    // with its work unclaimed.
    request_->Respond(c.status, "Status");
    client_->OnRequestComplete(request_);
    EXPECT_EQ(0u, TemporaryFiles());
    if (c.details.empty()) {
      EXPECT_EQ(1, completions_);
      EXPECT_TRUE(errors_.empty());
      EXPECT_TRUE(ReadFile(target) == body);
      continue;
    }
    ExpectFailure(LaunchErrors::FAILED_TO_DOWNLOAD, c.details, target);
  }
}

TEST_F(FileDownloadClientTest, AnEarlyOpenFailureIsTheOutcome) {
  WriteFile(dir_ / "work", "x");
  FileDownloadClient::SetTemporaryRoot(dir_ / "work");
  MakeClient(dir_ / "file.bin");
  // No bytes have arrived yet; OpenTemporaryFile reports the failure itself, which cancels the
  // request and settles the download.
  client_->OpenEarly(request_);
  EXPECT_EQ(1, request_->cancels);
  ASSERT_EQ(1u, errors_.size());
  EXPECT_EQ(LaunchErrors::FAILED_TO_START_DOWNLOAD, errors_[0].id);
  Feed("data");
  // Overwrites the cancelled status with a success, so only the client's `finished` flag keeps the
  // completion below from creating a file.
  request_->Respond(200, "OK");
  client_->OnRequestComplete(request_);
  EXPECT_EQ(1u, errors_.size());
  EXPECT_EQ(0, completions_);
  EXPECT_FALSE(fs::exists(dir_ / "file.bin"));

  // With a usable folder the early file takes the body as usual.
  FileDownloadClient::SetTemporaryRoot(dir_);
  errors_.clear();
  MakeClient(dir_ / "file.bin");
  client_->OpenEarly(request_);
  EXPECT_EQ(1u, TemporaryFiles());
  // The descriptor is already open, so the chunk goes into the early file and no second one is
  // made.
  Feed("data");
  request_->Respond(200, "OK");
  client_->OnRequestComplete(request_);
  EXPECT_EQ(1, completions_);
  EXPECT_EQ("data", ReadFile(dir_ / "file.bin"));
}

TEST_F(FileDownloadClientTest, ProgressIsReportedAsDeltas) {
  // The total starts at the expected 5000, so a reported 5000 is no change. Received goes 0, 1000,
  // 3000, which gives deltas of 1000 and 2000.
  MakeClient(dir_ / "a", 5000);
  client_->OnDownloadProgress(request_, 1000, 5000);
  client_->OnDownloadProgress(request_, 3000, 5000);
  EXPECT_EQ((std::vector<std::pair<int64_t, int64_t>>{{1000, 0}, {2000, 0}}),
            deltas_);

  deltas_.clear();
  // Starting from 0, the first report brings the whole 5000 as its total delta and the next one
  // brings 0.
  MakeClient(dir_ / "b", 0);
  client_->OnDownloadProgress(request_, 1000, 5000);
  client_->OnDownloadProgress(request_, 5000, 5000);
  EXPECT_EQ((std::vector<std::pair<int64_t, int64_t>>{{1000, 5000}, {4000, 0}}),
            deltas_);

  // An unknown length (-1) leaves the total where it was instead of
  // wrapping the owner's expected size.
  deltas_.clear();
  // Taken as a number, -1 would give a total delta of -1 - 700 = -701. Received bytes are still
  // counted: 100, then 200 more.
  MakeClient(dir_ / "c", 700);
  client_->OnDownloadProgress(request_, 100, -1);
  client_->OnDownloadProgress(request_, 300, -1);
  EXPECT_EQ((std::vector<std::pair<int64_t, int64_t>>{{100, 0}, {200, 0}}),
            deltas_);
}

TEST_F(FileDownloadClientTest, NothingIsReportedAfterTheOutcome) {
  MakeClient(dir_ / "a");
  Feed("abc");
  request_->Respond(200, "OK");
  client_->OnRequestComplete(request_);
  // The request still says success, so without the `finished` check this would create an empty
  // temporary file and move it over the target.
  client_->OnRequestComplete(request_);
  Feed("late");
  client_->OnDownloadProgress(request_, 7, 7);
  EXPECT_EQ(1, completions_);
  EXPECT_TRUE(errors_.empty());
  EXPECT_TRUE(deltas_.empty());
  EXPECT_EQ("abc", ReadFile(dir_ / "a"));
  EXPECT_EQ(0u, TemporaryFiles());
  EXPECT_FALSE(
      client_->GetAuthCredentials(false, "h", 80, "r", "basic", nullptr));
}

TEST_F(FileDownloadClientTest, AClientReleasedWithoutOutcomeLeavesNoFile) {
  MakeClient(dir_ / "a");
  Feed("abc");
  EXPECT_EQ(1u, TemporaryFiles());
  // The request holds the other reference. Both must go before the destructor runs, and with no
  // outcome reached it is the destructor that closes and unlinks the file.
  request_->client = nullptr;
  client_ = nullptr;
  EXPECT_EQ(0u, TemporaryFiles());
  EXPECT_FALSE(fs::exists(dir_ / "a"));
}

TEST(ErrorCodeToStringTest, KnownCodesByNameOthersAsUnknown) {
  struct Case {
    // A plain int, so that rows can hold values the switch does not list. -208 lies among the
    // listed certificate codes without being one of them. The numbers come from CEF's header, so a
    // renumbered code such as ERR_CERT_END would fail here.
    int code;
    const char* text;
  } cases[] = {
      {0, "Request error 0: ERR_NONE"},
      {-2, "Request error -2: ERR_FAILED"},
      {-7, "Request error -7: ERR_TIMED_OUT"},
      {-105, "Request error -105: ERR_NAME_NOT_RESOLVED"},
      {-213, "Request error -213: ERR_CERT_END"},
      {-324, "Request error -324: ERR_EMPTY_RESPONSE"},
      {-501, "Request error -501: ERR_INSECURE_RESPONSE"},
      {-208, "UNKNOWN/-208"},
      {-999, "UNKNOWN/-999"},
      {1, "UNKNOWN/1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(
        c.text,
        ErrorCodeToString(static_cast<cef_errorcode_t>(c.code)).ToString());
  }
}

TEST(NormalizeSHA1Test, FortyHexDigitsInAnyCase) {
  const std::string lower = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
  // Comparing a string with an optional also fails when the optional is empty, so this checks both
  // that the text is accepted and what is returned.
  EXPECT_EQ(lower, NormalizeSHA1(lower));
  EXPECT_EQ(lower, NormalizeSHA1("DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"));
  EXPECT_FALSE(NormalizeSHA1(""));
  // 39 and 41 digits fail on length alone. The last two rows have the right length of 40, so it is
  // the check of each character that rejects the "g" and the leading space, which is not trimmed.
  EXPECT_FALSE(NormalizeSHA1(lower.substr(1)));
  EXPECT_FALSE(NormalizeSHA1(lower + "0"));
  EXPECT_FALSE(NormalizeSHA1("ga39a3ee5e6b4b0d3255bfef95601890afd80709"));
  EXPECT_FALSE(NormalizeSHA1(" a39a3ee5e6b4b0d3255bfef95601890afd80709"));
}

}  // namespace
