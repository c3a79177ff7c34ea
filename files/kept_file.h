// The files the program keeps between runs ("eeprom.nv", "settings.ini"), and every other file it
// reads (the ROM set, a profile, the panel art): read only where the name is a regular file, and
// saved only into one, so that a FIFO, a device or a socket in their place is never waited on,
// read or written into.
#pragma once

#include "files/file_replace.h"

#include <cstddef>
#include <cstdio>
#include <string>

#include <sys/types.h>

// Gives each standard stream the process was started without (`<&-`, `>&-`) a descriptor that
// takes no reads or writes, before anything else opens one: the next file opened would otherwise
// get its number, and what the program prints there (the report, every message) would go into that
// file, a picture or a WAV, or into a socket SDL opens. A write to it fails as on a closed stream.
// Called first thing, while no other thread runs.
void qv_hold_closed_standard_streams();

// Opens path for reading: its stream, or null. A symbolic link is followed; what it names counts.
// The name is looked at before it is opened, and a name that is no regular file is not opened at
// all (opening a FIFO waits for a writer, opening a device may act on it); what is opened is
// opened without waiting and looked at again, so that a swap between the two looks is caught. It
// stays open without waiting: a regular file that would make a read wait (/proc/kmsg) fails the
// read with EAGAIN.
// *kind gets the type bits (S_IFMT) of what the name is, 0 when nothing is there; *error the C
// library's reason the file could not be opened (ENOENT: nothing there; EISDIR: a folder), 0 when
// it opened or when the name is something else than a file or folder (*kind then says what). A name
// that stands for a standard stream the process was started without (/dev/stdin, /dev/fd/0,
// /proc/self/fd/0 with standard input closed) is a closed stream: EBADF.
FILE* qv_open_kept_file(const char* path, mode_t* kind, int* error);
// The same as a descriptor (opened close-on-exec), or -1, for a reader that takes one.
int qv_open_kept_fd(const char* path, mode_t* kind, int* error);

// What a name of that kind is, for a message: "a FIFO", "a character device", "a block device",
// "a socket", "a folder"; "a regular file" for one.
const char* qv_file_kind(mode_t kind);
// Why such a name is not read or saved: "it is a FIFO, not a regular file".
std::string qv_not_a_file(mode_t kind);
// Whether kind is that of something the kept files are never read from nor saved into: anything
// there that is not a regular file or a folder (a folder's own reason is the system's).
bool qv_is_not_a_file(mode_t kind);

// Saves data as the new contents of path as qv_replace_file_as does (a file not there yet takes
// `as_new` when it is given), but never into a name that is no regular file: 0, or -1 with the
// reason in err ("it is a FIFO, not a regular file", or the system's reason), the old file then
// left as it was.
int qv_save_kept_file(const char* path, const void* data, size_t size, const qv_file_attrs_t* as_new,
                      char* err, size_t err_size);
