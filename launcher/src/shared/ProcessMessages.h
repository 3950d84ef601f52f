// The protocol between a launcher page's renderer and the browser process:
// the name of every process message and the position of each argument that
// has more than one. Both sides take them from here, so that a name or a
// position the two would have to agree on is written once; a message of any
// other name is not handled. Constants only.

#ifndef LAUNCHER_SRC_SHARED_PROCESSMESSAGES_H_
#define LAUNCHER_SRC_SHARED_PROCESSMESSAGES_H_

#include <cstddef>

namespace process_messages {

// Requests, renderer to browser, by the page's function that sends them.
constexpr char kWritePreferences[] = "write_preferences";  // writePreferences
constexpr char kReadPreferences[] = "read_preferences";    // readPreferences
constexpr char kStartGameInstance[] = "start_game_instance";  // startGame
constexpr char kAddGameInstance[] = "add_game_instance";  // createGameInstance
constexpr char kRegisterLogListener[] =
    "register_game_instance_log_listener";              // setLogListener
constexpr char kOpenDirectory[] = "open_directory";     // openDirectory
constexpr char kOpenTextFile[] = "open_text_file";      // openFile
constexpr char kGetFileInfo[] = "get_file_info";        // getFileInfo
constexpr char kGetSystemInfo[] = "get_system_info";    // getSystemInfo
constexpr char kOpenFileDialog[] = "open_file_dialog";  // openFileDialog
constexpr char kOpenLogWindow[] = "open_log_window";    // openLogWindow
constexpr char kPopPendingCrashList[] =
    "pop_pending_crash_list";                  // getCrashedInstances
constexpr char kSearchPage[] = "search_page";  // searchPage
constexpr char kStopSearch[] = "stop_search";  // stopSearch
constexpr char kLogAnalyticsEvent[] = "log_analytics_event";  // logEvent
constexpr char kStartHeartbeat[] = "start_heartbeat";         // startHeartbeat
constexpr char kMarkInteractedWith[] =
    "mark_interacted_with";                                // markInteractedWith
constexpr char kDisableAnalytics[] = "disable_analytics";  // disableAnalytics
constexpr char kExtractFile[] = "extract_file";            // extractFile

// The renderer's answer to log rows, once the page has taken them: [token].
constexpr char kGameInstanceLogTaken[] = "game_instance_log_taken";

// Replies, browser to renderer.
constexpr char kReadPreferencesCallback[] = "read_preferences_callback";
constexpr char kSystemInfoCallback[] = "system_info_callback";
constexpr char kFileInfoCallback[] = "file_info_callback";
constexpr char kPendingCrashList[] = "pending_crash_list";
constexpr char kAnalyticsCallback[] = "analytics_callback";
constexpr char kExtractFileCallback[] = "extract_file_callback";
constexpr char kOpenFileDialogCallback[] = "open_file_dialog_callback";
// [renderer instance id, type, arguments], repeated for an instance.
constexpr char kGameCallback[] = "game_callback";
// [instance token, row...], and `true` after the rows when the message asks
// for kGameInstanceLogTaken.
constexpr char kGameInstanceLog[] = "game_instance_log";

// The types of "game_callback".
constexpr char kOnFailed[] = "failed";
constexpr char kOnReady[] = "ready";
constexpr char kOnProgress[] = "progress";
constexpr char kOnPlaying[] = "playing";
constexpr char kOnFinished[] = "finished";
constexpr char kOnCrashed[] = "crashed";

// The arguments of "add_game_instance": the renderer instance id, the
// converted values of the settings' configuration, installs, version,
// parsedLibraries and gameCommandLine, the progress interval (int), and the
// reopen-after-close and server flags (bools).
namespace add_game_instance {
constexpr size_t kInstanceId = 0;
constexpr size_t kConfiguration = 1;
constexpr size_t kInstalls = 2;
constexpr size_t kVersion = 3;
constexpr size_t kParsedLibraries = 4;
constexpr size_t kGameCommandLine = 5;
constexpr size_t kProgressInterval = 6;
constexpr size_t kReopenAfterClose = 7;
constexpr size_t kServer = 8;
constexpr size_t kCount = 9;
}  // namespace add_game_instance

// The arguments of "open_file_dialog": the dialog mode, title, default
// path, accept filters (a list of strings), selected filter and whether to
// read the chosen file, then the dialog's id, which the renderer draws for
// each request and every reply carries back, so that a dialog whose page
// has gone never answers the page that came after it.
namespace open_file_dialog {
constexpr size_t kMode = 0;
constexpr size_t kTitle = 1;
constexpr size_t kDefaultPath = 2;
constexpr size_t kFilters = 3;
constexpr size_t kSelectedFilter = 4;
constexpr size_t kReadContents = 5;
constexpr size_t kRequestId = 6;
constexpr size_t kCount = 7;
}  // namespace open_file_dialog

// The arguments of "open_file_dialog_callback": the selected filter and
// whether the contents came; then either the path, the bytes (a binary
// value, absent for an empty file) and the id, or the chosen paths (a list,
// empty when cancelled) and the id.
namespace open_file_dialog_callback {
constexpr size_t kSelectedFilter = 0;
constexpr size_t kHasContents = 1;
// With contents.
constexpr size_t kPath = 2;
constexpr size_t kContents = 3;
constexpr size_t kContentsId = 4;
// With paths.
constexpr size_t kPaths = 2;
constexpr size_t kPathsId = 3;
}  // namespace open_file_dialog_callback

}  // namespace process_messages

#endif  // LAUNCHER_SRC_SHARED_PROCESSMESSAGES_H_
