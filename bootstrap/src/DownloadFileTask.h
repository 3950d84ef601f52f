// Fetches one file, with several tries and a check of its SHA-1, then queues
// its install task (success) or its failure task right after itself.

#ifndef BOOTSTRAP_SRC_DOWNLOADFILETASK_H_
#define BOOTSTRAP_SRC_DOWNLOADFILETASK_H_

#include <string>

#include "File.h"
#include "Task.h"

class DownloadFileTask : public Task {
 public:
  DownloadFileTask(const std::string& url,
                   const std::string& path,
                   const std::string& text,
                   int tries,
                   const std::string& sha1,
                   std::shared_ptr<Task> next,
                   std::shared_ptr<Task> fallback,
                   LogFile& log,
                   TaskFactory& factory);

  // A file counts only when its SHA-1 equals the expected one, compared
  // without regard to case (an expectation that is not a SHA-1, the empty one
  // too, never does); otherwise it is removed. False only when the
  // user closed the window: the run then ends.
  bool run(TaskRunner& runner,
           Platform* platform,
           Window& window,
           Settings& settings,
           std::shared_ptr<Task> other) override;

  // The progress display for `received` of `total` bytes: the truncated
  // percentage and "R / T MB".
  static int progressPercent(unsigned long long received,
                             unsigned long long total);
  static std::string progressText(unsigned long long received,
                                  unsigned long long total);

 private:
  void showFailedFileSize();
  void showDataOfFailedFile();

  std::string url;
  File target;
  std::string expectedSha1;
  std::string text;
  int tries;
  std::shared_ptr<Task> next;
  std::shared_ptr<Task> fallback;
};

#endif  // BOOTSTRAP_SRC_DOWNLOADFILETASK_H_
