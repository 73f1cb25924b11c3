// The sound player over an AudioBackend.
//
// Units: stream positions are bytes of 16-bit stereo PCM at 44100 Hz; levels are peaks
// 0..32768 per channel; reverb decay in seconds.
#include "sound/sound_player.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

#include "fx/random.h"
#include "platform/audio_backend.h"
#include "base/file_names.h"

namespace {

constexpr int32_t StreamListCapacity = 32;
constexpr int32_t SampleBankCapacity = 128;
// The device is opened mono, as the original player asked of its sound library.
constexpr bool OpenDeviceMono = true;
// Play mode 2 gives up after this many streams in a row failed to start.
constexpr int RandomPlayAttempts = StreamListCapacity;
// The end of the show waits this long at most for the music on its way to the listener
// (the output's buffering is well under it), polling this often.
constexpr uint32_t HeardWaitLimitMs = 1000;
constexpr uint32_t HeardWaitPollMs = 5;
constexpr double BytesPerMs = AudioBytesPerSecond / 1000.0;

struct StreamEntry {
  bool fromMemory = false;
  std::string fileName;           // files: the name as registered
  const void* memory = nullptr;   // memory blocks: the caller's bytes
  size_t length = 0;              // bytes; 0 for files
};

struct SampleEntry {
  std::string fileName;
  AudioHandle handle = 0;
};

struct SoundPlayerState {
  AudioBackend* backend = nullptr;  // null: the program's back-end
  bool disabled = false;
  std::array<StreamEntry, StreamListCapacity> streams;
  int32_t lastStream = -1;
  int32_t currentStream = -1;
  AudioHandle currentHandle = 0;
  std::array<SampleEntry, SampleBankCapacity> samples;
  int32_t lastSample = -1;
  int32_t playMode = 1;
  bool outputLost = false;     // said once
  bool musicRestarted = false; // the end of a stream was reached: the music left the timeline
};

SoundPlayerState Sound;

AudioBackend& Backend() { return Sound.backend ? *Sound.backend : ProgramAudioBackend(); }

// The reverb of the 26 standard environment presets: wet volume, decay seconds, damping.
struct EaxPreset {
  float volume;
  float decay;
  float damping;
};
constexpr std::array<EaxPreset, 26> EaxPresets = {{
    {0.5f, 1.493f, 0.5f},      // generic
    {0.25f, 0.1f, 0.0f},       // padded cell
    {0.417f, 0.4f, 0.666f},    // room
    {0.653f, 1.499f, 0.166f},  // bathroom
    {0.208f, 0.478f, 0.0f},    // living room
    {0.5f, 2.309f, 0.888f},    // stone room
    {0.403f, 4.279f, 0.5f},    // auditorium
    {0.5f, 3.961f, 0.5f},      // concert hall
    {0.5f, 2.886f, 1.304f},    // cave
    {0.361f, 7.284f, 0.332f},  // arena
    {0.5f, 10.0f, 0.3f},       // hangar
    {0.153f, 0.259f, 2.0f},    // carpeted hallway
    {0.361f, 1.493f, 0.0f},    // hallway
    {0.444f, 2.697f, 0.638f},  // stone corridor
    {0.25f, 1.752f, 0.776f},   // alley
    {0.111f, 3.145f, 0.472f},  // forest
    {0.111f, 2.767f, 0.224f},  // city
    {0.194f, 7.841f, 0.472f},  // mountains
    {1.0f, 1.499f, 0.5f},      // quarry
    {0.097f, 2.767f, 0.224f},  // plain
    {0.208f, 1.652f, 1.5f},    // parking lot
    {0.652f, 2.886f, 0.25f},   // sewer pipe
    {1.0f, 1.499f, 0.0f},      // underwater
    {0.875f, 8.392f, 1.388f},  // drugged
    {0.139f, 17.234f, 0.666f}, // dizzy
    {0.486f, 7.563f, 0.806f},  // psychotic
}};

bool ValidStream(int32_t index) { return index >= 0 && index <= Sound.lastStream; }
bool ValidSample(int32_t index) { return index >= 0 && index <= Sound.lastSample; }

// The index of a new stream entry, or -1 when the list is full.
int32_t NextStreamSlot() {
  if (Sound.lastStream + 1 >= StreamListCapacity) {
    std::fprintf(stderr, "Sound: the stream list is full (%d streams)\n", StreamListCapacity);
    return -1;
  }
  return ++Sound.lastStream;
}

// What follows the end of the current stream, by play mode.
void StreamEndSync() {
  if (Sound.playMode == 1) {
    PlayStream(Sound.currentStream);
  } else if (Sound.playMode == 2) {
    const int32_t count = Sound.lastStream + 1;
    for (int attempt = 0; attempt < RandomPlayAttempts; ++attempt) {
      int32_t choice = Sound.currentStream;
      if (count > 1) {
        do choice = Random(count);
        while (choice == Sound.currentStream);
      }
      if (PlayStream(choice)) return;
    }
    // A run of failures: the music stays stopped.
  }
}

bool MatchesFilePart(const std::string& fileName, const std::string& name) {
  const size_t separator = fileName.find_last_of("\\/:");
  const std::string filePart = separator == std::string::npos ? fileName : fileName.substr(separator + 1);
  return ::strcasecmp(filePart.c_str(), name.c_str()) == 0;
}

bool HasWavExtension(const std::string& fileName) {
  constexpr std::string_view Extension = ".wav";
  return fileName.size() > Extension.size() &&
         ::strcasecmp(fileName.c_str() + fileName.size() - Extension.size(), Extension.data()) == 0;
}

}  // namespace

