// The sound player's logic on a fake back-end that records what it is asked to do.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fx/random.h"
#include "platform/audio_backend.h"
#include "sound/sound_player.h"

namespace {

// Plays no sound. Tests set its flags to make calls fail and read its records to see what the
// player asked for. A stream lives in `streams` from its creation until it is freed, and `playing`
// is 0 when no stream has been started or the started one was freed.
class FakeBackend final : public AudioBackend {
 public:
  bool versionOk = true;
  bool deviceOk = true;
  bool deviceOpen = false;
  std::set<std::string> unplayableFiles;  // CreateStreamFile fails for these
  std::map<AudioHandle, std::string> streams;  // live streams and their source
  std::vector<std::string> created;            // every source asked for, in order
  AudioHandle playing = 0;
  bool ended = false;
  bool playRefused = false;                    // PlayStream fails for every stream
  // Unlike `ended`, which is cleared by being read, an entry here stays until the same handle is
  // played again.
  std::set<AudioHandle> finished;              // played to their end, not restarted since
  int stops = 0;
  int frees = 0;
  std::vector<std::string> samplePaths;        // LoadSample's paths, handle = index + 1
  std::set<AudioHandle> activeSamples;
  std::vector<std::string> sampleEvents;       // "stop N", "play N"
  ReverbSettings reverb;

  bool VersionOk() override { return versionOk; }
  // The assignment is meant: the result is recorded in `deviceOpen` and returned at once.
  bool InitDevice(uint16_t, bool) override { return deviceOpen = deviceOk; }
  void Start() override {}
  void Stop() override { ++stops; }
  void Free() override {
    ++frees;
    deviceOpen = false;
    streams.clear();
    playing = 0;
  }
  AudioHandle CreateStreamFile(const std::string& path) override {
    // Recorded before the failure check, so that failed attempts count as well; the random mode
    // tests rely on this.
    created.push_back(path);
    if (unplayableFiles.count(path)) return 0;
    // Counting up first makes 1 the first handle and leaves 0 free to mean failure.
    streams[++lastHandle_] = path;
    return lastHandle_;
  }
  AudioHandle CreateStreamMemory(const void*, size_t length) override {
    created.push_back("memory:" + std::to_string(length));
    streams[++lastHandle_] = created.back();
    return lastHandle_;
  }
  // As on SDL2_mixer, a stream that played to its end stays inactive until played again,
  // also after its end was taken.
  bool IsStreamActive(AudioHandle stream) override { return stream == playing && !finished.count(stream); }
  bool PlayStream(AudioHandle stream) override {
    // A refused call leaves `playing` and the end marks as they were.
    if (playRefused || !streams.count(stream)) return false;
    playing = stream;
    ended = false;
    finished.erase(stream);
    return true;
  }
  void FreeStream(AudioHandle stream) override {
    // Freeing a handle twice, or one never handed out, fails whichever test is running.
    EXPECT_EQ(streams.erase(stream), 1u) << "freed a stream that does not exist";
    if (playing == stream) playing = 0;
  }
  // Reports an end once: reading the flag clears it.
  bool TakeStreamEnded() override { return std::exchange(ended, false); }
  uint32_t StreamPosition(AudioHandle stream) override {
    // Without a step the position is the handle times 1000, which tells a test which stream was
    // asked about.
    if (heardStepBytes == 0) return stream * 1000;
    return heardBytes += heardStepBytes;  // the music heard moves on between two questions
  }
  bool SeekStream(AudioHandle stream, uint32_t) override { return stream == playing; }
  uint32_t StreamLevel(AudioHandle stream) override { return stream; }
  AudioHandle LoadSample(const std::string& path) override {
    samplePaths.push_back(path);
    return static_cast<AudioHandle>(samplePaths.size());
  }
  bool IsSampleActive(AudioHandle sample) override { return activeSamples.count(sample) > 0; }
  void StopSample(AudioHandle sample) override {
    activeSamples.erase(sample);
    sampleEvents.push_back("stop " + std::to_string(sample));
  }
  bool PlaySample(AudioHandle sample) override {
    activeSamples.insert(sample);
    sampleEvents.push_back("play " + std::to_string(sample));
    // The call is recorded even when it fails for handle 0.
    return sample != 0;
  }
  void SetReverb(const ReverbSettings& settings) override { reverb = settings; }
  bool TakeMusicReport(HeardMusic& report) override {
    if (reports.empty()) return false;
    report = reports.front();
    reports.erase(reports.begin());
    return true;
  }
  bool OutputLost() override { return outputLost; }
  std::vector<HeardMusic> reports;  // waiting for the music clock
  uint32_t heardStepBytes = 0;
  uint32_t heardBytes = 0;
  bool outputLost = false;

