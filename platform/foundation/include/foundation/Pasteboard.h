// The desktop's clipboard as a pasteboard of plain text.
//
// Call on the thread that runs GTK (the main thread). Needs an open GDK
// display; without one every call fails.

#ifndef PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_PASTEBOARD_H_
#define PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_PASTEBOARD_H_

#include <string>

#include <boost/optional.hpp>

namespace foundation {

class Pasteboard {
 public:
  // The clipboard that copy and paste use (not the primary selection).
  static Pasteboard& generalPasteboard();

  // Replaces the pasteboard's contents by `utf8` (empty text is a valid,
  // empty string) and hands it to the clipboard manager, when the desktop
  // runs one, so that it survives this process. True when the clipboard took
  // ownership of the text; false without a display.
  bool setString(const std::string& utf8);

  // The text on the pasteboard, from whichever program owns it; none when
  // there is no display or no text. Runs a nested main loop until the owner
  // answers.
  boost::optional<std::string> string();

 private:
  Pasteboard() = default;
  Pasteboard(const Pasteboard&) = delete;
  Pasteboard& operator=(const Pasteboard&) = delete;
};

}  // namespace foundation

#endif  // PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_PASTEBOARD_H_
