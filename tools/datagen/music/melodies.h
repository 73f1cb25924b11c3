// The melodies of the score. A melody is a line of "pitch/length" tokens, length in
// sixteenths: "A4/2 C#5/4 r/4"; "|" marks a bar line for the reader and is skipped.
#pragma once

#include <string_view>
#include <vector>

struct MelodyNote {
  int sixteenths;
  int pitch;  // MIDI note; -1: rest
};

std::vector<MelodyNote> ParseMelody(std::string_view text);

// Main theme over Am Am F F C C G G, and its answer that climbs higher.
inline constexpr std::string_view ThemeA =
    "r/2 A4/2 C5/2 E5/4 D5/2 C5/2 D5/2 | E5/6 A4/2 r/4 C5/2 D5/2 | E5/4 F5/2 E5/2 D5/2 C5/4 A4/2 | C5/8 r/4 A4/2 C5/2 |"
    "G5/6 E5/2 C5/2 D5/2 E5/4 | D5/4 C5/4 G4/4 E5/2 D5/2 | D5/6 B4/2 G4/2 B4/2 D5/4 | E5/2 D5/2 B4/8 r/4";
inline constexpr std::string_view ThemeAnswer =
    "r/2 A4/2 C5/2 E5/4 A5/4 G5/2 | E5/6 D5/2 C5/2 D5/2 E5/4 | F5/4 A5/4 G5/2 F5/2 E5/4 | C5/8 r/2 C5/2 D5/2 E5/2 |"
    "G5/6 C6/2 B5/2 G5/2 E5/4 | G5/8 E5/4 G5/4 | B5/6 A5/2 G#5/2 E5/2 B4/4 | G#5/4 A5/4 B5/12 r/8";
// The opening of the main theme, replayed; the last replay bends it towards E major.
inline constexpr std::string_view ReplayMotif = "r/2 A4/2 C5/2 E5/4 D5/2 C5/2 D5/2 | E5/6 A4/2 r/4 C5/2 D5/2";
inline constexpr std::string_view ReplayMotifDominant = "r/2 G#4/2 B4/2 E5/4 D5/2 B4/2 D5/2 | E5/6 G#4/2 r/4 B4/2 D5/2";
// Second theme (D minor) and its answer.
inline constexpr std::string_view ThemeB =
    "D5/3 F5/3 A5/2 G5/2 F5/2 E5/2 F5/2 | D5/6 r/2 A4/2 C5/2 D5/4 | F5/3 D5/3 Bb4/2 C5/2 D5/2 F5/4 | D5/8 r/4 C5/2 D5/2 |"
    "A5/3 G5/3 F5/2 C5/4 F5/4 | E5/4 F5/4 G5/8 | E5/3 C5/3 G4/2 C5/2 E5/2 G5/4 | E5/8 r/8";
inline constexpr std::string_view ThemeBAnswer =
    "D5/3 F5/3 A5/2 D6/4 C6/2 A5/2 | A5/6 G5/2 F5/2 E5/2 F5/4 | G5/3 F5/3 D5/2 F5/4 Bb5/4 | A5/8 F5/4 D5/4 |"
    "G5/6 Bb5/2 A5/2 G5/2 D5/4 | G5/4 A5/4 Bb5/8 | A5/6 G5/2 E5/2 C#5/2 E5/4 | A5/12 r/8";
inline constexpr std::string_view TitleLine =
    "E5/12 D5/2 C5/2 | C5/12 A4/4 | G4/4 C5/4 E5/4 G5/4 | B4/8 D5/4 G5/4 | A5/8 F5/4 D5/4 | G#5/8 B5/8";
inline constexpr std::string_view BreakdownLine = "A5/16 | G5/8 E5/8 | G5/16 | D5/8 B4/8 | F5/8 A5/8 | C6/8 A5/8 | B5/16 | G#5/16";
inline constexpr std::string_view GreetingsLine =
    "C5/4 F5/4 A5/8 | G5/4 F5/4 E5/4 F5/4 | D5/4 G5/4 B5/8 | A5/4 G5/4 F5/4 D5/4 | E5/4 G5/4 B5/6 C6/2 |"
    "B5/8 G5/4 E5/4 | A5/12 G5/2 E5/2 | A5/16 | F5/4 A5/4 D6/8 | C6/4 A5/4 F5/4 A5/4 | G5/4 B5/4 D6/8 |"
    "C6/4 B5/4 A5/4 G5/4 | E5/4 G5/4 C6/6 B5/2 | A5/4 G5/4 E5/4 G5/4 | G#5/8 B5/8 | E6/8 D6/4 B5/4";
inline constexpr std::string_view SmokeLine = "E5/16 | C5/8 B4/8 | A4/16 | C5/8 A4/8 | F5/16 | E5/8 D5/8 | E5/16 | G#4/16";
inline constexpr std::string_view CreditsEnding = "D5/8 B4/8";
inline constexpr std::string_view FinalNote = "A4/16";