  // The playing stream reaches its end (the audio thread's notification).
  void EndPlayingStream() {
    // `playing` keeps its handle, so PlayingSource still names the ended stream until the player
    // frees it.
    ended = true;
    finished.insert(playing);
  }
  std::string PlayingSource() const {
    auto it = streams.find(playing);
    return it == streams.end() ? "" : it->second;
  }

 private:
  AudioHandle lastHandle_ = 0;
};

class SoundPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The back-end must be in place before SoundInit, which opens the device through it. Resetting
    // the generator keeps the random choices of one test independent of the tests before it.
    SetAudioBackend(&backend);
    ResetRandom();
    ASSERT_EQ(SoundInit(0), SoundInitOk);
    SetPlayMode(1);
  }
  void TearDown() override {
    // Freed while the fake is still set, because the player releases its device through the
    // current back-end.
    SoundFree();
    SetAudioBackend(nullptr);
  }

  FakeBackend backend;
};

TEST_F(SoundPlayerTest, InitFailuresDisableEverything) {
  struct Case {
    bool versionOk, deviceOk;
    int32_t code;
  };
  // Either failure must leave the player disabled, with each later call giving its failure value:
  // -1 for an index, false for playing, 0 for the position.
  for (const Case& c : {Case{false, true, SoundInitWrongVersion}, Case{true, false, SoundInitNoDevice}}) {
    FakeBackend failing;
    failing.versionOk = c.versionOk;
    failing.deviceOk = c.deviceOk;
    SetAudioBackend(&failing);
    EXPECT_EQ(SoundInit(0), c.code);
    EXPECT_TRUE(SoundDisabled());
    EXPECT_EQ(AddStreamFile("music.mp3"), -1);
    EXPECT_FALSE(PlayStream(0));
    EXPECT_EQ(MusicPosition(), 0u);
    EXPECT_EQ(LoadSample("a.wav"), -1);
    SoundFree();
    EXPECT_EQ(failing.frees, 0) << "a disabled player must not touch the device";
    EXPECT_TRUE(failing.created.empty());
  }
  // The fakes above died with their loop rounds, so the player must point at the fixture's
  // back-end again before TearDown uses it. The other tests with a local fake end the same way.
  SetAudioBackend(&backend);
}

TEST_F(SoundPlayerTest, DisableSoundOpensNothing) {
  FakeBackend untouched;
  SetAudioBackend(&untouched);
  // Called without a SoundInit on this fake, so an open device here could only come from
  // DisableSound or the calls after it.
  DisableSound();
  EXPECT_TRUE(SoundDisabled());
  EXPECT_FALSE(PlayStream(0));
  SoundUpdate();
  SoundFree();
  EXPECT_FALSE(untouched.deviceOpen);
  EXPECT_EQ(untouched.frees, 0);
  SetAudioBackend(&backend);
}

