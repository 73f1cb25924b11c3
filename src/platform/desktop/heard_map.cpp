// The map from output frames to music frames.
#include "platform/desktop/heard_map.h"

#include <algorithm>

namespace {

// Stretches kept that the output has not been heard to pass: minutes of music at the outputs'
// request sizes, where the main thread asks every pass; the oldest go first.
constexpr size_t MaxSpans = 4096;

}  // namespace

void HeardMap::Note(uint64_t streamFrame, uint64_t count, uint64_t musicFrame, uint32_t serial, bool advancing) {
  if (count == 0) return;
  if (!spans_.empty()) {
    Span& last = spans_.back();
    const bool continues = last.serial == serial && last.advancing == advancing &&
                           last.streamFrame + last.count == streamFrame &&
                           musicFrame == last.musicFrame + (advancing ? last.count : 0);
    if (continues) {
      last.count += count;
      return;
    }
  }
  if (spans_.size() == MaxSpans) spans_.pop_front();
  spans_.push_back(Span{streamFrame, count, musicFrame, serial, advancing});
}

bool HeardMap::Find(uint64_t streamFrame, uint32_t serial, bool advancing, uint64_t& musicFrame) {
  while (spans_.size() > 1 && spans_[1].streamFrame <= streamFrame) spans_.pop_front();
  if (spans_.empty()) return false;
  const Span& span = spans_.front();
  if (span.streamFrame > streamFrame || span.serial != serial || (advancing && !span.advancing)) return false;
  musicFrame = span.musicFrame + (span.advancing ? std::min(streamFrame - span.streamFrame, span.count) : 0);
  return true;
}
