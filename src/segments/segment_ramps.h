// The time-driven values of the segments: fades, shake amplitudes, frame numbers and the
// wave grid's ripple. Everything is computed in double from the integer clock; callers
// store the results as 32-bit floats where OpenGL takes them. Ramps are not clamped:
// OpenGL clamps colours, and the logo fade deliberately runs below 0.
//
// Units: t in timeline milliseconds; colour levels and alphas 0..1 (unclamped); shake
// amplitudes in overlay units (the window spans -1..1); angles in radians unless named
// "Degrees"; scene frames in frames of the segment's own rate.
#pragma once

#include <cmath>
#include <cstdint>

#include "segments/data_set.h"
#include "segments/timeline.h"

// Logo and title.
constexpr int32_t LogoAssembleEndMs = NamedRow("LogoAssemble").endMs;
constexpr int32_t LogoToTitleStartMs = NamedRow("LogoToTitle").startMs;
constexpr double LogoRampMs = 7500.0;
constexpr double LogoCopies = 10.0;  // ten additive copies sum to the whole picture

inline double LogoAssembleAmplitude(int32_t t) { return (LogoAssembleEndMs - t) / LogoRampMs; }
// u: 0 at the start of LogoToTitle, 1 when the logo has gone and the title is full.
inline double LogoToTitleRamp(int32_t t) { return (t - LogoToTitleStartMs) / LogoRampMs; }
inline double LogoToTitleGrey(double u) { return (1.0 - u) / LogoCopies; }
inline double LogoToTitleAmplitude(double u) { return LogoCopies * u; }

// Terrain fade-in over its window: the landscape comes up (u) while the title goes (v).
constexpr int32_t TerrainFadeEndMs = NamedRow("TerrainFadeIn").endMs;
constexpr int32_t TerrainFadeMs = TerrainFadeEndMs - TerrainStartMs;
inline double TerrainFadeUp(int32_t t) { return static_cast<double>(t - TerrainStartMs) / TerrainFadeMs; }
inline double TerrainFadeDown(int32_t t) { return static_cast<double>(TerrainFadeEndMs - t) / TerrainFadeMs; }

// Wave grid: height added to the rest grid's vertex in row i, column j (within -0.1..0.1).
inline double RippleHeight(int32_t t, int i, int j) {
  const double degree = M_PI / 180.0;
  return std::cos((t / 400.0 + j) * 20.0 * degree) * std::sin((t / 200.0 + i) * 20.0 * degree) / 20.0 +
         std::sin((t / 160.0 + j) * 25.0 * degree) * std::cos((t / 220.0 + i) * 17.0 * degree) / 20.0;
}
// The spark camera's orbit angle: one revolution every 8000 ms.
inline double SparkOrbitAngle(int32_t t) { return t * M_PI / 4000.0; }

// Scene frames of the laboratory segments, from the milliseconds since the clock origin:
// the laboratory's from its window's start, the smoke's from LabSmoke's start on through
// the fade.
constexpr int32_t LabStartMs = NamedRow("LabVentilator").startMs;
constexpr int32_t SmokeStartMs = NamedRow("LabSmoke").startMs;
constexpr double SmokeMsPerFrame = 26.0;
inline float LabSceneFrame(int32_t elapsedMs) {
  return static_cast<float>((static_cast<double>(elapsedMs) - LabStartMs) / SceneFrameMs);
}
inline float SmokeSceneFrame(int32_t elapsedMs) {
  return static_cast<float>((static_cast<double>(elapsedMs) - SmokeStartMs) / SmokeMsPerFrame);
}
// The ventilator turns 2 degrees per scene frame: one turn per 180 frames.
inline float VentilatorAngleDegrees(float frame) { return static_cast<float>(2.0 * frame); }

// Greetings: texture offset in s, -0.3 at the window's start, 0.95 at its end.
constexpr int32_t GreetingsStartMs = NamedRow("GreetingsScroller").startMs;
inline double GreetingsScroll(int32_t t) { return (t - GreetingsStartMs) / 20000.0 - 0.3; }

// Smoke fade: alpha of the black quad, 0 at its window's start, 1 when the credits begin.
constexpr int32_t SmokeFadeStartMs = NamedRow("LabSmokeFade").startMs;
constexpr int32_t SmokeFadeMs = NamedRow("LabSmokeFade").endMs - SmokeFadeStartMs;
inline double SmokeFadeAlpha(int32_t t) { return static_cast<double>(t - SmokeFadeStartMs) / SmokeFadeMs; }

// Credits: ten copies of grey level `grey` each, shaken by `amplitude`.
struct CreditsLook {
  double grey;
  double amplitude;
};
// The credits assemble over their window, hold, and scatter over a ramp as long as the
// assembly's.
constexpr int32_t CreditsAssembleStartMs = NamedRow("CreditsAssemble").startMs;
constexpr int32_t CreditsHoldStartMs = NamedRow("CreditsHold").startMs;
constexpr int32_t CreditsRampMs = CreditsHoldStartMs - CreditsAssembleStartMs;
constexpr int32_t CreditsScatterStartMs = NamedRow("CreditsScatter").startMs;
constexpr double CreditsCopyGrey = 0.1;  // ten copies at 0.1 make the whole picture
inline CreditsLook CreditsAssembleLook(int32_t t) {
  const double u = static_cast<double>(t - CreditsAssembleStartMs) / CreditsRampMs;
  return {CreditsCopyGrey * u, 1.0 - u};
}
inline CreditsLook CreditsScatterLook(int32_t t) {
  const double u = static_cast<double>(t - CreditsScatterStartMs) / CreditsRampMs;
  return {CreditsCopyGrey * (1.0 - u), u};
}

// The camera flights hold every scene frame their segments show (data_set.h).
static_assert((NamedRow("TerrainFlight").endMs - 1 - TerrainStartMs) / SceneFrameMs < TerrainFlightFrames);
static_assert((NamedRow("LabVentilator").endMs - 1 - LabStartMs) / SceneFrameMs < LabFlightFrames);
static_assert((NamedRow("LabSmokeFade").endMs - 1 - SmokeStartMs) / SmokeMsPerFrame < SmokeFlightFrames);
