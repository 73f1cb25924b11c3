// The list of audio drivers to try and the reason the last one failed.
#include "platform/audio_drivers.h"
#include "platform/desktop/audio_driver_list.h"

#include <cstdlib>
#include <sstream>

namespace {

std::string FailureReason = "no audio driver";

}  // namespace

std::vector<std::string> AudioDriverList() {
  const char* requested = std::getenv(AudioDriverVariable);
  std::istringstream list(requested && *requested ? requested : DefaultAudioDrivers);
  std::vector<std::string> drivers;
  for (std::string driver; std::getline(list, driver, ',');)
    if (!driver.empty()) drivers.push_back(driver);
  return drivers;
}

void BeginAudioDriverProbe() { FailureReason = "no audio driver"; }

void NoteAudioFailureReason(const std::string& reason) { FailureReason = reason; }

std::string LastAudioFailureReason() { return FailureReason; }

// The command that started the player, as the user typed it: scripts/play names itself in
// VANTRELLINE_LAUNCHER; otherwise the installed command.
std::string WatchWithoutSoundHint() {
  const char* launcher = std::getenv("VANTRELLINE_LAUNCHER");
  return std::string("start it as: ") + (launcher && *launcher ? launcher : "vantrelline") + " --no-sound";
}