void SetAudioBackend(AudioBackend* backend) {
  // Handles of the previous back-end mean nothing to the new one: start afresh.
  Sound = SoundPlayerState{};
  Sound.backend = backend;
}

int32_t SoundInit(uint16_t device) {
  // The entries are emptied, their counters and the play mode are left as they are, so a
  // caller may choose the play mode before the device opens.
  Sound.streams.fill(StreamEntry{});
  Sound.samples.fill(SampleEntry{});
  if (!Backend().VersionOk()) {
    Sound.disabled = true;
    return SoundInitWrongVersion;
  }
  if (!Backend().InitDevice(device, OpenDeviceMono)) {
    Sound.disabled = true;
    return SoundInitNoDevice;
  }
  Backend().Start();
  return SoundInitOk;
}

void DisableSound() { Sound.disabled = true; }
bool SoundDisabled() { return Sound.disabled; }

int32_t AddStreamFile(const std::string& name) {
  if (Sound.disabled) return -1;
  const int32_t index = NextStreamSlot();
  if (index >= 0) Sound.streams[index] = StreamEntry{false, name, nullptr, 0};
  return index;
}

int32_t AddStreamMemory(const void* data, size_t length) {
  if (Sound.disabled) return -1;
  const int32_t index = NextStreamSlot();
  if (index >= 0) Sound.streams[index] = StreamEntry{true, {}, data, length};
  return index;
}

const void* StreamName(int32_t index) {
  if (Sound.disabled || !ValidStream(index)) return nullptr;
  const StreamEntry& entry = Sound.streams[index];
  return entry.fromMemory ? entry.memory : entry.fileName.c_str();
}

void ClearStreamList() {
  if (Sound.disabled) return;
  Sound.streams.fill(StreamEntry{});
  Sound.lastStream = -1;
}

bool PlayStream(int32_t index) {
  if (Sound.disabled || !ValidStream(index)) return false;
  AudioBackend& backend = Backend();
  // The previous stream is released even when it ended by itself, so restarts leak nothing.
  if (Sound.currentHandle != 0) {
    if (backend.IsStreamActive(Sound.currentHandle)) backend.Stop();
    backend.FreeStream(Sound.currentHandle);
    Sound.currentHandle = 0;
  }
  backend.Start();

  const StreamEntry& entry = Sound.streams[index];
  Sound.currentHandle = entry.fromMemory ? backend.CreateStreamMemory(entry.memory, entry.length)
                                         : backend.CreateStreamFile(ResolveDataPath(entry.fileName));
  if (Sound.currentHandle == 0) return false;
  // A created stream counts as started; a refusal to play it shows as silence.
  backend.PlayStream(Sound.currentHandle);
  Sound.currentStream = index;
  return true;
}

