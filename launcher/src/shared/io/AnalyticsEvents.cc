/*
 * Builds the event types and looks them up by name. The event objects are allocated during static
 * initialization, and the map holds only pointers to them, so a registered event must outlive its
 * entry. The first lookup fills the map; a successful one returns a copy, which later
 * registrations leave unchanged.
 */
#include "shared/io/AnalyticsEvents.h"

typedef AnalyticsEvents::Event Event;

const Event* AnalyticsEvents::startup = new Event{"startup", 0, true};
const Event* AnalyticsEvents::login = new Event{"login", 1, true};
const Event* AnalyticsEvents::outgoing_link =
    new Event{"outgoing_link", 2, true};
const Event* AnalyticsEvents::registration = new Event{"registration", 3, true};
const Event* AnalyticsEvents::language_change =
    new Event{"language_change", 4, true};
const Event* AnalyticsEvents::press_play = new Event{"press_play", 5, true};
const Event* AnalyticsEvents::switch_account =
    new Event{"switch_account", 6, true};
const Event* AnalyticsEvents::logout = new Event{"logout", 7, true};
const Event* AnalyticsEvents::skin_upload = new Event{"skin_upload", 8, true};
const Event* AnalyticsEvents::settings_change =
    new Event{"settings_change", 9, true};
// Both heartbeats carry false because they fire on timers: counting them would report an idle user
// as interacting.
const Event* AnalyticsEvents::game_heartbeat =
    new Event{"game_heartbeat", 10, false};
const Event* AnalyticsEvents::launcher_heartbeat =
    new Event{"launcher_heartbeat", 11, false};
const Event* AnalyticsEvents::configuration_added =
    new Event{"configuration_added", 12, true};
const Event* AnalyticsEvents::configuration_deleted =
    new Event{"configuration_deleted", 13, true};
const Event* AnalyticsEvents::start_failed =
    new Event{"start_failed", 14, true};
const Event* AnalyticsEvents::crash_detected =
    new Event{"crash_detected", 15, true};

std::unordered_map<std::string, const Event*> AnalyticsEvents::events_;

// static
void AnalyticsEvents::Initialize() {
  // Also keeps replacements: once "login" is re-registered with typeId 99, the next lookup skips
  // the loop below and still finds 99.
  if (!events_.empty())
    return;
  events_.max_load_factor(1.0f);
  for (const Event* event :
       {startup, login, outgoing_link, registration, language_change,
        press_play, switch_account, logout, skin_upload, settings_change,
        game_heartbeat, launcher_heartbeat, configuration_added,
        configuration_deleted, start_failed, crash_detected}) {
    RegisterEvent(event);
  }
}

// static
void AnalyticsEvents::RegisterEvent(const Event* event) {
  events_[event->name] = event;
}

// static
boost::optional<Event> AnalyticsEvents::FindEvent(std::string name) {
  Initialize();
  // Uses find because operator[] would insert a null pointer for an unknown name, which the
  // dereference below would then follow.
  auto found = events_.find(name);
  if (found == events_.end())
    return boost::none;
  return *found->second;
}
