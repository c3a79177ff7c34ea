// Recording stand-ins for the sound board and the verification query.
#include "tests/board/sound_recorder.h"

#include "board/vexa.h"

namespace recorder {

// The oq_ functions below the namespace log into this one object and take their answers from it,
// so a test sets fields before the call and reads the counts after it.
State state;
oq_board_t board = {1};

void reset() {
    // Assigning a default State also drops the on_run callback and empties both logs. The
    // registered verify query and the kz_prof_now clock live outside State and carry over.
    state = State();
}

namespace {

unsigned int bus_read8(oq_board_t*, unsigned int a) {
    state.bus.push_back({0, a, 0});
    // The first field is the handler's position in oq_kelvara_bus. Each read width returns its own
    // constant, so a result shows which handler answered.
    return 0xA8;
}
unsigned int bus_read16(oq_board_t*, unsigned int a) {
    state.bus.push_back({1, a, 0});
    return 0xA816;
}
unsigned int bus_read32(oq_board_t*, unsigned int a) {
    state.bus.push_back({2, a, 0});
    return 0xA8163232u;
}
void bus_write8(oq_board_t*, unsigned int a, unsigned int v) {
    state.bus.push_back({3, a, v});
}
void bus_write16(oq_board_t*, unsigned int a, unsigned int v) {
    state.bus.push_back({4, a, v});
}
void bus_write32(oq_board_t*, unsigned int a, unsigned int v) {
    state.bus.push_back({5, a, v});
}
void bus_write32_pd(oq_board_t*, unsigned int a, unsigned int v) {
    state.bus.push_back({6, a, v});
}

} // namespace

} // namespace recorder

using recorder::state;

oq_board_t* oq_create(const uint8_t* rom, const uint8_t* samples) {
    // Counted before the failure check, so refused attempts are included.
    state.creates++;
    state.rom = rom;
    state.samples = samples;
    if (state.fail_create || !rom || !samples) return nullptr;
    // Each successful create hands out the same static object. Nothing is allocated, which is why
    // oq_destroy only counts.
    return &recorder::board;
}

void oq_destroy(oq_board_t* b) {
    if (b) state.destroys++;
}

void oq_set_reset(oq_board_t*, int hold) {
    state.resets.push_back(hold);
}

int oq_run(oq_board_t*, int cycles) {
    if (cycles <= 0) return 0;
    state.run_total += cycles;
    state.runs.push_back(cycles);
    // Runs after the totals are updated, so the callback sees the current run already logged.
    if (state.on_run) state.on_run(cycles);
    return cycles;
}

unsigned int oq_dpram_read8(oq_board_t*, unsigned int p) {
    // The bound keeps p inside the 2048-byte array. Reads past it give 0xFF and writes past it are
    // dropped.
    return p < 2048 ? state.dpram[p] : 0xFF;
}

void oq_dpram_write8(oq_board_t*, unsigned int p, unsigned int v) {
    if (p < 2048) state.dpram[p] = static_cast<uint8_t>(v);
}

int oq_audio_pending(oq_board_t*) {
    return state.audio_frames;
}

int oq_render(oq_board_t*, int16_t* out, int frames) {
    // With 5 frames waiting and 3 requested, this writes (0,0), (1,-1), (2,-2) and leaves 2. The
    // ramp restarts at 0 on each call.
    int n = frames < state.audio_frames ? frames : state.audio_frames;
    if (n < 0) n = 0;
    for (int i = 0; i < n; i++) {
        out[2 * i] = static_cast<int16_t>(i);
        out[2 * i + 1] = static_cast<int16_t>(-i);
    }
    state.audio_frames -= n;
    return n;
}

oq_board_t* oq_kelvara_active() {
    return state.active;
}

const oq_bus_t oq_kelvara_bus = {recorder::bus_read8,     recorder::bus_read16,  recorder::bus_read32,
                                 recorder::bus_write8,    recorder::bus_write16, recorder::bus_write32,
                                 recorder::bus_write32_pd};

int kz_prof_on = 0;
uint64_t kz_prof_ns[KZ_PROF_SLOTS];
int64_t kz_prof_now() {
    static int64_t t = 0;
    return t += 10;
}

static int recorder_verify_pending(void) {
    state.verify_calls++;
    if (state.verify_pending == 0) return 0;
    // A count of 2 answers 1, 1, then 0. A negative count is not decremented, so it stays pending.
    if (state.verify_pending > 0) state.verify_pending--;
    return 1;
}

// The frame scheduler asks the recorder, from the start.
const bool verify_query_set = (vexa_set_verify_query(recorder_verify_pending), true);