TEST_F(SoundPlayerTest, InitEmptiesTheListsButKeepsTheirCountersAndThePlayMode) {
  FakeBackend fresh;
  SetAudioBackend(&fresh);
  // Set before the init and different from the fixture's mode 1, so the last check can tell
  // whether init keeps it.
  SetPlayMode(0);
  ASSERT_EQ(AddStreamFile("early.mp3"), 0);
  ASSERT_EQ(LoadSample("early.wav"), 0);
  ASSERT_EQ(SoundInit(0), SoundInitOk);
  EXPECT_FALSE(PlaySampleByName("early.wav")) << "the bank's entries are emptied";
  // The index is 1 although the list was emptied: the counter goes on from the entry added before
  // init.
  EXPECT_EQ(AddStreamFile("music.mp3"), 1);
  EXPECT_EQ(LoadSample("a.wav"), 1);
  ASSERT_TRUE(PlayStream(1));
  fresh.EndPlayingStream();
  SoundUpdate();
  EXPECT_EQ(fresh.created, std::vector<std::string>{"music.mp3"}) << "play mode 0 set before init: no restart";
  SoundFree();
  SetAudioBackend(&backend);
}

TEST_F(SoundPlayerTest, PlayStreamIsTrueOnceTheStreamIsCreated) {
  ASSERT_EQ(AddStreamFile("music.mp3"), 0);
  // Creating the stream still works and only starting it fails, so the result depends on creation
  // alone.
  backend.playRefused = true;
  EXPECT_TRUE(PlayStream(0));
  EXPECT_EQ(backend.streams.size(), 1u);
}

TEST_F(SoundPlayerTest, PlayStreamRejectsIndicesOutsideTheList) {
  ASSERT_EQ(AddStreamFile("music.mp3"), 0);
  ASSERT_TRUE(PlayStream(0));
  const AudioHandle playing = backend.playing;
  // Index 1 is the first unused entry and 32 lies just past the list's capacity. A rejected index
  // must neither stop the running stream nor create one.
  for (int32_t index : {-1, 1, 32, 1000}) EXPECT_FALSE(PlayStream(index)) << index;
  EXPECT_EQ(backend.playing, playing);
  EXPECT_EQ(backend.created.size(), 1u);
}

TEST_F(SoundPlayerTest, UnplayableMusicMakesPlayStreamFailQuietly) {
  backend.unplayableFiles = {"music.mp3"};
  ASSERT_EQ(AddStreamFile("music.mp3"), 0);
  EXPECT_FALSE(PlayStream(0));
  EXPECT_EQ(MusicPosition(), 0u);
  EXPECT_EQ(MusicLevel(), 0u);
  EXPECT_FALSE(SeekCurrentStream(1000));
  SoundUpdate();  // nothing ended, nothing to do
  EXPECT_EQ(backend.created.size(), 1u);
}

TEST_F(SoundPlayerTest, FileNamesUseForwardSlashes) {
  ASSERT_EQ(AddStreamFile("sub\\song.mp3"), 0);
  // The list keeps the name as it was given; the slashes change only in the path handed to the
  // back-end.
  EXPECT_STREQ(static_cast<const char*>(StreamName(0)), "sub\\song.mp3");
  PlayStream(0);
  EXPECT_EQ(backend.created.at(0), "sub/song.mp3");
}

TEST_F(SoundPlayerTest, StartingAStreamReplacesThePlayingOne) {
  static const char block[64] = {};
  ASSERT_EQ(AddStreamFile("a.mp3"), 0);
  ASSERT_EQ(AddStreamMemory(block, sizeof block), 1);
  // For a stream in memory, StreamName gives back the address of the block itself, not a text.
  EXPECT_EQ(StreamName(1), block);
  ASSERT_TRUE(PlayStream(0));
  ASSERT_TRUE(PlayStream(1));
  // One stop for two starts: only the second PlayStream found a stream to replace.
  EXPECT_EQ(backend.stops, 1);
  EXPECT_EQ(backend.streams.size(), 1u) << "the replaced stream must be freed";
  EXPECT_EQ(backend.PlayingSource(), "memory:64");
  EXPECT_EQ(MusicPosition(), backend.playing * 1000);
}

