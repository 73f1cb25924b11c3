// Modal message boxes. Every box's caption and text also go to standard error as
// "caption: text". Boxes are only the stderr line when VANTRELLINE_NO_MESSAGE_BOXES is
// set in the environment or after DisableMessageBoxes() (offline modes, tests), so nothing
// ever waits on a box that no one can close.
#pragma once

#include <string>

enum class MessageBoxKind { Information, Error };

void ShowMessageBox(const std::string& caption, const std::string& text, MessageBoxKind kind);
void DisableMessageBoxes();
