// The outputs that write on a thread of their own: ALSA's device, where no sound server runs
// (its delay says how much of what was written is still to be heard), and the dummy output,
// which hears its frames in real time and plays nothing (tests, machines without sound).
//
// Units: frames; microseconds.
#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio_output.h"
#include "platform/wall_clock.h"

std::unique_ptr<AudioOutput> MakePulseOutput();

namespace {

constexpr double UsPerSecond = 1e6;
// One write: short enough that a pause or a jump is heard soon.
constexpr int PeriodUs = 20000;
// The device's whole buffer: several periods, so a late wake-up of the writing thread is no gap.
constexpr unsigned DeviceLatencyUs = 200000;
// The dummy output keeps this many periods written ahead of what it hears, as a device would.
constexpr int DummyQueuePeriods = 2;
constexpr const char* AlsaDefaultDevice = "default";

// What both outputs share: the writing thread, the pause, the moment last heard.
class ThreadOutput : public AudioOutput {
 public:
  ~ThreadOutput() override { StopThread(); }

  void Close() override {
    StopThread();
    CloseDevice();
  }

  void SetPaused(bool paused) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (paused == paused_) return;
    const uint64_t nowUs = ReadWallClockUs();
    if (paused) {
      heardFrame_ = EstimateHeard(nowUs);
      pauseStartUs_ = nowUs;
    } else {
      pausedUs_ += nowUs - pauseStartUs_;
    }
    heardAtUs_ = nowUs;
    // ALSA's device plays out what it holds and then runs dry until the writes go on.
    paused_ = paused;
    wake_.notify_all();
  }

  bool HeardFrame(uint64_t& frame, uint64_t& atUs) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!heardKnown_) return false;
    atUs = ReadWallClockUs();
    frame = EstimateHeard(atUs);
    return true;
  }

  bool Lost() override { return lost_.load(); }

 protected:
  bool StartThread(int channels, int rate, AudioFillFn fill, void* user) {
    channels_ = channels;
    rate_ = rate;
    fill_ = fill;
    user_ = user;
    periodFrames_ = static_cast<size_t>(rate) * PeriodUs / static_cast<size_t>(UsPerSecond);
    running_ = true;
    thread_ = std::thread([this] { Run(); });
    return true;
  }

  // Writes one period from `frames`; returns the frames still to be heard after it (the
  // device's delay), or -1 when the device is gone.
  virtual long WritePeriod(const int16_t* frames, size_t count) = 0;
  virtual void CloseDevice() = 0;
  // Waits until the device has room for a period (the dummy: until it has heard one).
  virtual void WaitForRoom() {}

  // Microseconds spent paused so far, under mutex_.
  uint64_t PausedUs() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return pausedUs_;
  }

  void NoteHeard(uint64_t frame, uint64_t atUs) {
    heardFrame_ = frame;
    heardAtUs_ = atUs;
    heardKnown_ = true;
  }

  int channels_ = 0;
  int rate_ = 0;
  size_t periodFrames_ = 0;
  uint64_t written_ = 0;  // frames handed to the device, under mutex_
  std::mutex mutex_;
  std::condition_variable wake_;
  bool paused_ = false;
  bool running_ = false;

 private:
  // Between two notes the device plays on in real time (not while paused), never past what
  // was written. Under mutex_.
  uint64_t EstimateHeard(uint64_t nowUs) const {
    if (!heardKnown_ || paused_) return heardFrame_;
    const double sinceUs = nowUs > heardAtUs_ ? static_cast<double>(nowUs - heardAtUs_) : 0.0;
    return std::min(written_, heardFrame_ + static_cast<uint64_t>(sinceUs * rate_ / UsPerSecond));
  }

  void Run() {
    std::vector<int16_t> period(periodFrames_ * static_cast<size_t>(channels_));
    std::unique_lock<std::mutex> lock(mutex_);
    while (running_) {
      if (paused_) {
        wake_.wait(lock, [this] { return !running_ || !paused_; });
        continue;
      }
      const uint64_t first = written_;
      lock.unlock();
      WaitForRoom();
      fill_(user_, period.data(), periodFrames_, first);
      const long delay = WritePeriod(period.data(), periodFrames_);
      const uint64_t nowUs = ReadWallClockUs();
      lock.lock();
      if (delay < 0) {
        lost_.store(true);
        break;
      }
      written_ = first + periodFrames_;
      NoteHeard(written_ - std::min<uint64_t>(written_, static_cast<uint64_t>(delay)), nowUs);
    }
  }

  void StopThread() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      running_ = false;
      wake_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
  }

  AudioFillFn fill_ = nullptr;
  void* user_ = nullptr;
  std::thread thread_;
  bool heardKnown_ = false;
  uint64_t pauseStartUs_ = 0;
  uint64_t pausedUs_ = 0;
  uint64_t heardFrame_ = 0;
  uint64_t heardAtUs_ = 0;
  std::atomic<bool> lost_{false};
};

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

