// The usage-event types of the analytics service and their registry by name.

#ifndef LAUNCHER_SRC_SHARED_IO_ANALYTICSEVENTS_H_
#define LAUNCHER_SRC_SHARED_IO_ANALYTICSEVENTS_H_

#include <string>
#include <unordered_map>

#include <boost/optional.hpp>

class AnalyticsEvents {
 public:
  // One event type; a value, copied freely.
  struct Event {
    std::string name;       // registry key and "eventName"
    int typeId;             // sent as "typeId"
    bool marksInteraction;  // posting it counts as a user interaction
  };

  // The 16 event types; created when the library loads, never freed.
  static const Event* startup;
  static const Event* login;
  static const Event* outgoing_link;
  static const Event* registration;
  static const Event* language_change;
  static const Event* press_play;
  static const Event* switch_account;
  static const Event* logout;
  static const Event* skin_upload;
  static const Event* settings_change;
  static const Event* game_heartbeat;
  static const Event* launcher_heartbeat;
  static const Event* configuration_added;
  static const Event* configuration_deleted;
  static const Event* start_failed;
  static const Event* crash_detected;

  // Enters the 16 types when the registry is empty.
  static void Initialize();
  // Enters `event` under its name, replacing an entry of that name.
  static void RegisterEvent(const Event* event);
  // A copy of the event registered as `name` (compared exactly), or none.
  static boost::optional<Event> FindEvent(std::string name);

 private:
  // Filled lazily; used on CEF's UI thread only.
  static std::unordered_map<std::string, const Event*> events_;
};

#endif  // LAUNCHER_SRC_SHARED_IO_ANALYTICSEVENTS_H_
