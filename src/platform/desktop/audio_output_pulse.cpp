// The output stream to a sound server over the PulseAudio protocol (PulseAudio itself, or
// PipeWire's PulseAudio service). The server asks for data on libpulse's main-loop thread
// and, in its timing reports, says which byte of the stream it has taken for the device and
// how long the device holds it: the frame the listener hears. A stall of the server, an
// underrun or a queue of another length all show in that figure, so the picture can follow
// the music as it is really heard. Between reports the figure runs on with the wall clock,
// but not far: a server that stopped answering has most likely stopped playing too.
//
// Units: bytes of the server's queue; frames; microseconds.
#include <pulse/pulseaudio.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "platform/desktop/audio_output.h"
#include "platform/wall_clock.h"

namespace {

constexpr const char* ApplicationName = "Vantrelline";
constexpr const char* StreamName = "Soundtrack";
// The server's queue for the stream: long enough that a busy machine does not run it dry.
// Under PulseAudio the client's data reaches the stream's queue through the server's main
// thread, which runs without real-time priority: on a loaded machine it can be held off for
// a few hundred milliseconds. The picture follows what is heard, so the length costs no
// sync; a jump is heard up to this much later.
constexpr uint64_t QueueTargetUs = 400000;
// The server asks for data when this much room is free. Requests much smaller pull a
// PipeWire graph down to a small quantum and wake every client that often.
constexpr uint64_t RequestStepUs = 40000;
// The data-pulling thread's real-time level above the lowest: that of a sound server's threads.
constexpr int FillThreadRealtimeLevel = 4;
// A timing report older than this is renewed when the position is asked for.
constexpr pa_usec_t TimingRefreshUs = 50000;
// How far past its newest report the position runs on with the wall clock.
constexpr pa_usec_t MaxExtrapolationUs = 100000;

class PulseOutput final : public AudioOutput {
 public:
  ~PulseOutput() override { Close(); }

