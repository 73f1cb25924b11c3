// The command-line parser. Options take their value as the next argument or after "=";
// numbers are plain decimal integers, checked against their ranges here so that the rest
// of the program never sees a value it cannot use.
#include "app/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <string_view>

namespace {

// Applies to either side in --mode. The hint in OptionRules spells the number out, so both must
// change together.
constexpr int32_t MaxModeSide = 16384;
// The --fps hint repeats this number too. The lower bound of 1 keeps 0 free to mean that --fps was
// not given.
constexpr int32_t MaxFramesPerSecond = 1000;

// The cursor over the arguments: next is the first one not yet consumed. ParseOne moves it by one,
// or by two when the value is a separate argument. args and error refer to the caller's objects.
struct ParseState {
  const std::vector<std::string>& args;
  size_t next = 0;
  std::string& error;
};

// Accepts the text only when from_chars consumes all of it, so "12x", " 12" and "+12" are refused,
// as are empty text and numbers that overflow int32_t. Both low and high are inclusive.
std::optional<int32_t> ParseInt(std::string_view text, int32_t low, int32_t high) {
  int32_t value = 0;
  const char* end = text.data() + text.size();
  auto [stop, code] = std::from_chars(text.data(), end, value);
  if (text.empty() || code != std::errc() || stop != end || value < low || value > high) return std::nullopt;
  return value;
}

// Returns false so that a caller can set the message and leave in one return statement.
bool Fail(std::string& error, const std::string& message) {
  error = message;
  return false;
}

// "WxH" or "WxHxBITS", BITS 16 or 32.
bool ParseMode(std::string_view text, ProgramOptions& options) {
  size_t first = text.find('x');
  if (first == std::string_view::npos) return false;
  // When the first 'x' ends the text, first + 1 equals its size, which find and substr both
  // accept; the height is then empty and ParseInt refuses it.
  size_t second = text.find('x', first + 1);
  // For "800x600x16" first is 3 and second is 7, so the height takes 7 - 3 - 1 = 3 characters.
  // Without a second 'x' the count is npos and the height is the rest of the text.
  std::string_view height = text.substr(first + 1, second == std::string_view::npos ? second : second - first - 1);
  auto w = ParseInt(text.substr(0, first), 1, MaxModeSide);
  auto h = ParseInt(height, 1, MaxModeSide);
  std::optional<int32_t> bits = 32;
  if (second != std::string_view::npos) bits = ParseInt(text.substr(second + 1), 16, 32);
  // The range check alone would let 24 through, so the two depths are compared here. Nothing is
  // written to options until every part has passed.
  if (!w || !h || !bits || (*bits != 16 && *bits != 32)) return false;
  options.modeGiven = true;
  options.width = *w;
  options.height = *h;
  options.colourBits = *bits;
  return true;
}

bool EndsWithPng(std::string_view file) {
  constexpr std::string_view suffix = ".png";
  // Also refuses a bare ".png", and keeps the subtraction below from wrapping around on shorter
  // names.
  if (file.size() <= suffix.size()) return false;
  std::string_view tail = file.substr(file.size() - suffix.size());
  // Only the file's side is lowered, so the suffix must stay in lower case. The cast is needed
  // because tolower is undefined for negative char values.
  return std::equal(tail.begin(), tail.end(), suffix.begin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// "MS:FILE.png".
bool ParseScreenshot(std::string_view text, ProgramOptions& options) {
  // The first colon splits, so the file name may hold more of them: "500:a:b.png" gives 500 and
  // "a:b.png".
  size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  auto ms = ParseInt(text.substr(0, colon), 0, TimelineEndMs);
  std::string_view file = text.substr(colon + 1);
  if (!ms || !EndsWithPng(file)) return false;
  // Repeated requests add up in command-line order, whereas a repeated --from or --mode replaces
  // the earlier value.
  options.screenshots.push_back({*ms, std::string(file)});
  return true;
}

// Selects the check ApplyValue makes. Text and Milliseconds each serve several options, which
// ApplyValue then tells apart by name.
enum class ValueKind { None, Text, Milliseconds, Fps, Mode, Screenshot, Renderer };

struct OptionRule {
  std::string_view name;
  ValueKind kind;
  std::string valueHint;  // shown in errors about the value
};

// The end of the timeline as the errors and the usage text show it.
const std::string TimelineEndText = std::to_string(TimelineEndMs);

// A new name also needs its branch in ApplyFlag or ApplyValue: an unmatched flag or Text name is
// accepted without effect, and an unmatched Milliseconds name would set untilMs. The table must
// stay below TimelineEndText, which has to be initialised before the hints are built from it.
const OptionRule OptionRules[] = {
    {"--help", ValueKind::None, ""},
    {"-h", ValueKind::None, ""},
    {"--version", ValueKind::None, ""},
    {"--timeline", ValueKind::None, ""},
    {"--data", ValueKind::Text, "DIR"},
    {"--mode", ValueKind::Mode, "WIDTHxHEIGHT[xBITS] with sides of 1 to 16384 and BITS 16 or 32"},
    {"--windowed", ValueKind::None, ""},
    {"--fullscreen", ValueKind::None, ""},
    {"--no-vsync", ValueKind::None, ""},
    {"--no-sound", ValueKind::None, ""},
    {"--from", ValueKind::Milliseconds, "milliseconds from 0 to " + TimelineEndText},
    {"--until", ValueKind::Milliseconds, "milliseconds from 0 to " + TimelineEndText},
    {"--fps", ValueKind::Fps, "frames per second from 1 to 1000"},
    {"--screenshot", ValueKind::Screenshot, "MS:FILE.png with MS from 0 to " + TimelineEndText},
    {"--capture", ValueKind::Text, "PATH"},
    {"--benchmark", ValueKind::None, ""},
    {"--benchmark-json", ValueKind::Text, "FILE"},
    {"--benchmark-capture", ValueKind::None, ""},
    {"--dump-scene", ValueKind::Text, "FILE"},
    {"--renderer", ValueKind::Renderer, "fixed or shader"},
};

// Matches whole names only, so an abbreviation such as --bench is unknown. The result points into
// the static table.
const OptionRule* FindOption(std::string_view name) {
  for (const OptionRule& rule : OptionRules) {
    if (rule.name == name) return &rule;
  }
  return nullptr;
}

// Flags take effect in the order given, so the last of --windowed and --fullscreen wins.
void ApplyFlag(std::string_view name, ProgramOptions& options) {
  if (name == "--help" || name == "-h") options.help = true;
  if (name == "--version") options.version = true;
  if (name == "--timeline") options.timeline = true;
  if (name == "--windowed") options.fullScreen = false;
  if (name == "--fullscreen") options.fullScreen = true;
  if (name == "--no-vsync") options.vsync = false;
  if (name == "--no-sound") options.sound = false;
  if (name == "--benchmark") options.benchmark = true;
  // Setting benchmark as well lets IsOfflineRun and CheckCombinations cover this option without a
  // case of its own.
  if (name == "--benchmark-capture") options.benchmark = options.benchmarkCapture = true;
}

// False means the value is unusable; ParseOne then builds the message from the rule's hint.
bool ApplyValue(const OptionRule& rule, std::string_view value, ProgramOptions& options) {
  switch (rule.kind) {
    case ValueKind::Mode:
      return ParseMode(value, options);
    case ValueKind::Screenshot:
      return ParseScreenshot(value, options);
    case ValueKind::Renderer:
      if (value != "fixed" && value != "shader") return false;
      options.renderer = value == "shader" ? RenderPath::Shader : RenderPath::Fixed;
      return true;
    case ValueKind::Fps: {
      auto fps = ParseInt(value, 1, MaxFramesPerSecond);
      if (fps) options.fps = *fps;
      return fps.has_value();
    }
    case ValueKind::Milliseconds: {
      // The end itself passes here, but as a --from value it is refused later by
      // CheckCombinations, since untilMs can be no larger.
      auto ms = ParseInt(value, 0, TimelineEndMs);
      if (!ms) return false;
      (rule.name == "--from" ? options.fromMs : options.untilMs) = *ms;
      return true;
    }
    case ValueKind::Text:
      // ProgramOptions uses an empty string for "not given", so "--capture=" has to fail here
      // rather than look like an absent option.
      if (value.empty()) return false;
      if (rule.name == "--data") options.dataDir = value;
      if (rule.name == "--capture") options.capturePath = value;
      if (rule.name == "--dump-scene") options.dumpScene = value;
      if (rule.name == "--benchmark-json") {
        options.benchmarkJson = value;
        options.benchmark = true;
      }
      return true;
    // ParseOne handles flags before it calls this function, so this case only completes the
    // switch.
    case ValueKind::None:
      break;
  }
  return false;
}

bool ParseOne(ParseState& state, ProgramOptions& options) {
  std::string_view arg = state.args[state.next++];
  // Without '=' this is npos and substr returns the whole argument as the name. Only the first '='
  // splits, so "--data=a=b" gives the value "a=b".
  size_t equals = arg.find('=');
  std::string_view name = arg.substr(0, equals);
  // An argument without a leading dash skips the lookup and gets the "unexpected argument" message
  // instead of "unknown option".
  const OptionRule* rule = arg.starts_with("-") ? FindOption(name) : nullptr;
  if (!rule) {
    if (arg.starts_with("-")) return Fail(state.error, "unknown option '" + std::string(name) + "' (see --help)");
    return Fail(state.error, "unexpected argument '" + std::string(arg) + "' (see --help)");
  }
  if (rule->kind == ValueKind::None) {
    if (equals != std::string_view::npos) return Fail(state.error, std::string(name) + " takes no value");
    ApplyFlag(name, options);
    return true;
  }
  std::string_view value;
  if (equals != std::string_view::npos) {
    value = arg.substr(equals + 1);
  } else if (state.next < state.args.size()) {
    // Taken as it stands, even with a leading dash: "--data -x" names the directory "-x".
    value = state.args[state.next++];
  } else {
    return Fail(state.error, std::string(name) + " needs a value: " + rule->valueHint);
  }
  if (!ApplyValue(*rule, value, options)) {
    return Fail(state.error, std::string(name) + ": '" + std::string(value) + "' is not " + rule->valueHint);
  }
  return true;
}

// Rules between options, checked once everything is read.
bool CheckCombinations(const std::vector<std::string>& args, const ProgramOptions& options, std::string& error) {
  // Equal values fail too, as the run would be empty: with --until 500, --from 499 is the last one
  // accepted. As fromMs is at least 0, --until 0 always fails.
  if (options.fromMs >= options.untilMs) {
    return Fail(error, "--from: " + std::to_string(options.fromMs) + " is not before the end of the run (" +
                           std::to_string(options.untilMs) + ")");
  }
  for (const ScreenshotRequest& shot : options.screenshots) {
    if (shot.timelineMs >= options.untilMs) {
      return Fail(error, "--screenshot: " + std::to_string(shot.timelineMs) +
                             " is not before the end of the run (" + std::to_string(options.untilMs) + ")");
    }
  }
  // Each term counts as 0 or 1, so several screenshots are still one kind.
  int offlineKinds = !options.screenshots.empty() + !options.capturePath.empty() + options.benchmark;
  if (offlineKinds > 1) return Fail(error, "--screenshot, --capture and --benchmark exclude each other");
  // fullScreen is true by default and cannot show whether a flag was given, so the arguments
  // themselves are searched.
  if (!options.modeGiven) {
    for (std::string_view arg : args) {
      if (arg == "--windowed" || arg == "--fullscreen") {
        return Fail(error, std::string(arg) + " needs --mode (the setup dialog has its own check box)");
      }
    }
  }
  return true;
}

}  // namespace

// Reads from left to right and stops at the first bad option; options keeps what was set before
// it, so its contents are incomplete after false. args must not include the program name, since
// the first element is already parsed as an option.
bool ParseOptions(const std::vector<std::string>& args, ProgramOptions& options, std::string& error) {
  ParseState state{args, 0, error};
  while (state.next < args.size()) {
    if (!ParseOne(state, options)) return false;
  }
  // These requests skip the rules between options, so --help works beside a conflicting pair. A
  // malformed option still fails, because the loop has read every argument by now.
  if (options.help || options.version || options.timeline) return true;
  return CheckCombinations(args, options, error);
}

// Only the soundtrack name and the --until default come from constants. The option list, the other
// defaults, the duration and the exit codes are typed in and must follow changes elsewhere.
std::string UsageText() {
  return "Usage: vantrelline [OPTION]...\n"
         "Plays the demo: a setup dialog, then the 200.7-second timeline with its soundtrack.\n"
         "Escape or closing the window ends it early.\n"
         "\n"
         "  --help, -h              show this text and exit\n"
         "  --version               show the version and exit\n"
         "  --timeline              print the timeline (segments, camera cuts, end) as JSON and exit\n"
         "  --data DIR              read the data set from DIR (default: the working directory,\n"
         "                          or the installed data set when it has no " + std::string(SoundtrackFile) + ")\n"
         "  --mode WxH[xBITS]       skip the setup dialog and use this mode (BITS 16 or 32, default 32)\n"
         "  --windowed              with --mode: run in a window\n"
         "  --fullscreen            with --mode: run full screen (default)\n"
         "  --no-vsync              swap buffers without waiting for the display\n"
         "  --no-sound              play without sound: no audio device is opened and the\n"
         "                          timeline runs on the timer clock\n"
         "  --from MS               start the timeline (and the music) at MS milliseconds\n"
         "  --until MS              end the timeline at MS instead of " + TimelineEndText + "\n"
         "  --fps N                 run on a fixed-step clock at N frames per second\n"
         "  --screenshot MS:FILE.png  save the first frame at MS or later as a PNG (repeatable);\n"
         "                          runs without display or sound and ends after the last one\n"
         "  --capture PATH          render the whole run to a video or a folder of PNG frames\n"
         "  --benchmark             render as fast as possible and print frame times per segment\n"
         "  --benchmark-json FILE   the same, also written as JSON to FILE\n"
         "  --benchmark-capture     the benchmark, then the same span captured to a temporary\n"
         "                          file of each form, five rounds, the fastest times side by side\n"
         "  --dump-scene FILE       print a scene file as text and exit\n"
         "  --renderer fixed|shader draw with OpenGL 1.x calls (default) or batched arrays and\n"
         "                          one GLSL program\n"
         "\n"
         "The offline modes (--screenshot, --capture, --benchmark) use a fixed-step clock\n"
         "(--fps, default 60), need no display or sound card and exit with 0.\n"
         "Exit codes: 0 after Exit in the setup dialog or a finished offline run; 1 after the\n"
         "end of the timeline, a quit or a display error; 2 for bad options; 3 when the sound\n"
         "cannot start (no audio device, no sound server): --no-sound plays without it.\n";
}

// Tests the same three conditions that CheckCombinations counts, so a new offline mode has to be
// added in both places.
bool IsOfflineRun(const ProgramOptions& options) {
  return !options.screenshots.empty() || !options.capturePath.empty() || options.benchmark;
}
