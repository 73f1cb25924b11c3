// When this process's sound is heard, from PulseAudio's introspection.
//
// Units: microseconds of wall time, milliseconds of music.
#include "platform/sound_server_latency.h"

#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <mutex>

#include "platform/clock.h"

namespace {

// Estimates the wall time at which music position 0 is heard. A PulseAudio thread asks the server
// for its playback streams on a timer and leaves the newest matching answer in Probe, where
// TakeSoundServerAnswer picks it up without waiting. ServerOrigin joins such answers with the
// buffers noted by the mixer and yields an origin once they agree.
constexpr pa_usec_t AskEveryUs = 250000;
constexpr double UsPerMs = 1000.0;

// The timer is created on the server thread and freed by StopSoundServerLatencyProbe after that
// thread has ended.
struct LatencyProbe {
  pa_threaded_mainloop* loop = nullptr;
  pa_context* context = nullptr;
  pa_time_event* timer = nullptr;
  uint64_t askedUs = 0;  // on the server thread only
  std::mutex answerMutex;
  ServerAnswer answer;   // the newest, under answerMutex
  bool answerNew = false;
};

LatencyProbe Probe;

// Server thread: one of the server's playback streams, or the end of the list.
void OnStreamInfo(pa_context*, const pa_sink_input_info* info, int endOfList, void*) {
  if (endOfList || !info) return;
  const char* pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
  // Skips streams of other processes and corked (paused) ones.
  if (!pid || std::atol(pid) != static_cast<long>(getpid()) || info->corked) return;
  const std::lock_guard<std::mutex> lock(Probe.answerMutex);
  // The two delays add up: 40000 us queued and 20000 us in the device give 60000. An answer not
  // yet taken is overwritten.
  Probe.answer = {Probe.askedUs, ReadWallClockUs(), info->buffer_usec + info->sink_usec};
  Probe.answerNew = true;
}

void OnTimer(pa_mainloop_api*, pa_time_event* event, const struct timeval*, void*) {
  if (pa_context_get_state(Probe.context) != PA_CONTEXT_READY) return;
  Probe.askedUs = ReadWallClockUs();
  // Dropping the reference does not cancel the request; the reply still reaches OnStreamInfo.
  if (pa_operation* asking = pa_context_get_sink_input_info_list(Probe.context, &OnStreamInfo, nullptr))
    pa_operation_unref(asking);
  // A time event fires once, so each run must set the next.
  pa_context_rttime_restart(Probe.context, event, pa_rtclock_now() + AskEveryUs);
}

void OnContextState(pa_context* context, void*) {
  if (pa_context_get_state(context) == PA_CONTEXT_READY && !Probe.timer)
    Probe.timer = pa_context_rttime_new(context, pa_rtclock_now() + AskEveryUs, &OnTimer, nullptr);
}

}  // namespace

void ServerOrigin::NoteAnswer(const ServerAnswer& answer) {
  // With the last buffer mixed at 1000000 us, the question must go out at 1005000 or later, and
  // its answer must come within 30000 us.
  if (!last_.music || answer.askedUs < last_.mixedAtUs + HandOverUs ||
      answer.answeredUs > answer.askedUs + MaxRoundTripUs)
    return;
  // An answer at 2000000 us with 60000 us to go and music ending at 1500 ms gives 2060 - 1500 =
  // 560 ms.
  const double candidate =
      static_cast<double>(answer.answeredUs + answer.heardAfterUs) / UsPerMs - last_.musicEndMs;
  // Candidates of 870, 400 and 390 ms settle at the third, 10 ms from the one before. Once
  // settled, every answer that counts replaces the origin.
  if (!settled_) {
    settled_ = haveCandidate_ && std::fabs(candidate - candidateMs_) < SettledMs;
    haveCandidate_ = true;
    candidateMs_ = candidate;
    if (!settled_) return;
  }
  known_ = true;
  originMs_ = candidate;
  originSerial_ = last_.serial;
}

void ServerOrigin::NoteBuffer(uint64_t mixedAtUs, bool music, double musicEndMs, uint32_t serial) {
  last_ = {mixedAtUs, music, musicEndMs, serial};
  // settled_ is kept, so after a pause a single answer that counts is enough.
  if (!music) known_ = false;
}

bool ServerOrigin::OriginMs(uint32_t serial, double& originMs) const {
  if (!known_ || serial != originSerial_) return false;
  originMs = originMs_;
  return true;
}

bool StartSoundServerLatencyProbe() {
  if (Probe.loop) return true;
  Probe.askedUs = 0;
  {
    const std::lock_guard<std::mutex> lock(Probe.answerMutex);
    Probe.answerNew = false;
  }
  Probe.loop = pa_threaded_mainloop_new();
  if (!Probe.loop) return false;
  Probe.context = pa_context_new(pa_threaded_mainloop_get_api(Probe.loop), "latency probe");
  if (!Probe.context) {
    StopSoundServerLatencyProbe();
    return false;
  }
  pa_context_set_state_callback(Probe.context, &OnContextState, nullptr);
  // No autospawn: the probe only asks a server that the sound already plays on.
  if (pa_context_connect(Probe.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
      pa_threaded_mainloop_start(Probe.loop) < 0) {
    StopSoundServerLatencyProbe();
    return false;
  }
  return true;
}

// Stopping the loop first joins its thread, so no callback can touch the timer or context while
// they are freed. Also cleans up a half-finished start, and the cleared pointers allow a new one.
void StopSoundServerLatencyProbe() {
  if (!Probe.loop) return;
  pa_threaded_mainloop_stop(Probe.loop);
  if (Probe.context) {
    if (Probe.timer) pa_threaded_mainloop_get_api(Probe.loop)->time_free(Probe.timer);
    pa_context_disconnect(Probe.context);
    pa_context_unref(Probe.context);
  }
  pa_threaded_mainloop_free(Probe.loop);
  Probe.loop = nullptr;
  Probe.context = nullptr;
  Probe.timer = nullptr;
}

bool TakeSoundServerAnswer(ServerAnswer& answer) {
  // The mixing thread asks; it never waits for the probe.
  const std::unique_lock<std::mutex> lock(Probe.answerMutex, std::try_to_lock);
  // A busy lock counts as no answer; the answer stays for the next call.
  if (!lock.owns_lock() || !Probe.answerNew) return false;
  answer = Probe.answer;
  Probe.answerNew = false;
  return true;
}
