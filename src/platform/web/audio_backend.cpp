// The program's audio back-end in the page: the browser's Web Audio. The page (web/page.js)
// makes the AudioContext on the Start click (the gesture browsers require before sound) and
// decodes the soundtrack from the packed data set before the program starts, so a stream is
// an AudioBuffer ready to play: a source node started at an offset. The context's own clock
// gives the position, and suspending the context pauses it with the music. Samples and the
// reverb are not used by the show and play nothing here.
//
// Units: positions in bytes of 16-bit stereo PCM at 44100 Hz (176.4 per millisecond), as
// the desktop's; the context's times in seconds; reports' wall times in microseconds of
// performance.now(), the clock of sync/clock.h in the page.
#include <emscripten/emscripten.h>

#include <cstdlib>

#include "platform/audio_backend.h"

namespace {

// The page's audio state lives in JavaScript (Module.audioOut); these functions are its
// interface. Handles are indices into its list of decoded buffers, 1 up.
EM_JS(bool, WebAudioReady, (), {
  const audio = Module['audio'];
  if (!audio || !audio.context) return false;
  if (audio.context.state !== 'running') {
    audio.failure = 'the browser blocked sound';
    return false;
  }
  Module.audioOut = { source: null, handle: 0, startedAt: 0, offset: 0, ended: false, playing: false };
  return true;
});

EM_JS(void, WebAudioSetRunning, (bool running), {
  const context = Module['audio'].context;
  if (running) context.resume(); else context.suspend();
});

EM_JS(void, WebAudioClose, (), {
  const out = Module.audioOut;
  if (out && out.source) { out.source.onended = null; out.source.stop(); }
  if (Module['audio'] && Module['audio'].context) Module['audio'].context.close();
  Module.audioOut = null;
});

EM_JS(uint32_t, WebAudioFindBuffer, (const char* path), {
  const name = UTF8ToString(path).split('/').pop();
  const index = Module['audio'].names.indexOf(name);
  return index < 0 ? 0 : index + 1;
});

// Starts buffer `handle` at `seconds` in, replacing the source that plays.
EM_JS(bool, WebAudioStart, (uint32_t handle, double seconds), {
  const audio = Module['audio'];
  const out = Module.audioOut;
  const buffer = audio.buffers[handle - 1];
  if (!buffer || !out) return false;
  if (out.source) { out.source.onended = null; out.source.stop(); }
  const source = audio.context.createBufferSource();
  source.buffer = buffer;
  source.connect(audio.context.destination);
  source.onended = () => { if (out.source === source) { out.ended = true; out.playing = false; } };
  const start = Math.min(Math.max(seconds, 0), buffer.duration);
  source.start(0, start);
  Object.assign(out, { source: source, handle: handle, startedAt: audio.context.currentTime, offset: start,
                       playing: true, ended: false });
  return true;
});

EM_JS(void, WebAudioStop, (), {
  const out = Module.audioOut;
  if (out && out.source) { out.source.onended = null; out.source.stop(); out.source = null; out.playing = false; }
});

// Seconds into the playing buffer, by the context's clock (which a suspended context holds).
EM_JS(double, WebAudioSeconds, (), {
  const out = Module.audioOut;
  if (!out || !out.source) return 0;
  const played = out.offset + Module['audio'].context.currentTime - out.startedAt;
  return Math.min(Math.max(played, 0), out.source.buffer.duration);
});

EM_JS(uint32_t, WebAudioHandle, (), { return Module.audioOut && Module.audioOut.playing ? Module.audioOut.handle : 0; });

EM_JS(bool, WebAudioTakeEnded, (), {
  const out = Module.audioOut;
  if (!out || !out.ended) return false;
  out.ended = false;
  return true;
});

// A report of what the output plays: the music at the context time of the output's last
// timestamp is heard at its performance time; what lies between that and the context's
// current time (plus its base latency) has been handed to the output. Writes start and end
// in seconds and the two wall times in milliseconds; false while nothing plays or the
// context stands still.
EM_JS(bool, WebAudioReport, (double* out4), {
  const out = Module.audioOut;
  const context = Module['audio'].context;
  if (!out || !out.playing || context.state !== 'running') return false;
  const stamp = context.getOutputTimestamp ? context.getOutputTimestamp() : {};
  const now = performance.now();
  let contextTime = stamp.contextTime;
  let heardAt = stamp.performanceTime;
  if (!(contextTime > 0) || !(heardAt > 0)) {
    contextTime = context.currentTime;
    heardAt = now + 1000 * (context.baseLatency || 0);
  }
  if (contextTime === out.lastContextTime) return false;
  out.lastContextTime = contextTime;
  const position = (t) => out.offset + t - out.startedAt;
  if (position(contextTime) < out.offset) return false;
  HEAPF64[(out4 >> 3) + 0] = position(contextTime);
  HEAPF64[(out4 >> 3) + 1] = position(context.currentTime + (context.baseLatency || 0));
  HEAPF64[(out4 >> 3) + 2] = now;
  HEAPF64[(out4 >> 3) + 3] = heardAt;
  return true;
});

EM_JS(bool, WebAudioLost, (), {
  return !Module['audio'] || !Module['audio'].context || Module['audio'].context.state === 'closed';
});

constexpr double MsPerSecond = 1000.0;
constexpr double UsPerMs = 1000.0;
constexpr uint32_t PcmFrameBytes = 4;  // 16-bit stereo

class WebAudioBackend final : public AudioBackend {
 public:
  bool VersionOk() override { return true; }
  bool InitDevice(uint16_t, bool) override { return WebAudioReady(); }
  void Start() override { WebAudioSetRunning(true); }
  void Stop() override { WebAudioSetRunning(false); }
  void Free() override { WebAudioClose(); }

