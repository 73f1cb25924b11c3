// The reason of a failed sound start in a few words, for the sentence that tells the user
// what to do.
#pragma once

#include <string>

// Before the audio output opens: no reason noted yet.
void BeginAudioDriverProbe();

// Why the last attempt to open the output failed: "no audio device", "sound server not
// reachable", "no audio driver" on the desktop; the page's own reasons in the browser.
std::string LastAudioFailureReason();

// How the user starts the show without sound where this platform runs it, for the same
// sentence: the command with --no-sound on the desktop, the page's ?nosound in the browser.
std::string WatchWithoutSoundHint();
