// Start-up and shutdown. The order of the steps is part of the behaviour: the loading
// phase draws from the program-wide random sequence, and what one step leaves bound a
// later one changes. Every way out after the window opened (normal end, quit, fatal
// errors, run-time error exits) takes ExitProgram, which frees the sound and then closes the
// display, in that order (base/process_exit.h).
#include "app/startup.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "app/failure_report.h"
#include "app/main_loop.h"
#include "app/playback.h"
#include "app/setup_dialog.h"
#include "platform/audio_drivers.h"
#include "sync/clock.h"
#include "platform/display.h"
#include "base/file_names.h"
#include "base/messages.h"
#include "render/render.h"
#include "platform/message_box.h"
#include "base/process_exit.h"
#include "offline/benchmark.h"
#include "offline/capture_benchmark.h"
#include "offline/screenshots.h"
#include "offline/video_capture.h"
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

// The classic line on standard output, then what went wrong and the command to type instead.
[[noreturn]] void ReportSoundStartError(int32_t code, const std::string& reason) {
  std::printf(SoundInitErrorFormat, static_cast<int>(code));
  std::fflush(stdout);
  ShowMessageBox("vantrelline",
                 "The sound cannot start (" + reason + "); to watch without sound, " + WatchWithoutSoundHint(),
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
    const int32_t code = DumpSceneFile(options.dumpScene);
    if (code != 0) ReportRuntimeError(code);
    return code;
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

// What --benchmark-capture's child runs share with this one.
CaptureBenchmarkRequest DescribeCaptureBenchmark(const ProgramOptions& options) {
  CaptureBenchmarkRequest request;
  request.modeGiven = options.modeGiven;
  request.width = options.width;
  request.height = options.height;
  request.colourBits = options.colourBits;
  request.fromMs = options.fromMs;
  request.untilMs = options.untilMs;
  request.fps = options.fps;
  request.jsonPath = options.benchmarkJson;
  return request;
}

// The offline mode's hooks (none for the show). A --capture starts here, before the window
// opens, so a bad path fails at once; false with the reason when it cannot. The benchmark
// times its frames from the show's start and its loading apart, from programStart.
bool MakeOfflineHooks(const ProgramOptions& options, int32_t fps, std::chrono::steady_clock::time_point programStart,
                      OfflineHooks& hooks, std::string& error) {
  if (options.benchmark) {
    hooks = MakeBenchmarkHooks(options.untilMs, options.benchmarkJson, programStart);
  } else if (!options.screenshots.empty()) {
    hooks = MakeScreenshotHooks(options.screenshots);
  } else if (!options.capturePath.empty()) {
    CaptureRequest request;
    request.path = options.capturePath;
    request.width = Settings.width;
    request.height = Settings.height;
    request.fps = fps;
    request.fromMs = options.fromMs;
    request.untilMs = options.untilMs;
    request.musicFile = ResolveDataPath(SoundtrackFile);
    return StartCapture(request, hooks, error);
  }
  return true;
}

// The run the loop is handed: where the timeline ends, the exit code of its normal end, the
// show's start and the offline mode's hooks.
RunDescription DescribeRun(const ProgramOptions& options, bool offline, OfflineHooks offlineHooks) {
  RunDescription run;
  run.endMs = options.untilMs;
  if (offline) run.normalEndExitCode = ExitSuccess;
  run.startShow = [options, offline] {
    if (!offline) StartPlayback(options.untilMs);
    // The music starts first: with sound the timeline follows it as it is heard, from --from;
    // without (offline, or music that cannot play) the clock's origin lies --from back.
    const bool musicPlays = PlayStream(0);
    if (options.fromMs > 0) SeekCurrentStream(static_cast<uint32_t>(options.fromMs));
    if (musicPlays && !FixedStepClockActive()) UseMusicClock(&PollMusicOutput);
    StartTimelineAt(options.fromMs);
  };
  run.offline = std::move(offlineHooks);
  return run;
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
  if (options.benchmarkCapture) return RunCaptureBenchmark(DescribeCaptureBenchmark(options));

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
  OfflineHooks offlineHooks;
  if (!MakeOfflineHooks(options, fps, programStart, offlineHooks, error)) {
    std::fprintf(stderr, "vantrelline: %s\n", error.c_str());
    return ExitOutputError;
  }
  CreateDisplayWindow(Settings.width, Settings.height, Settings.colourBits, false, Settings.fullScreen);
  StartSound(options.sound && !offline);
  AddStreamFile(SoundtrackFile);
  InitRender(options.renderer);
  RunMainLoop(DescribeRun(options, offline, std::move(offlineHooks)));
}
