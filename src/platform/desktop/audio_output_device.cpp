// ALSA's device, where no sound server runs, written on a thread of the output's own: its
// delay says how much of what was written is still to be heard. Also the estimate of the
// frame heard between two notes, and the choice of output by driver name.
//
// Units: frames; microseconds.
#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/desktop/audio_output.h"
#include "platform/wall_clock.h"

std::unique_ptr<AudioOutput> MakePulseOutput();
std::unique_ptr<AudioOutput> MakeSdlDummyOutput();

namespace {

constexpr double UsPerSecond = 1e6;
// One write: short enough that a pause or a jump is heard soon.
constexpr unsigned PeriodUs = 20000;
// The device's whole buffer: several periods, so a late wake-up of the writing thread is no gap.
constexpr unsigned DeviceLatencyUs = 200000;
constexpr const char* AlsaDefaultDevice = "default";

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

class AlsaOutput final : public AudioOutput {
 public:
  ~AlsaOutput() override { Close(); }

  bool Open(int channels, int rate, AudioFillFn fill, void* user, std::string& reason) override {
    // ALSA prints its configuration errors while it looks for a card; a viewer gets the reason.
    snd_lib_error_set_handler(&IgnoreAlsaError);
    const bool opened =
        snd_pcm_open(&pcm_, AlsaDefaultDevice, SND_PCM_STREAM_PLAYBACK, 0) == 0 &&
        snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(channels),
                           static_cast<unsigned>(rate), 1, DeviceLatencyUs) == 0;
    snd_lib_error_set_handler(nullptr);
    if (!opened) {
      Close();
      reason = "no audio device";
      return false;
    }
    channels_ = static_cast<size_t>(channels);
    periodFrames_ = static_cast<size_t>(rate) * PeriodUs / static_cast<size_t>(UsPerSecond);
    fill_ = fill;
    user_ = user;
    heard_ = HeardEstimate(rate);
    running_ = true;
    thread_ = std::thread([this] { Run(); });
    return true;
  }

  void Close() override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      running_ = false;
      wake_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
    if (pcm_) snd_pcm_close(pcm_);
    pcm_ = nullptr;
  }

  // The thread stops writing: the device plays out what it holds and then runs dry until the
  // writes go on (recovered from the underrun).
  void SetPaused(bool paused) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    paused_ = paused;
    heard_.SetPaused(paused, ReadWallClockUs());
    wake_.notify_all();
  }

  bool HeardFrame(uint64_t& frame, uint64_t& atUs) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    atUs = ReadWallClockUs();
    return heard_.Estimate(atUs, frame);
  }

  bool Lost() override { return lost_.load(); }

 private:
  void Run() {
    std::vector<int16_t> period(periodFrames_ * channels_);
    std::unique_lock<std::mutex> lock(mutex_);
    while (running_) {
      if (paused_) {
        wake_.wait(lock, [this] { return !running_ || !paused_; });
        continue;
      }
      const uint64_t first = heard_.Written();
      lock.unlock();
      fill_(user_, period.data(), periodFrames_, first);
      const long delay = Write(period.data(), periodFrames_);
      const uint64_t nowUs = ReadWallClockUs();
      lock.lock();
      if (delay < 0) {
        lost_.store(true);
        break;
      }
      const uint64_t written = first + periodFrames_;
      heard_.Note(written - std::min<uint64_t>(written, static_cast<uint64_t>(delay)), written, nowUs);
    }
  }

  // The frames still to be heard after the write (the device's delay); -1 when the device is gone.
  long Write(const int16_t* frames, size_t count) {
    while (count > 0) {
      snd_pcm_sframes_t done = snd_pcm_writei(pcm_, frames, count);
      if (done < 0) done = snd_pcm_recover(pcm_, static_cast<int>(done), 1);
      if (done < 0) return -1;
      count -= static_cast<size_t>(done);
      frames += static_cast<size_t>(done) * channels_;
    }
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(pcm_, &delay) < 0) delay = 0;
    return std::max<long>(0, delay);
  }

  snd_pcm_t* pcm_ = nullptr;
  size_t channels_ = 0;
  size_t periodFrames_ = 0;
  AudioFillFn fill_ = nullptr;
  void* user_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;  // guards what follows between the writing thread and the main thread
  std::condition_variable wake_;
  bool running_ = false;
  bool paused_ = false;
  HeardEstimate heard_{0};
  std::atomic<bool> lost_{false};
};

}  // namespace

void HeardEstimate::Note(uint64_t heardFrame, uint64_t writtenFrames, uint64_t atUs) {
  heardFrame_ = heardFrame;
  written_ = writtenFrames;
  heardAtUs_ = atUs;
  known_ = true;
}

void HeardEstimate::SetPaused(bool paused, uint64_t nowUs) {
  if (paused == paused_) return;
  if (paused) Estimate(nowUs, heardFrame_);
  heardAtUs_ = nowUs;
  paused_ = paused;
}

bool HeardEstimate::Estimate(uint64_t nowUs, uint64_t& frame) const {
  if (!known_) return false;
  const double sinceUs = paused_ || nowUs <= heardAtUs_ ? 0.0 : static_cast<double>(nowUs - heardAtUs_);
  frame = std::min(written_, heardFrame_ + static_cast<uint64_t>(sinceUs * rate_ / UsPerSecond));
  return true;
}

std::unique_ptr<AudioOutput> MakeAudioOutput(const std::string& driver) {
  if (driver == "pulseaudio") return MakePulseOutput();
  if (driver == "alsa") return std::make_unique<AlsaOutput>();
  if (driver == "dummy") return MakeSdlDummyOutput();
  return nullptr;
}
