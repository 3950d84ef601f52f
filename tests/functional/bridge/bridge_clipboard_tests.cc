// A text a page puts on the clipboard stays there after the page's web
// process has ended, and a page-side assertion that fails fails the test.

#include <gtest/gtest-spi.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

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

// A window of this process, the browser's. The windows of other processes
// that GDK has met are known to it as foreign ones.
bool IsOwnWindow(Window window) {
  GdkWindow* known = window == None ? nullptr
                                    : gdk_x11_window_lookup_for_display(
                                          gdk_display_get_default(), window);
  return known && gdk_window_get_window_type(known) != GDK_WINDOW_FOREIGN;
}

bool WindowExists(Window window) {
  GdkDisplay* display = gdk_display_get_default();
  gdk_x11_display_error_trap_push(display);
  XWindowAttributes attributes;
  const Status status =
      XGetWindowAttributes(GDK_DISPLAY_XDISPLAY(display), window, &attributes);
  return gdk_x11_display_error_trap_pop(display) == 0 && status != 0;
}

std::string ClipboardText() {
  gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get_for_display(
      gdk_display_get_default(), GDK_SELECTION_CLIPBOARD));
  std::string result = text ? text : "<none>";
  g_free(text);
  return result;
}

// Every owner the clipboard had while this lives, in order, as the X server
// announced them: a quick hand-over is seen too.
class OwnerLog {
 public:
  OwnerLog()
      : clipboard_(gtk_clipboard_get_for_display(gdk_display_get_default(),
                                                 GDK_SELECTION_CLIPBOARD)),
        handler_(g_signal_connect(clipboard_,
                                  "owner-change",
                                  G_CALLBACK(&OwnerLog::OnOwnerChange),
                                  this)) {}
  ~OwnerLog() { g_signal_handler_disconnect(clipboard_, handler_); }

  size_t count() const { return owners_.size(); }
  // The first owner that was not a window of this process, or None.
  Window FirstForeignOwner() const {
    for (const Window owner : owners_) {
      if (!IsOwnWindow(owner))
        return owner;
    }
    return None;
  }

 private:
  static void OnOwnerChange(GtkClipboard*, GdkEvent* event, gpointer data) {
    GdkWindow* owner = event->owner_change.owner;
    if (owner)
      static_cast<OwnerLog*>(data)->owners_.push_back(
          gdk_x11_window_get_xid(owner));
  }

  GtkClipboard* const clipboard_;
  const gulong handler_;
  std::vector<Window> owners_;
};

// The web process owns the text first and hands it to the browser process,
// which keeps it once the web process is gone. Under load the hand-over may
// be over before the test looks at the owner, so the web process's window is
// taken from the owner changes as they were announced.
TEST_F(BridgeTest, AClipboardTextOutlivesThePagesWebProcess) {
  OwnerLog owners;
  Open(std::string(kLauncherPages) + "bridge.html");
  EXPECT_EQ("true", Run("ZOZevazuze.setClipboard('kept \\u00e9')"));
  ASSERT_TRUE(cef_test::WaitUntil(
      [&]() {
        return owners.FirstForeignOwner() != None &&
               IsOwnWindow(ClipboardOwner());
      },
      kTimeoutMs))
      << "the text was not handed to the browser process";
  const Window page_owner = owners.FirstForeignOwner();
  EXPECT_EQ("kept \xc3\xa9", ClipboardText());
  // Round trips through the web process's loop, in which an offer handed
  // back and forth would be seen.
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ("2", Run("1 + 1"));
  // The window goes, and with it its web process and the window that owned
  // the selection there.
  browser_ = nullptr;
  client_->browsers.front()->GetHost()->CloseBrowser(true);
  ASSERT_TRUE(cef_test::WaitUntil([&]() { return client_->browsers.empty(); },
                                  kTimeoutMs));
  ASSERT_TRUE(cef_test::WaitUntil([&]() { return !WindowExists(page_owner); },
                                  kTimeoutMs))
      << "the web process's window stayed";
  EXPECT_TRUE(IsOwnWindow(ClipboardOwner()));
  EXPECT_EQ("kept \xc3\xa9", ClipboardText());
  // Taken once by each process: the browser process's offer was not taken
  // for the web process's own and handed back again.
  EXPECT_EQ(2u, owners.count());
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