TEST_F(SoundPlayerTest, RepeatModeRestartsTheStreamAfterItsEnd) {
  ASSERT_EQ(AddStreamFile("music.mp3"), 0);
  ASSERT_TRUE(PlayStream(0));
  SoundUpdate();
  EXPECT_EQ(backend.created.size(), 1u) << "no restart before the end";

  for (int round = 0; round < 3; ++round) {
    backend.EndPlayingStream();
    SoundUpdate();
    EXPECT_EQ(backend.PlayingSource(), "music.mp3");
  }
  // One creation for the first start and one for each of the three restarts, since a restart makes
  // a new stream instead of rewinding the old one.
  EXPECT_EQ(backend.created.size(), 4u);
  EXPECT_EQ(backend.streams.size(), 1u) << "ended streams must not pile up";
}

TEST_F(SoundPlayerTest, ModesWithoutRestartLeaveTheMusicStopped) {
  ASSERT_EQ(AddStreamFile("music.mp3"), 0);
  // Modes 3 and -1 behave like 0. The mode changes only after the music has started, which shows
  // that it is read when the stream ends.
  for (int32_t mode : {0, 3, -1}) {
    SetPlayMode(1);
    ASSERT_TRUE(PlayStream(0));
    const size_t created = backend.created.size();
    SetPlayMode(mode);
    backend.EndPlayingStream();
    SoundUpdate();
    EXPECT_EQ(backend.created.size(), created) << "mode " << mode;
  }
}

TEST_F(SoundPlayerTest, RandomModePlaysAnotherStream) {
  for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) AddStreamFile(name);
  SetPlayMode(2);
  ASSERT_TRUE(PlayStream(1));
  std::set<std::string> chosen;
  std::string previous = "b.mp3";
  for (int round = 0; round < 20; ++round) {
    backend.EndPlayingStream();
    SoundUpdate();
    const std::string now = backend.PlayingSource();
    // With three streams to choose from, the one that just ended is never chosen again directly.
    EXPECT_NE(now, previous);
    chosen.insert(now);
    previous = now;
  }
  // Over 20 rounds every stream must have had a turn, so a choice that just swaps between two
  // fails.
  EXPECT_EQ(chosen.size(), 3u);
}

TEST_F(SoundPlayerTest, RandomModeSkipsStreamsThatFailAndGivesUpAfterARun) {
  for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) AddStreamFile(name);
  SetPlayMode(2);
  ASSERT_TRUE(PlayStream(0));
  // After a.mp3 the choice is between b.mp3 and c.mp3; with b.mp3 failing, only c.mp3 can end up
  // playing, however many tries it takes.
  backend.unplayableFiles = {"b.mp3"};
  backend.EndPlayingStream();
  SoundUpdate();
  EXPECT_EQ(backend.PlayingSource(), "c.mp3");

  backend.unplayableFiles = {"a.mp3", "b.mp3", "c.mp3"};
  const size_t before = backend.created.size();
  backend.EndPlayingStream();
  SoundUpdate();  // must return: every choice fails
  // More than one new attempt: a failed choice is followed by another before the player gives up.
  EXPECT_GT(backend.created.size(), before + 1);
  // FreeStream sets `playing` to 0, so this also shows that the ended stream was released.
  EXPECT_EQ(backend.playing, 0u);
  SoundUpdate();
  EXPECT_EQ(backend.playing, 0u) << "after a run of failures the music stays stopped";

}

TEST_F(SoundPlayerTest, RandomModeWithOneStreamRepeatsIt) {
  AddStreamFile("a.mp3");
  SetPlayMode(2);
  ASSERT_TRUE(PlayStream(0));
  backend.EndPlayingStream();
  SoundUpdate();
  // There is no other stream to pick, so the rule against repeating the last one cannot apply.
  EXPECT_EQ(backend.PlayingSource(), "a.mp3");

  backend.unplayableFiles = {"a.mp3"};
  backend.EndPlayingStream();
  SoundUpdate();  // bounded as well
  EXPECT_EQ(backend.playing, 0u);
}

