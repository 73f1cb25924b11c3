// The sound server's latency for this process's playback, from PulseAudio's introspection.
//
// Units: microseconds.
#include "platform/sound_server_latency.h"

#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace {

constexpr pa_usec_t AskEveryUs = 250000;

struct LatencyProbe {
  pa_threaded_mainloop* loop = nullptr;
  pa_context* context = nullptr;
  pa_time_event* timer = nullptr;
  LatencyFigure figure;  // on the server thread only
  std::atomic<uint64_t> latencyUs{0};
};

LatencyProbe Probe;

// Server thread: one of the server's playback streams, or the end of the list.
void OnStreamInfo(pa_context*, const pa_sink_input_info* info, int endOfList, void*) {
  if (endOfList || !info) return;
  const char* pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
  if (!pid || std::atol(pid) != static_cast<long>(getpid()) || info->corked) return;
  Probe.figure.Add(info->buffer_usec, info->sink_usec);
  Probe.latencyUs.store(Probe.figure.Us());
}

void OnTimer(pa_mainloop_api*, pa_time_event* event, const struct timeval*, void*) {
  if (pa_context_get_state(Probe.context) != PA_CONTEXT_READY) return;
  if (pa_operation* asking = pa_context_get_sink_input_info_list(Probe.context, &OnStreamInfo, nullptr))
    pa_operation_unref(asking);
  pa_context_rttime_restart(Probe.context, event, pa_rtclock_now() + AskEveryUs);
}

void OnContextState(pa_context* context, void*) {
  if (pa_context_get_state(context) == PA_CONTEXT_READY && !Probe.timer)
    Probe.timer = pa_context_rttime_new(context, pa_rtclock_now() + AskEveryUs, &OnTimer, nullptr);
}

}  // namespace

void LatencyFigure::Add(uint64_t queuedUs, uint64_t deviceUs) {
  const uint64_t total = queuedUs + deviceUs;
  if (!settled_) {
    settled_ = lastTotalUs_ > 0 && (total > lastTotalUs_ ? total - lastTotalUs_ : lastTotalUs_ - total) < SettledUs;
    lastTotalUs_ = total;
    if (!settled_) return;
  }
  answers_[count_ % Window] = {queuedUs, deviceUs};
  ++count_;
  const size_t used = std::min(count_, Window);
  uint64_t queued = 0, device = 0;
  for (size_t i = 0; i < used; ++i) {
    queued = std::max(queued, answers_[i].queuedUs);
    device += answers_[i].deviceUs;
  }
  figureUs_ = queued + device / used;
}

bool StartSoundServerLatencyProbe() {
  if (Probe.loop) return true;
  Probe.figure = LatencyFigure{};
  Probe.latencyUs.store(0);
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

uint64_t ReadSoundServerLatencyUs() { return Probe.latencyUs.load(); }
