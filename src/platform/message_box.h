// Modal message boxes. Every box's caption and text also go to standard error as
// "caption: text". Boxes are only the stderr line when VANTRELLINE_NO_MESSAGE_BOXES is
// set in the environment or after DisableMessageBoxes() (offline modes, tests), so nothing
// ever waits on a box that no one can close.
#pragma once

#include <string>

enum class MessageBoxKind { Information, Error };

// Information: SDL's plain box; Error: the box with the error icon. A SIGINT or SIGTERM while
// the box is open closes it and ends the program with `exitCodeOnSignal` (the exit code of
// what the box reports), through the usual shutdown steps.
void ShowMessageBox(const std::string& caption, const std::string& text, MessageBoxKind kind,
                    int exitCodeOnSignal);
void DisableMessageBoxes();
// Called with every box's caption and kind before it is shown (tests); null for none.
using MessageBoxObserver = void (*)(const std::string& caption, MessageBoxKind kind);
void SetMessageBoxObserver(MessageBoxObserver observer);