TEST_F(SoundPlayerTest, ListsHaveFixedCapacities) {
  for (int i = 0; i < 32; ++i) ASSERT_EQ(AddStreamFile("s" + std::to_string(i) + ".mp3"), i);
  // Files and memory blocks share the 32 entries, so a full list turns away both kinds.
  EXPECT_EQ(AddStreamFile("one-too-many.mp3"), -1);
  EXPECT_EQ(AddStreamMemory("x", 1), -1);
  ClearStreamList();
  EXPECT_EQ(StreamName(0), nullptr);
  // Clearing the list starts the indices at 0 again, whereas SoundInit lets them run on.
  EXPECT_EQ(AddStreamFile("again.mp3"), 0);

  for (int i = 0; i < 128; ++i) ASSERT_EQ(LoadSample("s" + std::to_string(i) + ".wav"), i);
  EXPECT_EQ(LoadSample("one-too-many.wav"), -1);
}

TEST_F(SoundPlayerTest, SamplesPlayByIndexAndByFileName) {
  // The names cover three ways to end the directory part: backslash, slash and colon. The last
  // entry repeats the first one's file name in another letter case.
  ASSERT_EQ(LoadSample("sfx\\Boom.WAV"), 0);
  ASSERT_EQ(LoadSample("sfx/click.wav"), 1);
  ASSERT_EQ(LoadSample("c:zap.wav"), 2);
  ASSERT_EQ(LoadSample("boom.wav"), 3);

  struct Case {
    const char* name;
    bool played;
    AudioHandle handle;
  };
  // Handles are the index plus one. The whole file name has to match, extension included, so a
  // directory, a bare stem and an empty name find nothing.
  const Case cases[] = {
      {"boom.wav", true, 1},  // first match, letter case ignored
      {"CLICK.WAV", true, 2},
      {"zap.wav", true, 3},
      {"sfx", false, 0},
      {"click", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    backend.sampleEvents.clear();
    EXPECT_EQ(PlaySampleByName(c.name), c.played) << c.name;
    const std::vector<std::string> expected = {"play " + std::to_string(c.handle)};
    EXPECT_EQ(backend.sampleEvents, c.played ? expected : std::vector<std::string>{}) << c.name;
  }

  backend.sampleEvents.clear();
  // Index 1 is handle 2, still active from the CLICK.WAV case above.
  EXPECT_TRUE(PlaySample(1));  // already playing: stopped, then played again
  EXPECT_EQ(backend.sampleEvents, (std::vector<std::string>{"stop 2", "play 2"}));
  EXPECT_FALSE(PlaySample(4));
  EXPECT_FALSE(PlaySample(-1));
}

TEST_F(SoundPlayerTest, SampleDirectoryLoadsItsWavFilesByName) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / "sound_player_samples";
  // Clears what an interrupted earlier run may have left, which would otherwise be loaded too.
  fs::remove_all(dir);
  // A directory whose name ends in .wav must not be taken for a sample.
  fs::create_directories(dir / "folder.wav");
  for (const char* name : {"b.wav", "A.WAV", "notes.txt", "c.wav.bak"}) std::ofstream(dir / name) << "x";

  LoadSampleDirectory(dir.string());
  // The files are created with b.wav first but must load with A.WAV first, so the order comes from
  // the names. The extension matches in either case, and only at the end of the name.
  EXPECT_EQ(backend.samplePaths,
            (std::vector<std::string>{(dir / "A.WAV").string(), (dir / "b.wav").string()}));
  EXPECT_TRUE(PlaySampleByName("a.wav"));

  backend.samplePaths.clear();
  // A directory that does not exist loads nothing and must not throw.
  LoadSampleDirectory((dir / "missing").string());
  EXPECT_TRUE(backend.samplePaths.empty());
  fs::remove_all(dir);
}

