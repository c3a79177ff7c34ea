// The one reader of typed numbers, and the lines that name a value it did not read whole.
#include "frontend/numbers.h"
#include "frontend/settings.h"

#include "sound/korvu_oq.h"
#include "video/vexa_video.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Sets a variable for one case and takes it away after, so no case sees another's.
struct EnvValue {
    const char* name;
    EnvValue(const char* n, const char* value) : name(n) {
        if (value)
            setenv(n, value, 1);
        else
            unsetenv(n);
    }
    ~EnvValue() { unsetenv(name); }
};

} // namespace

// As atol reads a text: blanks, a sign, digits; the rest is not part of the number, and how far
// the number went is told.
TEST(Numbers, WholeNumbersAsAtolReadsThem) {
    struct Case {
        std::string text;
        long value;
        bool found, whole;
        size_t used;
    };
    const Case cases[] = {
        {"42", 42, true, true, 2},
        {"  -7", -7, true, true, 4},
        {"+4", 4, true, true, 2},
        {"\t\n\v\f\r 9", 9, true, true, 7},
        {"0x10", 0, true, false, 1},
        {"5O", 5, true, false, 1},
        {"1e2", 1, true, false, 1},
        {"3.7", 3, true, false, 1},
        {"12 ", 12, true, false, 2},
        {std::string("50\0text", 7), 50, true, false, 2},
        {"", 0, false, false, 0},
        {"abc", 0, false, false, 0},
        {"-", 0, false, false, 0},
        {"- 5", 0, false, false, 0},
        {"x5", 0, false, false, 0},
        {std::string("\0"
                     "5",
                     2),
         0, false, false, 0},
        {"9223372036854775807", LONG_MAX, true, true, 19},
        {"-9223372036854775808", LONG_MIN, true, true, 20},
        {"9223372036854775808", LONG_MAX, true, true, 19},
        {"-99999999999999999999999", LONG_MIN, true, true, 24},
        {"99999999999999999999999x", LONG_MAX, true, false, 23},
    };
    for (const Case& c : cases) {
        size_t used = 99;
        const qv_number_t n = qv_read_long(c.text, &used);
        EXPECT_EQ(n.value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(n.found, c.found) << '"' << c.text << '"';
        EXPECT_EQ(n.whole, c.whole) << '"' << c.text << '"';
        EXPECT_EQ(used, c.used) << '"' << c.text << '"';
    }
}

TEST(Numbers, FloatingPointNumbersAsAtofReadsThem) {
    struct Case {
        std::string text;
        double value;
        bool found, whole;
    };
    const Case cases[] = {
        {"62.5", 62.5, true, true},
        {" 1e2", 100, true, true},
        {"0x10", 16, true, true},
        {"120ms", 120, true, false},
        {"3.", 3, true, true},
        {"abc", 0, false, false},
        {"", 0, false, false},
        {".", 0, false, false},
        {std::string("7\0"
                     "5",
                     3),
         7, true, false},
    };
    for (const Case& c : cases) {
        const qv_real_t r = qv_read_double(c.text);
        EXPECT_EQ(r.value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(r.found, c.found) << '"' << c.text << '"';
        EXPECT_EQ(r.whole, c.whole) << '"' << c.text << '"';
    }
}

// A variable's value as the run uses it, with the one line that names it when it was not read
// whole; unset, the caller's default without a word.
TEST(Numbers, EnvironmentNumbersAreNamedWhenNotReadWhole) {
    struct Case {
        const char* value; // null: unset
        long lo, hi;
        long used;
        std::string note;
    };
    const Case cases[] = {
        {nullptr, 1, LONG_MAX, 60, ""},
        {"10", 1, LONG_MAX, 10, ""},
        {"abc", 1, LONG_MAX, 1, "KZ_WRAM_EVERY=abc is not a number; 1 used"},
        {"1O", 1, LONG_MAX, 1, "KZ_WRAM_EVERY=1O: text after the number; 1 used"},
        {"0x20", 1, LONG_MAX, 1, "KZ_WRAM_EVERY=0x20: text after the number; 1 used"},
        {"-3", 1, LONG_MAX, 1, ""},
        {"30s", 1, LONG_MAX, 30, "KZ_WRAM_EVERY=30s: text after the number; 30 used"},
        {"", LONG_MIN, LONG_MAX, 0, "KZ_WRAM_EVERY='' is not a number; 0 used"},
        {"7\n", LONG_MIN, LONG_MAX, 7, "KZ_WRAM_EVERY=7\\n: text after the number; 7 used"},
    };
    for (const Case& c : cases) {
        const EnvValue env("KZ_WRAM_EVERY", c.value);
        std::vector<std::string> notes;
        EXPECT_EQ(qv_env_long("KZ_WRAM_EVERY", 60, c.lo, c.hi, &notes), c.used)
            << (c.value ? c.value : "unset");
        EXPECT_EQ(notes, c.note.empty() ? std::vector<std::string>() : std::vector<std::string>{c.note})
            << (c.value ? c.value : "unset");
    }
}

TEST(Numbers, EnvironmentFloatingPointNumbersKeepTheDefaultWhenRefused) {
    struct Case {
        const char* value;
        bool taken;
        double used;
        std::string note;
    };
    const Case cases[] = {
        {nullptr, false, 80, ""},
        {"62.5", true, 62.5, ""},
        {"120ms", true, 120, "KZ_AUDIO_TARGET_MS=120ms: text after the number; 120 used"},
        {"abc", false, 80, "KZ_AUDIO_TARGET_MS=abc is not a number; 80 used"},
        {"-5x", false, 80, "KZ_AUDIO_TARGET_MS=-5x: text after the number; 80 used"},
        {"0", false, 80, "KZ_AUDIO_TARGET_MS=0 is out of range (finite, above 0); 80 used"},
        {"inf", false, 80, "KZ_AUDIO_TARGET_MS=inf is out of range (finite, above 0); 80 used"},
        {"1e999", false, 80, "KZ_AUDIO_TARGET_MS=1e999 is out of range (finite, above 0); 80 used"},
    };
    for (const Case& c : cases) {
        const EnvValue env("KZ_AUDIO_TARGET_MS", c.value);
        std::vector<std::string> notes;
        double target = 80;
        EXPECT_EQ(
            qv_env_double(
                "KZ_AUDIO_TARGET_MS", &target, [](double v) { return v > 0; }, "finite, above 0", &notes),
            c.taken)
            << (c.value ? c.value : "unset");
        EXPECT_EQ(target, c.used) << (c.value ? c.value : "unset");
        EXPECT_EQ(notes, c.note.empty() ? std::vector<std::string>() : std::vector<std::string>{c.note})
            << (c.value ? c.value : "unset");
    }
}

// The board video's and the sound board's own reading of their variables: a number at the start
// counts as atoi reads it, within the parts' own rules.
TEST(Numbers, BoardPartsReadTheirVariablesWithTheSameReader) {
    struct Threads {
        const char* value;
        int asked;
    } threads[] = {{nullptr, 0}, {"abc", 0}, {"4x", 4}, {"40", 16}, {"-3", 0}, {" 2", 2}, {"0x8", 0}};
    for (const Threads& t : threads)
        EXPECT_EQ(vexav_threads_asked(t.value), t.asked) << (t.value ? t.value : "unset");
    struct Worker {
        const char* value;
        long asked;
    } workers[] = {{nullptr, 1}, {"0", 0}, {"1O", 1}, {"off", 0}, {"", 0}, {"7x", 7}, {"00", 0}};
    for (const Worker& w : workers)
        EXPECT_EQ(oq_audio_thread_asked(w.value), w.asked) << (w.value ? w.value : "unset");
}

// A number beyond what a long (or a double) holds is told apart from the number it was read as.
TEST(Numbers, ANumberBeyondWhatHoldsItIsToldSo) {
    struct Whole {
        const char* text;
        bool fits;
    } wholes[] = {
        {"9223372036854775807", true},    {"9223372036854775808", false},
        {"-9223372036854775808", true},   {"-9223372036854775809", false},
        {"99999999999999999999x", false}, {"  +00000000000000000000042", true},
    };
    for (const Whole& w : wholes) EXPECT_EQ(qv_read_long(w.text).fits, w.fits) << w.text;
    struct Real {
        const char* text;
        bool fits;
    } reals[] = {{"62.5", true},   {"1e300", true},   {"1e999", false}, {"-1e999", false},
                 {"1e-300", true}, {"1e-400", false}, {"1e-310", false}};
    for (const Real& r : reals) EXPECT_EQ(qv_read_double(r.text).fits, r.fits) << r.text;
}

// Such a number is named with the value used, wherever it is read: a variable, whose limits then
// give what is used, and settings.ini, whose numbers out of their range take the default and whose
// switches are on.
TEST(Numbers, NumbersBeyondALongAreNamedWithTheValueUsed) {
    const std::string range = " is out of range (-9223372036854775808 to 9223372036854775807); ";
    struct Case {
        const char* value;
        long lo, hi, used;
        std::string note;
    } cases[] = {
        {"99999999999999999999", 1, LONG_MAX, LONG_MAX,
         "KZ_WRAM_EVERY=99999999999999999999" + range + "9223372036854775807 used"},
        {"-99999999999999999999", 1, LONG_MAX, 1, "KZ_WRAM_EVERY=-99999999999999999999" + range + "1 used"},
        {"9223372036854775807", 1, LONG_MAX, LONG_MAX, ""},
    };
    for (const Case& c : cases) {
        const EnvValue env("KZ_WRAM_EVERY", c.value);
        std::vector<std::string> notes;
        EXPECT_EQ(qv_env_long("KZ_WRAM_EVERY", 60, c.lo, c.hi, &notes), c.used) << c.value;
        EXPECT_EQ(notes, c.note.empty() ? std::vector<std::string>() : std::vector<std::string>{c.note})
            << c.value;
    }
    Settings s;
    std::vector<std::string> warnings;
    s.load_text("bezel=99999999999999999999\nvolume=-99999999999999999999\nlinear=4294967296\n", &warnings);
    EXPECT_TRUE(s.bezel);
    EXPECT_EQ(s.volume, 100);
    EXPECT_TRUE(s.linear) << "a number that fits a long but not an int still turns a switch on";
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "settings.ini: volume=-99999999999999999999 is out of range 0-100; 100 used",
                            "settings.ini: bezel=99999999999999999999" + range + "1 used",
                        }));
}