bool SeekCurrentStream(uint32_t ms) {
  if (Sound.disabled || Sound.currentHandle == 0) return false;
  return Backend().SeekStream(Sound.currentHandle, ms);
}

void PauseSound() {
  if (!Sound.disabled) Backend().Stop();
}

void ResumeSound() {
  if (!Sound.disabled) Backend().Start();
}

void SetPlayMode(int32_t mode) {
  if (!Sound.disabled) Sound.playMode = mode;
}

void SoundUpdate() {
  if (Sound.disabled) return;
  if (Backend().TakeStreamEnded()) {
    Sound.musicRestarted = true;
    StreamEndSync();
  }
  if (!Sound.outputLost && Backend().OutputLost()) {
    Sound.outputLost = true;
    std::fprintf(stderr, "Sound: the sound output was lost; the show goes on without sound\n");
  }
}

MusicOutputState PollMusicOutput(HeardMusic& report) {
  if (Sound.disabled || Sound.outputLost || Sound.musicRestarted) return MusicOutputState::Lost;
  return Backend().TakeMusicReport(report) ? MusicOutputState::Report : MusicOutputState::Waiting;
}

uint32_t MusicPosition() {
  return Sound.currentHandle == 0 ? 0 : Backend().StreamPosition(Sound.currentHandle);
}

void WaitUntilMusicHeard(uint32_t ms) {
  if (Sound.disabled || Sound.outputLost || Sound.currentHandle == 0) return;
  const uint32_t bytes = static_cast<uint32_t>(ms * BytesPerMs);
  for (uint32_t waited = 0; waited < HeardWaitLimitMs && MusicPosition() < bytes; waited += HeardWaitPollMs)
    SleepMs(HeardWaitPollMs);
}

uint32_t MusicLevel() {
  return Sound.currentHandle == 0 ? 0 : Backend().StreamLevel(Sound.currentHandle);
}

void SoundFree() {
  if (Sound.disabled) return;
  Backend().Stop();
  Backend().Free();
  // The back-end released every stream and sample with the device.
  Sound.currentHandle = 0;
  for (SampleEntry& sample : Sound.samples) sample.handle = 0;
}

int32_t LoadSample(const std::string& file) {
  if (Sound.disabled) return -1;
  if (Sound.lastSample + 1 >= SampleBankCapacity) {
    std::fprintf(stderr, "Sound: the sample bank is full (%d samples), %s not loaded\n", SampleBankCapacity,
                 file.c_str());
    return -1;
  }
  const int32_t index = ++Sound.lastSample;
  Sound.samples[index] = SampleEntry{file, Backend().LoadSample(ResolveDataPath(file))};
  return index;
}

void LoadSampleDirectory(const std::string& directory) {
  if (Sound.disabled) return;
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator entry(ResolveDataPath(directory), error);
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    std::error_code typeError;
    const std::string name = entry->path().filename().string();
    if (entry->is_regular_file(typeError) && HasWavExtension(name)) names.push_back(name);
  }
  if (error) {
    std::fprintf(stderr, "Sound: cannot list %s: %s\n", directory.c_str(), error.message().c_str());
    return;
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) LoadSample(directory + "/" + name);
}

bool PlaySample(int32_t index) {
  if (Sound.disabled || !ValidSample(index)) return false;
  const AudioHandle handle = Sound.samples[index].handle;
  if (Backend().IsSampleActive(handle)) Backend().StopSample(handle);
  return Backend().PlaySample(handle);
}

bool PlaySampleByName(const std::string& name) {
  if (Sound.disabled) return false;
  for (int32_t index = 0; index <= Sound.lastSample; ++index)
    if (MatchesFilePart(Sound.samples[index].fileName, name)) return PlaySample(index);
  return false;
}

void SetEaxPreset(int16_t preset) {
  if (Sound.disabled) return;
  ReverbSettings settings;  // off: environment -1, volume 0, decay -1, damping -1
  if (preset >= 0 && preset < static_cast<int16_t>(EaxPresets.size())) {
    const EaxPreset& values = EaxPresets[preset];
    settings = ReverbSettings{preset, values.volume, values.decay, values.damping};
  }
  Backend().SetReverb(settings);
}
