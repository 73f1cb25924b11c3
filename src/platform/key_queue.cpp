/*
 * Holds key presses in one shared first-in, first-out queue.
 */
#include "platform/key_queue.h"

#include <deque>

namespace {

std::deque<KeyEvent> KeyQueue;

}  // namespace

void QueueKey(KeyPress key, bool repeat) {
  // Makes room before the push, so the size never exceeds KeyQueueCapacity.
  if (KeyQueue.size() >= KeyQueueCapacity) KeyQueue.pop_front();
  KeyQueue.push_back({key, repeat});
}

bool TakeKeyPress(KeyEvent& event) {
  if (KeyQueue.empty()) return false;
  event = KeyQueue.front();
  KeyQueue.pop_front();
  return true;
}

void ResetKeyQueue() { KeyQueue.clear(); }
