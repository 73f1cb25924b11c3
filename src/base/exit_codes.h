// The program's exit codes, one name per case of the README's list ("Exit codes and
// messages"). Header only: every layer may include it.
#pragma once

#include <cstdint>

// 0: Exit in the setup dialog (or no dialog can be shown), a finished offline run, --help
// and --version.
constexpr int ExitSuccess = 0;
// 3: the sound start-up error ("BASS init error ( 2 )" when no audio device opens, then a
// sentence with the reason and --no-sound): a failure, never 0.
constexpr int ExitSoundStartError = 3;
// 0: a scene drawn without camera tracks, after its message box.
constexpr int ExitNoCameraScene = 0;
// 1: the end of the timeline and a quit.
constexpr int ExitTimelineEnd = 1;
// 1: a display error.
constexpr int ExitDisplayError = 1;
// 1: a capture or screenshot that cannot be written (no ffmpeg, an unwritable path, an
// encoder failure).
constexpr int ExitOutputError = 1;
// 2: a bad option.
constexpr int ExitBadOption = 2;

// The scene loader's code after its "Runtime error" line. A scene file that cannot be
// opened or read ends with the system's error code (errno: 2 when it does not exist).
constexpr int32_t SceneErrorShortFile = 100;    // a file shorter than its counts
constexpr int32_t SceneErrorWriteFailed = 101;  // a scene write that cannot complete
constexpr int32_t SceneErrorTooLarge = 102;     // over SceneFileMaxBytes or out of memory
