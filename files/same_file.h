// Whether two names, or a name and an open descriptor, reach one file as a write to either would:
// what keeps a run from writing two of its files into one, or one over a file it reads or keeps.
#pragma once

#include <string>

// A file a write would reach: a name as the user gave it, or a descriptor already open (standard
// output), known by that descriptor whatever the name says.
struct qv_written_file_t {
    std::string path;
    int fd = -1;
};

// Whether the two reach one file: the same device and inode where both exist; for names not taken
// yet, symbolic links followed to their final target, the same folder (by its device and inode,
// so that two paths of one folder meet) and the same name, or, where even the folder is missing,
// the same path. A character device (/dev/null, a terminal) and a folder are never one file with
// anything: a device takes any number of writers, and a folder is no file to write. A FIFO is one
// stream that would carry both files run together, so two names of it are one file.
// Two names in one folder that the folder takes as one (a file system that ignores case, where
// through FUSE each spelling has an inode of its own, and so may each spelling of a folder) are
// one file too, as the folder answers: for names that are there, its listing (a name reaches the
// entry listed under exactly its spelling, or else the listed entry whose status it shares), read
// only where the two names are alike in all but the inode, as any other difference in their
// status makes them two files; for names not there yet, an empty file made exclusively under the
// first spelling, looked for under the second and removed again, listed for
// qv_temps_remove_all meanwhile, so the caller holds the stop handler (a line on standard
// error says a probe that could not be removed).
bool qv_same_written_file(const qv_written_file_t& a, const qv_written_file_t& b);
// The same for two names.
bool qv_same_file(const std::string& a, const std::string& b);

// What a write to `path` reaches, as a key two names of one file share: the final target of its
// links, known by its folder's device and inode and its name there (the absolute path where the
// folder is missing). Unlike an inode it holds for a file not written yet.
std::string qv_written_name_key(const std::string& path);