  bool Open(int channels, int rate, AudioFillFn fill, void* user, std::string& reason) override {
    fill_ = fill;
    user_ = user;
    spec_ = pa_sample_spec{PA_SAMPLE_S16NE, static_cast<uint32_t>(rate), static_cast<uint8_t>(channels)};
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) return Fail(reason, "sound server not reachable");
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), ApplicationName);
    pa_context_set_state_callback(context_, &OnContextState, this);
    // No autospawn: a desktop's server is running or there is none to use.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(loop_) < 0) {
      return Fail(reason, "sound server not reachable");
    }
    pa_threaded_mainloop_lock(loop_);
    pa_context_state_t state;
    while ((state = pa_context_get_state(context_)) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state))
      pa_threaded_mainloop_wait(loop_);
    if (state != PA_CONTEXT_READY) {
      pa_threaded_mainloop_unlock(loop_);
      return Fail(reason, "sound server not reachable");
    }
    stream_ = pa_stream_new(context_, StreamName, &spec_, nullptr);
    if (!stream_) {
      pa_threaded_mainloop_unlock(loop_);
      return Fail(reason, "no audio device");
    }
    pa_stream_set_state_callback(stream_, &OnStreamState, this);
    pa_stream_set_write_callback(stream_, &OnWriteRequest, this);
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<uint32_t>(-1);
    attributes.tlength = static_cast<uint32_t>(pa_usec_to_bytes(QueueTargetUs, &spec_));
    attributes.prebuf = static_cast<uint32_t>(-1);
    attributes.minreq = static_cast<uint32_t>(pa_usec_to_bytes(RequestStepUs, &spec_));
    attributes.fragsize = static_cast<uint32_t>(-1);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_playback(stream_, nullptr, &attributes, flags, nullptr, nullptr) < 0) {
      pa_threaded_mainloop_unlock(loop_);
      return Fail(reason, "no audio device");
    }
    pa_stream_state_t streamState;
    while ((streamState = pa_stream_get_state(stream_)) != PA_STREAM_READY && PA_STREAM_IS_GOOD(streamState))
      pa_threaded_mainloop_wait(loop_);
    pa_threaded_mainloop_unlock(loop_);
    if (streamState != PA_STREAM_READY) return Fail(reason, "no audio device");
    return true;
  }

  void Close() override {
    if (loop_) pa_threaded_mainloop_stop(loop_);
    if (stream_) {
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
      stream_ = nullptr;
    }
    if (context_) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
      context_ = nullptr;
    }
    if (loop_) {
      pa_threaded_mainloop_free(loop_);
      loop_ = nullptr;
    }
  }

  void SetPaused(bool paused) override {
    if (!stream_) return;
    pa_threaded_mainloop_lock(loop_);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) {
      pa_operation* operation = pa_stream_cork(stream_, paused ? 1 : 0, nullptr, nullptr);
      if (operation) pa_operation_unref(operation);
      corked_ = paused;
      RequestTiming();
    }
    pa_threaded_mainloop_unlock(loop_);
  }

  bool HeardFrame(uint64_t& frame, uint64_t& atUs) override {
    if (!stream_ || lost_.load()) return false;
    pa_threaded_mainloop_lock(loop_);
    const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
    const bool known = timing && !timing->read_index_corrupt && timing->read_index >= 0;
    int64_t heardUs = 0;
    if (known) {
      const pa_usec_t ageUs = pa_timeval_age(&timing->timestamp);
      if (ageUs > TimingRefreshUs) RequestTiming();
      // What the server had taken at the report's moment (its own time stamp), less what the
      // device still held then, played on since.
      heardUs = static_cast<int64_t>(pa_bytes_to_usec(static_cast<uint64_t>(timing->read_index), &spec_));
      if (timing->playing && !corked_) {
        heardUs += static_cast<int64_t>(std::min(ageUs, MaxExtrapolationUs));
        heardUs -= static_cast<int64_t>(timing->sink_usec);
      }
    } else {
      RequestTiming();
    }
    atUs = ReadWallClockUs();
    pa_threaded_mainloop_unlock(loop_);
    if (!known) return false;
    frame = static_cast<uint64_t>(std::max<int64_t>(0, heardUs)) * spec_.rate / PA_USEC_PER_SEC;
    return true;
  }

  bool Lost() override { return lost_.load(); }

 private:
  bool Fail(std::string& reason, const char* why) {
    reason = why;
    Close();
    return false;
  }

  // With the main loop's lock held: one timing report asked for at a time.
  void RequestTiming() {
    if (timingPending_) return;
    pa_operation* operation = pa_stream_update_timing_info(stream_, &OnTimingReport, this);
    if (!operation) return;
    timingPending_ = true;
    pa_operation_unref(operation);
  }

  static void OnTimingReport(pa_stream*, int, void* self) { static_cast<PulseOutput*>(self)->timingPending_ = false; }

  static void OnContextState(pa_context* context, void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) output->lost_.store(true);
    pa_threaded_mainloop_signal(output->loop_, 0);
  }

  static void OnStreamState(pa_stream* stream, void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) output->lost_.store(true);
    pa_threaded_mainloop_signal(output->loop_, 0);
  }

  // On the main loop's thread, which holds its lock: fill what the server asked for.
  static void OnWriteRequest(pa_stream* stream, size_t bytes, void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    if (!output->realtimeAsked_) {
      output->realtimeAsked_ = true;
      // As a sound server's own threads have; where the system refuses, nothing changes.
      sched_param param{};
      param.sched_priority = sched_get_priority_min(SCHED_RR) + FillThreadRealtimeLevel;
      pthread_setschedparam(pthread_self(), SCHED_RR, &param);
    }
    const size_t frameBytes = pa_frame_size(&output->spec_);
    while (bytes >= frameBytes) {
      void* data = nullptr;
      size_t room = bytes;
      if (pa_stream_begin_write(stream, &data, &room) < 0 || !data) return;
      const size_t frames = room / frameBytes;
      if (frames == 0) return;
      output->fill_(output->user_, static_cast<int16_t*>(data), frames, output->writtenFrames_);
      if (pa_stream_write(stream, data, frames * frameBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
      output->writtenFrames_ += frames;
      bytes -= frames * frameBytes;
    }
  }

  AudioFillFn fill_ = nullptr;
  void* user_ = nullptr;
  pa_sample_spec spec_{};
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  uint64_t writtenFrames_ = 0;  // on the main loop's thread
  bool realtimeAsked_ = false;
  // Under the main loop's lock.
  bool corked_ = false;
  bool timingPending_ = false;
  std::atomic<bool> lost_{false};
};

}  // namespace

std::unique_ptr<AudioOutput> MakePulseOutput() { return std::make_unique<PulseOutput>(); }
