// Whether two names, or a name and an open descriptor, reach one file as a write to either would:
// what keeps a run from writing two of its files into one, or one over a file it reads or keeps.
#pragma once

#include <string>

// A file a write would reach: a name as the user gave it, or a descriptor already open (standard
// output), known by that descriptor whatever the name says.
struct kz_written_file_t {
    std::string path;
    int fd = -1;
};

// Whether the two reach one file: the same device and inode where both exist; for names not taken
// yet, symbolic links followed to their final target, the same folder (by its device and inode,
// so that two paths of one folder meet) and the same name, or, where even the folder is missing,
// the same path. A character device (/dev/null, a terminal) and a folder are never one file with
// anything: a device takes any number of writers, and a folder is no file to write. A FIFO is one
// stream that would carry both files run together, so two names of it are one file.
bool kz_same_written_file(const kz_written_file_t& a, const kz_written_file_t& b);
// The same for two names.
bool kz_same_file(const std::string& a, const std::string& b);

// What a write to `path` reaches, as a key two names of one file share: the final target of its
// links, known by its folder's device and inode and its name there (the absolute path where the
// folder is missing). Unlike an inode it holds for a file not written yet.
std::string kz_written_name_key(const std::string& path);