  AudioHandle CreateStreamFile(const std::string& path) override { return WebAudioFindBuffer(path.c_str()); }
  AudioHandle CreateStreamMemory(const void*, size_t) override { return 0; }
  bool IsStreamActive(AudioHandle stream) override { return stream != 0 && WebAudioHandle() == stream; }
  bool PlayStream(AudioHandle stream) override { return WebAudioStart(stream, 0.0); }
  void FreeStream(AudioHandle stream) override {
    if (IsStreamActive(stream)) WebAudioStop();
  }
  bool TakeStreamEnded() override { return WebAudioTakeEnded(); }
  uint32_t StreamPosition(AudioHandle stream) override {
    if (!IsStreamActive(stream)) return 0;
    const double frames = WebAudioSeconds() * AudioSampleRate;
    return static_cast<uint32_t>(frames) * PcmFrameBytes;
  }
  bool SeekStream(AudioHandle stream, uint32_t ms) override {
    return IsStreamActive(stream) && WebAudioStart(stream, ms / MsPerSecond);
  }
  uint32_t StreamLevel(AudioHandle) override { return 0; }

  AudioHandle LoadSample(const std::string&) override { return 0; }
  bool IsSampleActive(AudioHandle) override { return false; }
  void StopSample(AudioHandle) override {}
  bool PlaySample(AudioHandle) override { return false; }
  void SetReverb(const ReverbSettings&) override {}

  bool TakeMusicReport(HeardMusic& report) override {
    double values[4];
    if (!WebAudioReport(values)) return false;
    report.startMs = values[0] * MsPerSecond;
    report.endMs = values[1] * MsPerSecond;
    report.mixedAtUs = static_cast<uint64_t>(values[2] * UsPerMs);
    report.heardAtUs = static_cast<uint64_t>(values[3] * UsPerMs);
    return true;
  }
  bool OutputLost() override { return WebAudioLost(); }
};

}  // namespace

AudioBackend& ProgramAudioBackend() {
  static WebAudioBackend backend;
  return backend;
}

