// Numbers of the front end and the lines that name those not read whole.
#include "frontend/numbers.h"

#include "text/visible_text.h"
#include "sound/korvu_oq.h"
#include "video/vexa_video.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

std::string qv_number_note(const std::string& shown, bool found, bool whole, const std::string& used) {
    if (whole) return std::string();
    return shown + (found ? ": text after the number; " : " is not a number; ") + used + " used";
}

std::string qv_beyond(long lo, long hi) {
    return " is out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")";
}

std::string qv_number_note(const std::string& shown, const qv_number_t& n, const std::string& used) {
    // A number too large is the greater surprise: it is named before text after it.
    if (n.found && !n.fits) return shown + qv_beyond(LONG_MIN, LONG_MAX) + "; " + used + " used";
    return qv_number_note(shown, n.found, n.whole, used);
}

long qv_env_long(const char* name, long fallback, long lo, long hi, std::vector<std::string>* notes) {
    const char* text = std::getenv(name);
    if (!text) return fallback;
    const qv_number_t n = qv_read_long(text);
    // As atol reads it, a value with no number is 0; the line says so, since that 0 (a dump
    // every frame, the menu at the first capture) is seldom what the user meant.
    const long used = std::clamp(n.value, lo, hi);
    const std::string note =
        qv_number_note(std::string(name) + "=" + qv_visible(text), n, std::to_string(used));
    if (notes && !note.empty()) notes->push_back(note);
    return used;
}

bool qv_env_double(const char* name, double* out, bool (*accept)(double), const char* range,
                   std::vector<std::string>* notes) {
    const char* text = std::getenv(name);
    if (!text) return false;
    const qv_real_t r = qv_read_double(text);
    const bool taken = r.found && r.fits && std::isfinite(r.value) && (!accept || accept(r.value));
    if (taken) *out = r.value;
    char used[64];
    std::snprintf(used, sizeof used, "%g", *out);
    const std::string shown = std::string(name) + "=" + qv_visible(text);
    std::string note = qv_number_note(shown, r.found, r.whole, used);
    // A number read whole that the variable cannot take ("0", "inf") is named as well.
    if (note.empty() && !taken) note = shown + " is out of range (" + range + "); " + used + " used";
    if (notes && !note.empty()) notes->push_back(note);
    return taken;
}

namespace {

long video_threads_asked(const char* value) {
    return vexav_threads_asked(value);
}

// A board part's variable: `asked` is how that part reads it, so the line names what it uses.
struct BoardVariable {
    const char* name;
    long (*asked)(const char* value);
    const char* zero; // what 0 stands for, where it is no count of its own; else null
};
const BoardVariable BOARD_VARIABLES[] = {
    {"KZ_VIDEO_THREADS", video_threads_asked, "0 (threads by the processor count)"},
    {"KZ_AUDIO_THREAD", oq_audio_thread_asked, nullptr},
};

} // namespace

void qv_name_board_variables() {
    std::vector<std::string> notes;
    for (const BoardVariable& v : BOARD_VARIABLES) {
        const char* text = std::getenv(v.name);
        if (!text) continue;
        const qv_number_t n = qv_read_long(text);
        const long asked = v.asked(text);
        const std::string used = asked == 0 && v.zero ? v.zero : std::to_string(asked);
        const std::string note = qv_number_note(std::string(v.name) + "=" + qv_visible(text), n, used);
        if (!note.empty()) notes.push_back(note);
    }
    qv_print_notes(notes);
}

void qv_print_notes(const std::vector<std::string>& notes) {
    for (const std::string& line : notes) std::fprintf(stderr, "quillorvane: %s\n", line.c_str());
}
