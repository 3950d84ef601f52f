#include "shared/URLText.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(URLTextTest, TrailingSlashes) {
  const struct {
    std::string url;
    std::string with;     // WithTrailingSlash
    std::string without;  // WithoutTrailingSlashes
  } cases[] = {
      {"", "/", ""},
      {"/", "/", ""},
      {"orvanti://launcher", "orvanti://launcher/", "orvanti://launcher"},
      {"orvanti://launcher/", "orvanti://launcher/", "orvanti://launcher"},
      // A run of slashes stays as it is when one is already there.
      {"https://h/libs//", "https://h/libs//", "https://h/libs"},
      {"https://h/a/b", "https://h/a/b/", "https://h/a/b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(c.with, URLText::WithTrailingSlash(c.url));
    EXPECT_EQ(c.without, URLText::WithoutTrailingSlashes(c.url));
    // The settings' form: exactly one slash.
    EXPECT_EQ(c.without + "/", URLText::WithTrailingSlash(
                                   URLText::WithoutTrailingSlashes(c.url)));
  }
}

}  // namespace
