// The progress window that the task framework draws on while its tasks run.
// This system has no implementation: the caller of commonMain brings one.

#ifndef BOOTSTRAP_SRC_WINDOW_H_
#define BOOTSTRAP_SRC_WINDOW_H_

#include <functional>
#include <mutex>
#include <string>

class Platform;

class Window {
 public:
  explicit Window(Platform* platform) : platform(platform) {}
  virtual ~Window() = default;

  virtual void setProgress(int percent) = 0;
  // The heading, e.g. "Downloading runtime".
  virtual void setTitle(std::string text) = 0;
  // The detail line, e.g. the megabytes received.
  virtual void setText(std::string text) = 0;
  // Called once when a download task starts.
  virtual void prepare() = 0;
  // Switches between a percentage and an indeterminate display.
  virtual void setIndeterminate(bool) {}

  // Replaces the close callback. Tasks install theirs when they start and
  // clear it before the state it refers to ends, so a later close touches
  // nothing of a finished run. Safe against a concurrent notifyClose().
  void setOnClose(std::function<void()> callback) {
    std::lock_guard<std::mutex> lock(closeMutex);
    onClose = std::move(callback);
  }

  // For implementations: the user closed the window. May be called from the
  // window's own thread while a task runs.
  void notifyClose() {
    std::lock_guard<std::mutex> lock(closeMutex);
    if (onClose)
      onClose();
  }

  std::function<void()> onClose;
  Platform* platform;

 private:
  std::mutex closeMutex;
};

#endif  // BOOTSTRAP_SRC_WINDOW_H_
