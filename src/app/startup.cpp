// Start-up and shutdown. The order of the steps is part of the behaviour: the loading
// phase draws from the program-wide random sequence, and what one step leaves bound a
// later one changes. Every way out after the window opened (normal end, quit, fatal
// errors, run-time error exits) takes ExitProgram, which frees the sound and then closes the
// display, in that order (base/process_exit.h).
#include "app/startup.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/benchmark.h"
#include "app/capture_benchmark.h"
#include "app/frame_grab.h"
#include "app/main_loop.h"
#include "app/playback.h"
#include "app/setup_dialog.h"
#include "app/video_capture.h"
#include "platform/audio_drivers.h"
#include "sync/clock.h"
#include "platform/display.h"
#include "base/file_names.h"
#include "render/render.h"
#include "platform/message_box.h"
#include "base/process_exit.h"
#include "scene/scene_model.h"
#include "scene/scene_utils.h"
#include "segments/data_set.h"
#include "segments/timeline.h"
#include "sound/sound_player.h"

namespace {

constexpr uint16_t DefaultSoundDevice = 0;
// Mode of the offline runs when no --mode is given: the setup dialog's default entry.
constexpr int OfflineModeIndex = DefaultModeIndex;

bool EnterDirectory(const std::string& dir, std::string& error) {
  if (chdir(dir.c_str()) == 0) return true;
  error = "--data: cannot enter '" + dir + "': " + std::strerror(errno);
  return false;
}

// --data DIR, or the installed data set when the working directory has no soundtrack.
bool EnterDataDirectory(const ProgramOptions& options, std::string& error) {
  if (!options.dataDir.empty()) return EnterDirectory(options.dataDir, error);
  std::error_code ignored;
  if (std::filesystem::exists(ResolveDataPath(SoundtrackFile), ignored)) return true;
  std::filesystem::path installed(VANTRELLINE_INSTALLED_DATA_DIR);
  if (std::filesystem::exists(installed / SoundtrackFile, ignored)) return EnterDirectory(installed, error);
  return true;
}

// Saves the first frame at or after each requested time; false after the last one.
FrameHook MakeScreenshotHook(std::vector<ScreenshotRequest> shots) {
  std::stable_sort(shots.begin(), shots.end(),
                   [](const ScreenshotRequest& a, const ScreenshotRequest& b) { return a.timelineMs < b.timelineMs; });
  return [shots = std::move(shots), next = size_t{0}, frame = FrameImage{}](int32_t timelineMs) mutable {
    bool grabbed = false;
    for (; next < shots.size() && timelineMs >= shots[next].timelineMs; ++next) {
      if (!grabbed) GrabFrame(frame);
      grabbed = true;
      std::string error;
      if (!WriteFramePng(shots[next].file, frame, error)) {
        std::fprintf(stderr, "vantrelline: --screenshot: %s\n", error.c_str());
        ExitProgram(ExitOutputError);
      }
    }
    return next < shots.size();
  };
}

// The display mode: --mode, the offline default, or the setup dialog (false: Exit).
bool ChooseDisplaySettings(const ProgramOptions& options, bool offline) {
  if (options.modeGiven) {
    Settings.width = options.width;
    Settings.height = options.height;
    Settings.colourBits = options.colourBits;
    Settings.fullScreen = options.fullScreen;
    return true;
  }
  if (offline) {
    ApplySetupChoice(Settings, OfflineModeIndex, false);
    return true;
  }
  return RunSetupDialog();
}

// The command that started the player, as the user typed it: scripts/play names itself in
// VANTRELLINE_LAUNCHER; otherwise the installed command.
std::string LauncherCommand() {
  const char* launcher = std::getenv("VANTRELLINE_LAUNCHER");
  return launcher && *launcher ? launcher : "vantrelline";
}

// The classic line on standard output, then what went wrong and the command to type instead.
[[noreturn]] void ReportSoundStartError(int32_t code, const std::string& reason) {
  std::printf("BASS init error ( %d )\n", static_cast<int>(code));
  std::fflush(stdout);
  ShowMessageBox("vantrelline",
                 "The sound cannot start (" + reason + "); to watch without sound, start it as: " +
                     LauncherCommand() + " --no-sound",
                 MessageBoxKind::Error, ExitSoundStartError);
  ExitProgram(ExitSoundStartError);
}

// No sound for the offline modes and --no-sound: no device is opened.
void StartSound(bool withSound) {
  SetShutdownStep(ShutdownStep::StopSound, SoundFree);
  if (!withSound) {
    DisableSound();
    return;
  }
  BeginAudioDriverProbe();
  int32_t code = SoundInit(DefaultSoundDevice);
  if (code == SoundInitWrongVersion) ReportSoundStartError(code, "the sound library is too old");
  if (code > 0) ReportSoundStartError(code, LastAudioFailureReason());
}

// Options that end the program before the presentation starts; -1 when none applies.
int RunOneShotOptions(const ProgramOptions& options) {
  if (options.help) {
    std::fputs(UsageText().c_str(), stdout);
    return ExitSuccess;
  }
  if (options.version) {
    std::printf("vantrelline %s\n", VANTRELLINE_VERSION);
    return ExitSuccess;
  }
  if (options.timeline) {
    std::fputs(FormatTimelineJson().c_str(), stdout);
    return ExitSuccess;
  }
  if (!options.dumpScene.empty()) {
    std::string error;
    if (!options.dataDir.empty() && !EnterDirectory(options.dataDir, error)) {
      std::fprintf(stderr, "vantrelline: %s\n", error.c_str());
      return ExitBadOption;
    }
    return DumpSceneFile(options.dumpScene);
  }
  int offlineModes = !options.screenshots.empty() + !options.capturePath.empty() + options.benchmark;
  if (offlineModes > 1) {
    std::fprintf(stderr, "vantrelline: --screenshot, --capture and --benchmark cannot be combined\n");
    return ExitBadOption;
  }
  return -1;
}

// Output files are named relative to where the user started the program, not to the data
// folder the program changes into.
ProgramOptions WithAbsoluteOutputPaths(ProgramOptions options) {
  auto absolute = [](std::string& path) {
    std::error_code ignored;
    if (!path.empty()) path = std::filesystem::absolute(path, ignored).string();
  };
  for (ScreenshotRequest& shot : options.screenshots) absolute(shot.file);
  absolute(options.capturePath);
  absolute(options.benchmarkJson);
  return options;
}

// Starts a --capture: checked before the window opens, so a bad path fails at once.
bool StartCaptureMode(const ProgramOptions& options, int32_t fps, std::string& error) {
  CaptureRequest request;
  request.path = options.capturePath;
  request.width = Settings.width;
  request.height = Settings.height;
  request.fps = fps;
  request.fromMs = options.fromMs;
  request.untilMs = options.untilMs;
  request.musicFile = ResolveDataPath(SoundtrackFile);
  return StartCapture(request, error);
}

// The frame hooks of the other offline modes, installed right before the first frame so
// the benchmark's frame times do not count the loading (it reports that apart, from
// programStart).
void StartMeasuringModes(const ProgramOptions& options, std::chrono::steady_clock::time_point programStart) {
  if (options.benchmark) {
    StartBenchmark(options.untilMs, options.benchmarkJson, programStart);
  } else if (!options.screenshots.empty()) {
    SetFrameHook(MakeScreenshotHook(options.screenshots));
  }
}

}  // namespace

