// Reading a whole file into memory, bounded.
//
// Units: sizes in bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ReadWholeFile's result for a file that holds more than the bound.
constexpr int FileReadTooLarge = -1;

// Reads the whole file to its end: regular files, pipes, FIFOs and devices alike (a stream
// has no size to ask for beforehand). Returns 0, the system's error code, or
// FileReadTooLarge when the file holds more than maxBytes; a regular file's size is checked
// before anything is read, a stream's as its bytes arrive, so the buffer never grows past
// what the file really holds. A directory fails with its own code.
int ReadWholeFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes);
