// Offline capture of the show: every frame of a fixed-step run is read back and either
// piped as raw RGB video into an ffmpeg child (with "music.mp3" cut to the captured span)
// or written as numbered PNG files into a folder. Frame-perfect however slow the machine.
//
// Units: milliseconds of timeline; frames of the fixed-step clock (fps per second).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "offline/offline_hooks.h"

struct CaptureRequest {
  std::string path;        // .mp4, .mkv or .webm: a video; anything else: a folder of PNG frames
  int32_t width = 0;       // frame size in pixels
  int32_t height = 0;
  int32_t fps = 60;
  int32_t fromMs = 0;      // the captured span of the timeline
  int32_t untilMs = 0;
  std::string musicFile;   // soundtrack muxed into a video; empty or missing: no audio stream
};

enum class CaptureKind { PngFolder, Mp4, Matroska, WebM };

CaptureKind CaptureKindForPath(const std::string& path);

// The ffmpeg argument list (program name first) that encodes raw RGB frames from standard
// input into `outputFile`. Never run through a shell: the path is the user's.
std::vector<std::string> BuildEncoderArguments(const CaptureRequest& request, CaptureKind kind,
                                               const std::string& outputFile, bool withAudio);

// Starts the capture's writer and sets `hooks` to the capture's. False with a one-line reason
// when the capture cannot start (no ffmpeg, an unwritable path).
bool StartCapture(const CaptureRequest& request, OfflineHooks& hooks, std::string& error);
