/*
 * Cuts a melody line at its spaces, from the front, and turns note names into MIDI numbers.
 */
#include "music/melodies.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

int ParsePitch(std::string_view name) {
  // The spaces stand for the black keys, so a letter's position is its semitone above C: A is 9,
  // and A4 gives 9 + 12 * 5 = 69.
  static constexpr std::string_view Letters = "C D EF G A B";
  const size_t letter = Letters.find(name.front());
  int pitch = static_cast<int>(letter);
  size_t at = 1;
  if (name[at] == '#') ++pitch, ++at;
  if (name[at] == 'b') --pitch, ++at;
  return pitch + 12 * (name[at] - '0' + 1);
}

}  // namespace

std::vector<MelodyNote> ParseMelody(std::string_view text) {
  std::vector<MelodyNote> notes;
  while (!text.empty()) {
    const size_t end = std::min(text.find(' '), text.size());
    const std::string_view token = text.substr(0, end);
    // The last token has no space after it, so the cut is capped at what remains.
    text.remove_prefix(std::min(end + 1, text.size()));
    if (token.empty() || token == "|") continue;
    const size_t slash = token.find('/');
    const int length = std::atoi(std::string(token.substr(slash + 1)).c_str());
    notes.push_back({length, token[0] == 'r' ? -1 : ParsePitch(token.substr(0, slash))});
  }
  return notes;
}