int RunProgram(const ProgramOptions& givenOptions) {
  const auto programStart = std::chrono::steady_clock::now();
  if (int code = RunOneShotOptions(givenOptions); code >= 0) return code;
  const ProgramOptions options = WithAbsoluteOutputPaths(givenOptions);
  std::string error;
  if (!EnterDataDirectory(options, error)) {
    std::fprintf(stderr, "vantrelline: %s\n", error.c_str());
    return ExitBadOption;
  }
  // The child runs do the drawing; this process only times them.
  if (options.benchmarkCapture) return RunCaptureBenchmark(options);

  bool offline = IsOfflineRun(options);
  DisplayOptions display;
  display.backend = offline ? DisplayBackend::Offscreen : DisplayBackend::Window;
  display.vsync = options.vsync && !offline;
  SetDisplayOptions(display);
  if (offline) DisableMessageBoxes();
  int32_t fps = options.fps > 0 ? options.fps : (offline ? OfflineDefaultFps : 0);
  if (fps > 0) UseFixedStepClock(options.fromMs, fps);

  ResetSceneEngine();
  SceneFrame = 0.0f;
  if (!ChooseDisplaySettings(options, offline)) return ExitSuccess;
  if (!options.capturePath.empty() && !StartCaptureMode(options, fps, error)) {
    std::fprintf(stderr, "vantrelline: %s\n", error.c_str());
    return ExitOutputError;
  }
  CreateDisplayWindow(Settings.width, Settings.height, Settings.colourBits, false, Settings.fullScreen);
  StartSound(options.sound && !offline);
  AddStreamFile(SoundtrackFile);
  InitRender(options.renderer);
  SetTimelineEnd(options.untilMs);
  if (offline) SetNormalEndExitCode(ExitSuccess);
  // After the loading passes, right before the first frame.
  SetShowStart([options, offline, programStart] {
    if (!offline) StartPlayback(options.untilMs);
    // The music starts first: with sound the timeline follows it as it is heard, from --from;
    // without (offline, or music that cannot play) the clock's origin lies --from back.
    const bool musicPlays = PlayStream(0);
    if (options.fromMs > 0) SeekCurrentStream(static_cast<uint32_t>(options.fromMs));
    if (musicPlays && !FixedStepClockActive()) UseMusicClock(&PollMusicOutput);
    StartTimelineAt(options.fromMs);
    StartMeasuringModes(options, programStart);
  });
  RunMainLoop();
}
