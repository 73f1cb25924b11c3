// The keys the window passes on to the program: PumpWindowEvents queues the presses of the
// playback keys, in the order they came (held keys repeat), and the program takes them when
// it is ready. Escape and every other key stay with the window.
#pragma once

#include <cstddef>
#include <cstdint>

enum class KeyPress { Space, Left, Right, PageUp, PageDown, Home, Comma, Period, F1 };

struct KeyEvent {
  KeyPress key;
  bool repeat;  // the keyboard's auto-repeat of a held key
};

// The queue keeps the last KeyQueueCapacity presses; older ones are dropped.
constexpr size_t KeyQueueCapacity = 64;

// Queues a playback key (the window's key handler, which names keys its platform's way).
void QueueKey(KeyPress key, bool repeat);
// The playback key of a tap on a touch screen, what the keys do: the left fifth of the picture
// goes back (Left), the right fifth forward (Right), the rest pauses and resumes (Space). The
// picture of width:height `pictureAspect` is shown centred in a box of boxWidth x boxHeight,
// as large as it fits; x is the tap's distance from the box's left edge. Bars beside the
// picture count as its edge's fifth.
KeyPress KeyOfTap(double x, double boxWidth, double boxHeight, double pictureAspect);
// The oldest press not taken yet; false when there is none.
bool TakeKeyPress(KeyEvent& event);
// Drops every press not taken yet: the empty queue the program starts with.
void ResetKeyQueue();