class AlsaOutput final : public ThreadOutput {
 public:
  bool Open(int channels, int rate, AudioFillFn fill, void* user, std::string& reason) override {
    // ALSA prints its configuration errors while it looks for a card; a viewer gets the reason.
    snd_lib_error_set_handler(&IgnoreAlsaError);
    const bool opened =
        snd_pcm_open(&pcm_, AlsaDefaultDevice, SND_PCM_STREAM_PLAYBACK, 0) == 0 &&
        snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(channels),
                           static_cast<unsigned>(rate), 1, DeviceLatencyUs) == 0;
    snd_lib_error_set_handler(nullptr);
    if (!opened) {
      CloseDevice();
      reason = "no audio device";
      return false;
    }
    return StartThread(channels, rate, fill, user);
  }

 private:
  long WritePeriod(const int16_t* frames, size_t count) override {
    while (count > 0) {
      snd_pcm_sframes_t done = snd_pcm_writei(pcm_, frames, count);
      if (done < 0) done = snd_pcm_recover(pcm_, static_cast<int>(done), 1);
      if (done < 0) return -1;
      count -= static_cast<size_t>(done);
      frames += static_cast<size_t>(done) * static_cast<size_t>(channels_);
    }
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(pcm_, &delay) < 0) delay = 0;
    return std::max<long>(0, delay);
  }

  void CloseDevice() override {
    if (!pcm_) return;
    snd_pcm_close(pcm_);
    pcm_ = nullptr;
  }

  snd_pcm_t* pcm_ = nullptr;
};

// Hears its frames at the rate of the wall clock, DummyQueuePeriods behind what it wrote.
class DummyOutput final : public ThreadOutput {
 public:
  bool Open(int channels, int rate, AudioFillFn fill, void* user, std::string&) override {
    return StartThread(channels, rate, fill, user);
  }

 private:
  void WaitForRoom() override {
    const uint64_t queued = DummyQueuePeriods * periodFrames_;
    if (!started_) {
      started_ = true;
      startUs_ = ReadWallClockUs();
      return;
    }
    if (written_ < queued) return;
    // The period is written once the one DummyQueuePeriods before it has been heard.
    const uint64_t dueUs = startUs_ + PausedUs() + static_cast<uint64_t>((written_ - queued) * UsPerSecond / rate_);
    for (uint64_t now = ReadWallClockUs(); now < dueUs; now = ReadWallClockUs())
      std::this_thread::sleep_for(std::chrono::microseconds(dueUs - now));
  }

  long WritePeriod(const int16_t*, size_t count) override {
    heardUntil_ += count;
    const uint64_t playedUs = ReadWallClockUs() - startUs_ - PausedUs();
    const uint64_t heard = std::min<uint64_t>(heardUntil_, static_cast<uint64_t>(playedUs * rate_ / UsPerSecond));
    return static_cast<long>(heardUntil_ - heard);
  }

  void CloseDevice() override {}

  bool started_ = false;
  uint64_t startUs_ = 0;
  uint64_t heardUntil_ = 0;
};

}  // namespace

std::unique_ptr<AudioOutput> MakeAudioOutput(const std::string& driver) {
  if (driver == "pulseaudio") return MakePulseOutput();
  if (driver == "alsa") return std::make_unique<AlsaOutput>();
  if (driver == "dummy") return std::make_unique<DummyOutput>();
  return nullptr;
}
