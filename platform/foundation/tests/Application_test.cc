#include "foundation/Application.h"

#include <stdlib.h>

#include <gtest/gtest.h>

namespace {

using foundation::ActivationPolicy;
using foundation::Application;

// Unit tests have no display: the policy changes and nothing else happens.
TEST(ApplicationTest, PolicyWithoutADisplayIsANoOp) {
  Application& application = Application::sharedApplication();
  application.setActivationPolicy(ActivationPolicy::kProhibited);
  EXPECT_EQ(ActivationPolicy::kProhibited, application.activationPolicy());
  application.setActivationPolicy(ActivationPolicy::kRegular);
  EXPECT_EQ(ActivationPolicy::kRegular, application.activationPolicy());
}

// Each case runs in a process of its own, GTK not yet initialised.
TEST(ApplicationTest, WhyNoDisplayNamesWhatIsMissing) {
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("DISPLAY");
  EXPECT_EQ("no display: DISPLAY is not set", Application::whyNoDisplay());
  setenv("DISPLAY", "", 1);
  EXPECT_EQ("no display: DISPLAY is not set", Application::whyNoDisplay());
  // A display number no X server of this machine uses.
  setenv("DISPLAY", ":4093", 1);
  EXPECT_EQ("cannot open display :4093", Application::whyNoDisplay());
}

}  // namespace
