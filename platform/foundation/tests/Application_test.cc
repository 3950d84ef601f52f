#include "foundation/Application.h"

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

}  // namespace
