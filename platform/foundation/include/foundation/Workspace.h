// Hands folders, text files and web addresses to the desktop's programs.
//
// Stand-in: which program opens something is the user's choice for a kind of
// content, never the file's own type: a folder goes to the default handler of
// "inode/directory" (the file manager) and a text file to the default handler
// of "text/plain", whatever its name or contents say. Only http and https
// addresses are handed on.

#ifndef PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_WORKSPACE_H_
#define PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_WORKSPACE_H_

#include <string>

namespace foundation {

extern const char kFolderContentType[];    // "inode/directory"
extern const char kTextFileContentType[];  // "text/plain"

class Workspace {
 public:
  static Workspace& sharedWorkspace();

  // Each returns true when the handler was started. On false, errno tells
  // why: EOPNOTSUPP when no program handles the content (or the address is
  // not http or https), otherwise the reason the start failed (EIO when none
  // is known). `path` is an absolute path, used as it is.
  bool openFolder(const std::string& path);
  bool openTextFile(const std::string& path);
  bool openURL(const std::string& url);

 private:
  Workspace() = default;
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;
};

}  // namespace foundation

#endif  // PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_WORKSPACE_H_
