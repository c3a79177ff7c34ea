// Crash-safe replacement of a small file: the new contents go to a temporary file beside the one
// they replace, which is renamed over it only when every write and the close succeeded.
#pragma once

#include <cstddef>
#include <string>

// Writes data as the new contents of path: 0, or -1 with the C library's error number in *error
// (0 when a write came up short without one). A symbolic link stays a link: its final target is
// what gets replaced. An existing file keeps its permission bits. On failure the old file is left
// as it was and the temporary removed.
int kz_replace_file(const char* path, const void* data, size_t size, int* error);
// The file that a save to path replaces: path itself, or the final target of the symbolic links it
// names. False when the links go round in circles or cannot be read.
bool kz_replace_target(const char* path, std::string* target);
