// The process as a desktop application: whether its windows may be seen.
//
// Call on the thread that runs GTK (the main thread). Without an open GDK
// display there are no windows and every call only records the policy.

#ifndef PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_APPLICATION_H_
#define PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_APPLICATION_H_

#include <string>

namespace foundation {

enum class ActivationPolicy {
  kRegular = 0,     // An ordinary application with visible windows.
  kProhibited = 2,  // No window is shown; the user cannot bring it forward.
};

class Application {
 public:
  static Application& sharedApplication();

  // kProhibited hides every visible top-level window of the process;
  // kRegular shows again the windows that kProhibited hid (and still exist).
  // Windows hidden by their owner stay hidden either way.
  void setActivationPolicy(ActivationPolicy policy);
  ActivationPolicy activationPolicy() const { return policy_; }

  // Why the process can show no windows, in one phrase for a user at a
  // terminal ("no display: DISPLAY is not set", "cannot open display :5"),
  // or "" when it can. Opens the display (initialises GTK) when it can.
  static std::string whyNoDisplay();

 private:
  Application() = default;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  ActivationPolicy policy_ = ActivationPolicy::kRegular;
};

}  // namespace foundation

#endif  // PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_APPLICATION_H_
