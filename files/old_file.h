// A file of the run ("settings.ini", "eeprom.nv") that was there at start but whose bytes the run
// did not all take in (it could not be read, or it was no whole image): the first save must not
// replace it, so it is put aside under a name of its own first.
#pragma once

#include "files/file_replace.h"

#include <cstddef>
#include <string>

struct qv_old_file_t {
    explicit qv_old_file_t(const char* name = nullptr, bool put_aside = false)
        : path(name), pending(put_aside) {}
    const char* path = nullptr; // the name the run saves under
    bool pending = false;       // still to be put aside before the next save
    std::string put_from;       // where it was put aside from, until a save replaced it
    std::string put_as;         // the name it was put aside under
    qv_file_attrs_t attrs;      // what the file saved in its place is given (qv_old_file_attrs)
};

// Puts the old file aside before a save, once: the file a symbolic link names is renamed, beside
// itself, to NAME.bad (or NAME.bad.1 and on, never over one that is there), and "the old NAME is
// kept as SPARE" is said on standard error; the link stays a link, so the save goes through it.
// Nothing to do (0) when nothing is pending, the file is gone since, or it is no plain file (a
// folder, a FIFO or a device, which the save itself then refuses). -1, with the file left where it
// is and the reason in err ("cannot keep the old NAME aside as SPARE: WHY"): the save must then not
// be made. Names are shown in the visible form of every message.
int qv_put_old_file_aside(qv_old_file_t& old, char* err, size_t err_size);
// What the save that follows gives a new file in the old one's place: the old file's owner, group
// and mode, with reading and writing for its owner added so that the next start can read it. Null
// when nothing was put aside (an existing file keeps its own, a new one takes the usual ones).
const qv_file_attrs_t* qv_old_file_attrs(const qv_old_file_t& old);
// After the save that followed qv_put_old_file_aside failed: the old file goes back to its name,
// so that a failed save leaves the files as they were at start (and the next save puts it aside
// again), and "the old NAME is put back" is said. Nothing to do when nothing was put aside or the
// save went through (qv_old_file_saved).
void qv_put_old_file_back(qv_old_file_t& old);
// The save that followed went through: the old file stays aside for good.
void qv_old_file_saved(qv_old_file_t& old);
