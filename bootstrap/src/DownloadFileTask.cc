/*
 * Downloads to the target file, one request per try, until a try succeeds, the user closes the
 * window or the tries run out. The result decides which follow-up goes to the front of the queue,
 * with this task as its `other`, so that the follow-up can read `message`. While send() blocks,
 * the progress callback updates the window and the close handler can abort the request.
 */
#include "DownloadFileTask.h"

#include <chrono>
#include <cstdio>
#include <ios>

#include "HTTPRequest.h"
#include "LogFile.h"
#include "StringUtilities.h"
#include "TaskRunner.h"
#include "Window.h"

namespace {

// Failed is the starting value and the only one that lets the loop try again.
enum class Outcome { Failed, Succeeded, Aborted };

}  // namespace

DownloadFileTask::DownloadFileTask(const std::string& url,
                                   const std::string& path,
                                   const std::string& text,
                                   int tries,
                                   const std::string& sha1,
                                   std::shared_ptr<Task> next,
                                   std::shared_ptr<Task> fallback,
                                   LogFile& log,
                                   TaskFactory& factory)
    : Task(log, factory),
      url(url),
      target(path),
      expectedSha1(sha1),
      text(text),
      tries(tries),
      next(std::move(next)),
      fallback(std::move(fallback)) {}

// The fraction is cut off, so 999999 of 1000000 bytes, 99.9999 percent, shows as 99, and 100 waits
// for the last byte.
int DownloadFileTask::progressPercent(unsigned long long received,
                                      unsigned long long total) {
  return static_cast<int>(static_cast<double>(received) * 100.0 /
                          static_cast<double>(total));
}

// One MB is 1000000 bytes, and unlike the percentage the text is rounded: 2500000 of 10000000
// gives "2.50 / 10.00 MB", while 999999 already reads 1.00.
std::string DownloadFileTask::progressText(unsigned long long received,
                                           unsigned long long total) {
  char line[64];
  // Even the largest 64-bit count takes 17 characters, so the line needs at most 17 + 3 + 17 + 3 =
  // 40 of the 64.
  std::snprintf(line, sizeof(line), "%.2f / %.2f MB",
                static_cast<double>(static_cast<float>(received) / 1000000.0f),
                static_cast<double>(static_cast<float>(total) / 1000000.0f));
  return line;
}

bool DownloadFileTask::run(TaskRunner& runner,
                           Platform*,
                           Window& window,
                           Settings&,
                           std::shared_ptr<Task>) {
  using Clock = std::chrono::steady_clock;
  window.prepare();
  Outcome outcome = Outcome::Failed;
  for (int attempt = 0; attempt < tries && outcome == Outcome::Failed;
       ++attempt) {
    // Set again for each try, so that the numbers of a failed one do not stay on display.
    window.setTitle(text);
    window.setText("");
    window.setIndeterminate(false);
    // Only the transfer's thread touches it while send() blocks.
    Clock::time_point lastDisplay = Clock::now();

    auto request = std::make_shared<HTTPRequest>(url);
    // Keeps the request from repeating by itself, so `tries` is the real number of requests.
    request->setNumberOfDownloadTries(1);
    // Truncating drops the bytes of an earlier try, which would otherwise spoil the hash.
    target.openFile(std::ios::out | std::ios::binary | std::ios::trunc);
    request->setOutputStream(target.stream());
    request->setOnProgress([&window, &lastDisplay](unsigned long long received,
                                                   unsigned long long total) {
      Clock::time_point now = Clock::now();
      // Limits the display to one update per 100 ms; a transfer that ends sooner may show no
      // numbers at all.
      if (std::chrono::duration_cast<std::chrono::milliseconds>(now -
                                                                lastDisplay)
              .count() <= 100)
        return;
      lastDisplay = now;
      window.setProgress(progressPercent(received, total));
      window.setText(progressText(received, total));
    });
    // The handler holds its own reference, so the request exists for as long as a close can reach
    // it.
    window.setOnClose([request] { request->abort(); });
    request->send();
    // The request ends with this try: a later close must not reach it.
    window.setOnClose(nullptr);
    // Closed before hashing, so that buffered bytes are in the file when getSHA1() reads it.
    target.close();

    const HTTPResponse& response = request->getResponse();
    // An error page also arrives as a finished transfer, so the code must be below 400 before the
    // hash is even looked at.
    if (response.getStatus() == HTTPResponse::Finished &&
        response.getResponseCode() < 400) {
      std::string sha1 = target.getSHA1();
      if (StringUtilities::sameSha1(sha1, expectedSha1)) {
        outcome = Outcome::Succeeded;
      } else {
        log << "Hash of download was " << sha1 << std::endl;
        log << "Hash expected was " << expectedSha1 << std::endl;
        log << "We tried to download file to " << target.getPath() << std::endl;
        showFailedFileSize();
        showDataOfFailedFile();
      }
    } else if (response.getStatus() == HTTPResponse::Aborted) {
      message = "Aborted";
      outcome = Outcome::Aborted;
    } else {
      message = "Failed to download";
    }
  }

  // addTaskNext() puts the follow-up ahead of entries already planned, so an install runs before
  // the start queued earlier.
  if (outcome == Outcome::Succeeded) {
    if (next)
      runner.addTaskNext(next, shared_from_this());
    return true;
  }
  // Removed before the fallback runs, so no later task finds a partial or wrong file.
  target.remove();
  if (fallback)
    runner.addTaskNext(fallback, shared_from_this());
  // After an abort the fallback is queued but not reached, because false ends the run.
  return outcome != Outcome::Aborted;
}

void DownloadFileTask::showFailedFileSize() {
  log << "Failed to download, hash mismatch" << std::endl;
  File file(target.getPath());
  long long size = 0;
  // Opening at the end makes tellg() the size. A file that cannot be opened counts as 0, and the
  // division drops the rest: 1023 bytes log as 0 kB.
  if (file.openFile(std::ios::in | std::ios::binary | std::ios::ate) &&
      file.isFileOpen()) {
    std::streamoff end = file.stream().tellg();
    if (end > 0)
      size = end;
  }
  file.close();
  log << "Size of downloaded file: " << size / 1024 << " kB" << std::endl;
}

void DownloadFileTask::showDataOfFailedFile() {
  File file(target.getPath());
  if (!file.openFile(std::ios::in | std::ios::binary) || !file.isFileOpen())
    return;
  char data[10] = {};
  file.stream().read(data, sizeof(data));
  file.close();
  // Text such as a proxy's HTML page is logged, while one byte of 128 or more suppresses the line.
  // The cast is needed where char is signed, since such bytes would be negative there.
  for (char byte : data) {
    if (static_cast<unsigned char>(byte) >= 128)
      return;
  }
  log << "Data of downloaded file starts width: \""
      << std::string(data, sizeof(data)) << "\" - Possibly bad proxy :("
      << std::endl;
}
