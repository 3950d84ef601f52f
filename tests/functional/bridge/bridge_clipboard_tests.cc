// A text a page puts on the clipboard stays there after the page's web
// process has ended, and a page-side assertion that fails fails the test.

#include <gtest/gtest-spi.h>
#include <gtk/gtk.h>

#include "bridge_client.h"

// X11's headers define names (None, Status) that gtest uses: they come last.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace bridge_test {
namespace {

Window ClipboardOwner() {
  GdkDisplay* display = gdk_display_get_default();
  return XGetSelectionOwner(
      GDK_DISPLAY_XDISPLAY(display),
      gdk_x11_get_xatom_by_name_for_display(display, "CLIPBOARD"));
}

std::string ClipboardText() {
  gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get_for_display(
      gdk_display_get_default(), GDK_SELECTION_CLIPBOARD));
  std::string result = text ? text : "<none>";
  g_free(text);
  return result;
}

TEST_F(BridgeTest, AClipboardTextOutlivesThePagesWebProcess) {
  const Window before = ClipboardOwner();
  Open(std::string(kLauncherPages) + "bridge.html");
  EXPECT_EQ("true", Run("ZOZevazuze.setClipboard('kept \\u00e9')"));
  ASSERT_TRUE(cef_test::WaitUntil([&]() { return ClipboardOwner() != before; },
                                  kTimeoutMs));
  const Window page_owner = ClipboardOwner();
  EXPECT_EQ("kept \xc3\xa9", ClipboardText());
  // The window goes, and with it its web process, which owned the
  // selection.
  browser_ = nullptr;
  client_->browsers.front()->GetHost()->CloseBrowser(true);
  ASSERT_TRUE(cef_test::WaitUntil([&]() { return client_->browsers.empty(); },
                                  kTimeoutMs));
  ASSERT_TRUE(cef_test::WaitUntil(
      [&]() { return ClipboardOwner() != page_owner; }, kTimeoutMs))
      << "the web process kept the selection";
  EXPECT_EQ("kept \xc3\xa9", ClipboardText());
}

TEST_F(BridgeTest, AFailingPageAssertionFailsTheTest) {
  Open(std::string(kLauncherPages) + "bridge.html");
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::
            INTERCEPT_ONLY_CURRENT_THREAD,
        &failures);
    Run("if (ZOZevazuze.sha1('') !== 'not the digest')"
        "  throw new Error('page assertion failed');");
  }
  ASSERT_EQ(1, failures.size());
  EXPECT_NE(std::string::npos,
            std::string(failures.GetTestPartResult(0).message())
                .find("page assertion failed"));
}

}  // namespace
}  // namespace bridge_test