TEST_F(SoundPlayerTest, EaxPresetsSetTheReverb) {
  struct Case {
    int16_t preset;
    ReverbSettings expected;
  };
  // Presets 0 and 25 are accepted, while 26 and -1, just outside them, both give the same settings
  // with zero volume and negative decay.
  const Case cases[] = {
      {0, {0, 0.5f, 1.493f, 0.5f}},
      {11, {11, 0.153f, 0.259f, 2.0f}},
      {24, {24, 0.139f, 17.234f, 0.666f}},
      {25, {25, 0.486f, 7.563f, 0.806f}},
      {26, {-1, 0.0f, -1.0f, -1.0f}},
      {-1, {-1, 0.0f, -1.0f, -1.0f}},
  };
  for (const Case& c : cases) {
    SetEaxPreset(c.preset);
    EXPECT_EQ(backend.reverb.environment, c.expected.environment) << c.preset;
    EXPECT_FLOAT_EQ(backend.reverb.volume, c.expected.volume) << c.preset;
    EXPECT_FLOAT_EQ(backend.reverb.decay, c.expected.decay) << c.preset;
    EXPECT_FLOAT_EQ(backend.reverb.damping, c.expected.damping) << c.preset;
  }
}

}  // namespace

TEST_F(SoundPlayerTest, TheMusicClockHearsTheOutputUntilItIsLostOrTheMusicRestarts) {
  struct Case {
    const char* name;
    // Each event is applied to a running player. In the second case the fixture's play mode 1
    // makes SoundUpdate start the music again.
    void (*event)(FakeBackend&);
    const char* message;
  } cases[] = {
      {"output lost", [](FakeBackend& b) { b.outputLost = true; },
       "Sound: the sound output was lost; the show goes on without sound\n"},
      {"music ended and restarted", [](FakeBackend& b) { b.EndPlayingStream(); }, ""},
  };
  for (const Case& c : cases) {
    FakeBackend output;
    SetAudioBackend(&output);
    ASSERT_EQ(SoundInit(0), SoundInitOk);
    AddStreamFile("music.mp3");
    ASSERT_TRUE(PlayStream(0));
    HeardMusic report;
    EXPECT_EQ(PollMusicOutput(report), MusicOutputState::Waiting) << c.name;
    // The second number is the report's end in milliseconds, which is checked below.
    output.reports.push_back({0, 92.88, 10, 20});
    ASSERT_EQ(PollMusicOutput(report), MusicOutputState::Report) << c.name;
    EXPECT_EQ(report.endMs, 92.88);
    c.event(output);
    testing::internal::CaptureStderr();
    SoundUpdate();
    SoundUpdate();  // said once
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.name;
    // A report is waiting again, yet the answer must be Lost: after either event the clock gets no
    // more reports, even though the restarted music plays on.
    output.reports.push_back({92.88, 185.76, 30, 40});
    EXPECT_EQ(PollMusicOutput(report), MusicOutputState::Lost) << c.name;
    SoundFree();
  }
  SetAudioBackend(&backend);
}


TEST_F(SoundPlayerTest, TheEndWaitsUntilTheLastMusicIsHeard) {
  FakeBackend output;
  SetAudioBackend(&output);
  ASSERT_EQ(SoundInit(0), SoundInitOk);
  AddStreamFile("music.mp3");
  ASSERT_TRUE(PlayStream(0));
  // What is still queued in the output: 300 ms, heard 5 ms a question.
  output.heardStepBytes = 882;
  WaitUntilMusicHeard(300);
  // 300 ms at 176 bytes, rounded down from 176.4, are 52800 bytes. 59 queries reach only 52038 and
  // the 60th reaches 52920, so returning any earlier fails.
  EXPECT_GE(output.heardBytes, 300 * 176u);
  SoundFree();
  SetAudioBackend(&backend);
}
