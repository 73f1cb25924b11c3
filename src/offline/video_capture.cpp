#include "offline/video_capture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "offline/frame_grab.h"
#include "platform/display.h"
#include "base/child_process.h"
#include "base/process_exit.h"

namespace {

constexpr const char* EncoderProgram = "ffmpeg";
constexpr const char* ProbeProgram = "ffprobe";
constexpr const char* PartialSuffix = ".partial";
constexpr int ProgressBarWidth = 30;
constexpr double ProgressRefreshSeconds = 0.25;
constexpr int FrameNumberDigits = 6;
// Frames read back but not yet written: the render thread goes on drawing while a worker
// compresses or pipes them, and waits only when this many are queued.
constexpr size_t MaxQueuedFrames = 3;
// The largest pipe an unprivileged process may ask for (Linux's default pipe-max-size).
constexpr size_t MaxPipeBytes = 1 << 20;

// A frame on its way out, with its number in the capture (the PNG file's name).
struct QueuedFrame {
  int64_t number = 0;
  FrameImage image;
};

// Hands frames from the render thread to the writer thread, in order. Finished buffers go
// back to `spare`, so a steady capture allocates nothing per frame.
struct FrameQueue {
  std::mutex lock;
  std::condition_variable changed;
  std::deque<QueuedFrame> waiting;
  std::vector<FrameImage> spare;
  bool closing = false;    // no more frames come; the writer ends once `waiting` is empty
  std::string error;       // the writer's first failure; it writes nothing after it
  std::thread writer;
};

struct CaptureState {
  CaptureRequest request;
  CaptureKind kind = CaptureKind::PngFolder;
  std::string outputFile;    // the final name
  std::string partialFile;   // what the encoder writes until it succeeds
  std::string encoderPath;   // found on PATH at the start
  bool withAudio = false;    // a soundtrack file exists; the writer checks that it decodes
  pid_t encoder = -1;        // started by the writer thread, which alone uses it until joined
  int pipe = -1;
  int64_t framesDone = 0;
  int64_t framesTotal = 0;
  bool progressOnTerminal = false;
  std::chrono::steady_clock::time_point started;
  std::chrono::steady_clock::time_point lastProgress;
};
CaptureState Capture;
FrameQueue Queue;

std::string Lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string Seconds(int32_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", ms / 1000.0);
  return text;
}

// Removes what an unfinished capture wrote, so no partial file passes for a complete one.
void RemovePartialOutput() {
  if (!Capture.partialFile.empty()) std::remove(Capture.partialFile.c_str());
}

// Lets the writer finish what is queued (or stop after its failure) and joins it.
void StopFrameWriter() {
  if (!Queue.writer.joinable()) return;
  {
    std::lock_guard<std::mutex> hold(Queue.lock);
    Queue.closing = true;
  }
  Queue.changed.notify_all();
  Queue.writer.join();
}

[[noreturn]] void FailCapture(const std::string& reason) {
  std::fprintf(stderr, "\nvantrelline: capture failed: %s\n", reason.c_str());
  StopFrameWriter();
  if (Capture.pipe >= 0) ::close(Capture.pipe);
  Capture.pipe = -1;
  if (Capture.encoder > 0) {
    WaitForChild(Capture.encoder);
    Capture.encoder = -1;
  }
  RemovePartialOutput();
  ExitProgram(ExitOutputError);
}

// True when ffprobe finds an audio stream in `file` (or cannot be asked): a soundtrack that
// exists but does not decode would make the encoder fail, so it is left out instead.
bool SoundtrackDecodes(const std::string& file) {
  std::string probe = FindOnPath(ProbeProgram);
  if (probe.empty()) return true;
  pid_t child = -1;
  int output = -1;
  if (SpawnWithPipe(probe, {ProbeProgram, "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=codec_type",
                            "-of", "csv=p=0", file},
                    STDOUT_FILENO, true, child, output) != 0) {
    return true;
  }
  std::string text;
  char buffer[256];
  ssize_t got;
  while ((got = ::read(output, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
  ::close(output);
  int status = WaitForChild(child);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && text.find("audio") != std::string::npos;
}

// Starts ffmpeg (after checking the soundtrack) with a pipe for the frames. Run by the
// writer thread, so the checks and ffmpeg's own start overlap the loading of the show.
bool StartEncoder(std::string& error) {
  bool withAudio = Capture.withAudio;
  if (withAudio && !SoundtrackDecodes(Capture.request.musicFile)) {
    std::fprintf(stderr, "vantrelline: %s cannot be decoded; the video has no audio\n",
                 Capture.request.musicFile.c_str());
    withAudio = false;
  }
  const std::vector<std::string> arguments =
      BuildEncoderArguments(Capture.request, Capture.kind, Capture.partialFile, withAudio);
  int result = SpawnWithPipe(Capture.encoderPath, arguments, STDIN_FILENO, false, Capture.encoder, Capture.pipe);
  if (result != 0) {
    error = "cannot start " + Capture.encoderPath + ": " + std::strerror(result);
    return false;
  }
  // A pipe that holds a whole frame lets a frame go out in one write instead of sixteen
  // 64 KiB pieces, each waking ffmpeg; where the system refuses, the default size serves.
  const size_t frameBytes = static_cast<size_t>(Capture.request.width) * Capture.request.height * RgbBytes;
  ::fcntl(Capture.pipe, F_SETPIPE_SZ, static_cast<int>(std::min(frameBytes, MaxPipeBytes)));
  return true;
}

bool WriteToEncoder(const uint8_t* bytes, size_t size, std::string& error) {
  while (size > 0) {
    ssize_t written = ::write(Capture.pipe, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      error = std::string("ffmpeg stopped taking frames (") + std::strerror(errno) + ")";
      return false;
    }
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool WriteFrame(const QueuedFrame& frame, std::string& error) {
  if (Capture.kind != CaptureKind::PngFolder) return WriteToEncoder(frame.image.rgb.data(), frame.image.rgb.size(), error);
  char name[32];
  std::snprintf(name, sizeof name, "frame_%0*lld.png", FrameNumberDigits, static_cast<long long>(frame.number));
  return WriteFramePng(Capture.outputFile + "/" + name, frame.image, error);
}

// The writer thread: starts the encoder for a video, then writes queued frames in order
// until the queue is closed and empty. After a failure it only empties the queue, so the
// render thread never waits for it.
void RunFrameWriter() {
  if (Capture.kind != CaptureKind::PngFolder) {
    std::string error;
    if (!StartEncoder(error)) {
      std::lock_guard<std::mutex> hold(Queue.lock);
      Queue.error = error;
    }
  }
  while (true) {
    QueuedFrame frame;
    bool failed = false;
    {
      std::unique_lock<std::mutex> hold(Queue.lock);
      Queue.changed.wait(hold, [] { return !Queue.waiting.empty() || Queue.closing; });
      if (Queue.waiting.empty()) return;
      frame = std::move(Queue.waiting.front());
      Queue.waiting.pop_front();
      failed = !Queue.error.empty();
    }
    Queue.changed.notify_all();
    std::string error;
    const bool written = failed || WriteFrame(frame, error);
    {
      std::lock_guard<std::mutex> hold(Queue.lock);
      if (!written) Queue.error = error;
      Queue.spare.push_back(std::move(frame.image));
    }
  }
}

std::string FrameWriterError() {
  std::lock_guard<std::mutex> hold(Queue.lock);
  return Queue.error;
}

void ReportProgress(bool final) {
  auto now = std::chrono::steady_clock::now();
  double elapsed = std::chrono::duration<double>(now - Capture.started).count();
  double rate = elapsed > 0 ? Capture.framesDone / elapsed : 0.0;
  if (!Capture.progressOnTerminal) {
    if (final) {
      std::fprintf(stderr, "vantrelline: captured %lld frames to %s in %.1f s (%.1f frames per second)\n",
                   static_cast<long long>(Capture.framesDone), Capture.outputFile.c_str(), elapsed, rate);
    }
    return;
  }
  if (!final && std::chrono::duration<double>(now - Capture.lastProgress).count() < ProgressRefreshSeconds) return;
  Capture.lastProgress = now;
  double fraction = Capture.framesTotal > 0 ? static_cast<double>(Capture.framesDone) / Capture.framesTotal : 1.0;
  fraction = std::min(fraction, 1.0);
  int filled = static_cast<int>(fraction * ProgressBarWidth);
  double left = rate > 0 ? (Capture.framesTotal - Capture.framesDone) / rate : 0.0;
  std::fprintf(stderr, "\r[%-*s] %lld/%lld frames %5.1f%% %6.1f fps %5.0f s left ", ProgressBarWidth,
               std::string(static_cast<size_t>(filled), '#').c_str(), static_cast<long long>(Capture.framesDone),
               static_cast<long long>(Capture.framesTotal), fraction * 100.0, rate, left);
  if (final) std::fputc('\n', stderr);
}

void FinishCapture() {
  StopFrameWriter();
  if (const std::string error = FrameWriterError(); !error.empty()) FailCapture(error);
  if (Capture.kind != CaptureKind::PngFolder) {
    ::close(Capture.pipe);
    Capture.pipe = -1;
    int status = WaitForChild(Capture.encoder);
    Capture.encoder = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) FailCapture("ffmpeg could not encode " + Capture.outputFile);
    std::error_code error;
    std::filesystem::rename(Capture.partialFile, Capture.outputFile, error);
    if (error) FailCapture("cannot rename " + Capture.partialFile + ": " + error.message());
    Capture.partialFile.clear();
  }
  ReportProgress(true);
}

bool CaptureFrameHook(int32_t timelineMs) {
  if (timelineMs >= Capture.request.untilMs) {
    FinishCapture();
    return false;
  }
  if (const std::string error = FrameWriterError(); !error.empty()) FailCapture(error);
  QueuedFrame frame;
  frame.number = Capture.framesDone;
  {
    std::lock_guard<std::mutex> hold(Queue.lock);
    if (!Queue.spare.empty()) {
      frame.image = std::move(Queue.spare.back());
      Queue.spare.pop_back();
    }
  }
  SelectPictureForReading();  // the picture of the chosen size, wherever it is drawn
  GrabFrameRegion(Capture.request.width, Capture.request.height, frame.image);
  {
    std::unique_lock<std::mutex> hold(Queue.lock);
    Queue.changed.wait(hold, [] { return Queue.waiting.size() < MaxQueuedFrames; });
    Queue.waiting.push_back(std::move(frame));
  }
  Queue.changed.notify_all();
  ++Capture.framesDone;
  ReportProgress(false);
  return true;
}

// The encoder's threads: half the processors, so that the renderer, which on a machine
// without a GPU draws on all of them, keeps the other half. More threads than that cost
// more processor time in handing frames between them than they save (measured on 2 cores).
unsigned EncoderThreads() { return std::max(1u, std::thread::hardware_concurrency() / 2); }

bool FolderIsWritable(const std::string& folder) { return ::access(folder.c_str(), W_OK) == 0; }

}  // namespace

CaptureKind CaptureKindForPath(const std::string& path) {
  std::string extension = Lowercase(std::filesystem::path(path).extension().string());
  if (extension == ".mp4") return CaptureKind::Mp4;
  if (extension == ".mkv") return CaptureKind::Matroska;
  if (extension == ".webm") return CaptureKind::WebM;
  return CaptureKind::PngFolder;
}

std::vector<std::string> BuildEncoderArguments(const CaptureRequest& request, CaptureKind kind,
                                               const std::string& outputFile, bool withAudio) {
  std::vector<std::string> args = {
      EncoderProgram, "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
      "-f", "rawvideo", "-pix_fmt", "rgb24",
      "-video_size", std::to_string(request.width) + "x" + std::to_string(request.height),
      "-framerate", std::to_string(request.fps), "-i", "pipe:0"};
  if (withAudio) {
    // The player repeats the music when it ends, so the capture loops it the same way.
    args.insert(args.end(), {"-stream_loop", "-1", "-ss", Seconds(request.fromMs), "-t",
                             Seconds(request.untilMs - request.fromMs), "-i", request.musicFile});
  }
  args.insert(args.end(), {"-map", "0:v:0"});
  if (withAudio) args.insert(args.end(), {"-map", "1:a:0"});
  // 4:2:0 video needs even sizes: an odd row or column is padded with black.
  if (request.width % 2 != 0 || request.height % 2 != 0) {
    args.insert(args.end(), {"-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2"});
  }
  const std::string threads = std::to_string(EncoderThreads());
  if (kind == CaptureKind::WebM) {
    args.insert(args.end(), {"-c:v", "libvpx-vp9", "-pix_fmt", "yuv420p", "-crf", "16", "-b:v", "0",
                             "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1", "-threads", threads});
    if (withAudio) args.insert(args.end(), {"-c:a", "libopus", "-b:a", "192k"});
    args.insert(args.end(), {"-f", "webm"});
  } else {
    args.insert(args.end(), {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "ultrafast", "-crf", "16",
                             "-threads", threads});
    if (withAudio) args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k"});
    args.insert(args.end(), {"-f", kind == CaptureKind::Matroska ? "matroska" : "mp4"});
  }
  if (kind == CaptureKind::Mp4) args.insert(args.end(), {"-movflags", "+faststart"});
  args.push_back(outputFile);
  return args;
}

bool StartCapture(const CaptureRequest& request, OfflineHooks& hooks, std::string& error) {
  Capture = CaptureState{};
  Capture.request = request;
  Capture.kind = CaptureKindForPath(request.path);
  Capture.outputFile = request.path;
  Capture.framesTotal = (static_cast<int64_t>(request.untilMs - request.fromMs) * request.fps + 999) / 1000;
  Capture.progressOnTerminal = ::isatty(STDERR_FILENO) != 0;

  if (Capture.kind == CaptureKind::PngFolder) {
    std::error_code fsError;
    std::filesystem::create_directories(request.path, fsError);
    if (fsError || !std::filesystem::is_directory(request.path) || !FolderIsWritable(request.path)) {
      error = "cannot write frames into the folder " + request.path +
              (fsError ? ": " + fsError.message() : std::string(": not a writable folder"));
      return false;
    }
  } else {
    std::string encoder = FindOnPath(EncoderProgram);
    if (encoder.empty()) {
      error = "ffmpeg was not found on PATH; install it or capture into a folder of PNG frames";
      return false;
    }
    // The encoder writes under a temporary name, renamed only once it has succeeded.
    Capture.partialFile = request.path + PartialSuffix;
    int probe = ::open(Capture.partialFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (probe < 0) {
      error = "cannot write " + request.path + ": " + std::strerror(errno);
      Capture.partialFile.clear();
      return false;
    }
    ::close(probe);
    struct stat info;
    Capture.withAudio = !request.musicFile.empty() && ::stat(request.musicFile.c_str(), &info) == 0;
    if (!Capture.withAudio) std::fprintf(stderr, "vantrelline: no soundtrack found; the video has no audio\n");
    Capture.encoderPath = encoder;
    // A dead encoder must surface as a write error, not kill the player.
    std::signal(SIGPIPE, SIG_IGN);
  }
  Capture.started = std::chrono::steady_clock::now();
  Capture.lastProgress = Capture.started;
  Queue.writer = std::thread(RunFrameWriter);
  hooks = OfflineHooks{};
  hooks.frameDrawn = CaptureFrameHook;
  return true;
}
