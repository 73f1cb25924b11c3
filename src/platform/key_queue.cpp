/*
 * Buffers playback keys first in, first out between the window's events and the program, and maps
 * taps to those keys.
 */
#include "platform/key_queue.h"

#include <algorithm>
#include <deque>

namespace {

std::deque<KeyEvent> KeyQueue;

// The share of the picture's width at either side that a tap steps with.
constexpr double TapStepShare = 1.0 / 5.0;

}  // namespace

void QueueKey(KeyPress key, bool repeat) {
  // Making room first keeps the size within KeyQueueCapacity: the 65th untaken press pushes out
  // the first.
  if (KeyQueue.size() >= KeyQueueCapacity) KeyQueue.pop_front();
  KeyQueue.push_back({key, repeat});
}

KeyPress KeyOfTap(double x, double boxWidth, double boxHeight, double pictureAspect) {
  // A 1000 x 500 box at aspect 1.6 shows an 800 wide picture from x = 100: Left below 260, Right
  // from 740.
  const double pictureWidth = std::min(boxWidth, boxHeight * pictureAspect);
  const double left = (boxWidth - pictureWidth) / 2;
  const double step = pictureWidth * TapStepShare;
  if (x < left + step) return KeyPress::Left;
  if (x >= left + pictureWidth - step) return KeyPress::Right;
  return KeyPress::Space;
}

bool TakeKeyPress(KeyEvent& event) {
  // `event` is left unchanged here.
  if (KeyQueue.empty()) return false;
  event = KeyQueue.front();
  KeyQueue.pop_front();
  return true;
}

void ResetKeyQueue() { KeyQueue.clear(); }
