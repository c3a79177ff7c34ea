// Serial EEPROM: command sequences as bit streams, busy times, power-on state and "eeprom.nv".
#include "board/eeprom93c46.h"
#include "board/vexa.h"

#include "support/special_files.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace {

// Drives the chip from a script of space-separated tokens:
//   S  raise chip select (clock low)      D  drop chip select (all pins low)
//   X  raise chip select and clock, data in 1, in one write
//   c  raise the clock with data in 1 and chip select low, and note the data-out line
//   0/1... clock each bit in (data in set up with the clock low, then the clock raised) and
//          note the data-out line after the rising edge
//   ?  note the data-out line              A<ns>  count ns of busy time down
// Returns the noted data-out values as a string of 0 and 1.
std::string drive(eeprom93c46_t* e, const std::string& script) {
    std::istringstream in(script);
    std::string tok, out;
    // Tokens are split at white space, so spaces between groups of bits are only for reading: "1
    // 00 11 0000" runs as nine clocks through the last branch. S, D, X and A note nothing, so the
    // result has one character for each clocked bit, each c and each ?.
    while (in >> tok) {
        if (tok == "S") {
            vexa_eeprom_write_pins(e, EEPROM_PIN_CS);
        } else if (tok == "D") {
            vexa_eeprom_write_pins(e, 0);
        } else if (tok == "X") {
            vexa_eeprom_write_pins(e, EEPROM_PIN_CS | EEPROM_PIN_CLK | EEPROM_PIN_DI);
        } else if (tok == "c") {
            // The clock is put low first, so each c gives a real rising edge even when the token
            // before it left the clock high.
            vexa_eeprom_write_pins(e, EEPROM_PIN_DI);
            vexa_eeprom_write_pins(e, EEPROM_PIN_CLK | EEPROM_PIN_DI);
            out += static_cast<char>('0' + kz_eeprom_do(e));
        } else if (tok == "?") {
            out += static_cast<char>('0' + kz_eeprom_do(e));
        } else if (tok[0] == 'A') {
            // The number is decimal nanoseconds; stoull throws if no digits follow the A.
            kz_eeprom_advance(e, std::stoull(tok.substr(1)));
        } else {
            // A character other than '1' is clocked in as a 0, so a mistyped token becomes data
            // bits instead of an error.
            for (char c : tok) {
                uint8_t d = c == '1' ? EEPROM_PIN_DI : 0;
                // Chip select stays in both writes, because a write without it would abandon the
                // instruction. The next bit's first write also brings the clock down again, which
                // makes room for its rising edge.
                vexa_eeprom_write_pins(e, EEPROM_PIN_CS | d);
                vexa_eeprom_write_pins(e, EEPROM_PIN_CS | EEPROM_PIN_CLK | d);
                // The line is read after the edge, so a bit the chip puts out on this clock is
                // noted with it: the ninth clock of a read already notes the leading 0.
                out += static_cast<char>('0' + kz_eeprom_do(e));
            }
        }
    }
    return out;
}

// drive() returns its values without gaps, so the spaced expectations in the tables must pass
// through here before they are compared.
std::string strip(const std::string& s) {
    std::string r;
    for (char c : s)
        if (c != ' ') r += c;
    return r;
}

// Instructions (start bit, opcode, six address bits).
const std::string EWEN = "1 00 11 0000";
// The four instructions here share opcode 00, and the two bits after it tell them apart: 11 write
// enable, 00 write disable, 10 erase all, 01 write all. The last four bits only fill up the six
// address places.
const std::string EWDS = "1 00 00 0000";
const std::string ERAL = "1 00 10 0000";
const std::string WRAL = "1 00 01 0000";
// Takes the opcode as two characters and sends the low six bits of addr, high bit first: cmd("10",
// 3) gives "1 10 000011", nine clocks in all. Higher bits of addr are dropped.
std::string cmd(const char* op, int addr) {
    std::string s = std::string("1 ") + op + " ";
    for (int b = 5; b >= 0; b--) s += static_cast<char>('0' + ((addr >> b) & 1));
    return s;
}
// High bit first, the order in which the chip takes and sends a word: 0x1234 becomes
// 0001001000110100.
std::string word_bits(uint16_t w) {
    std::string s;
    for (int b = 15; b >= 0; b--) s += static_cast<char>('0' + ((w >> b) & 1));
    return s;
}
std::string ones(size_t n) {
    return std::string(n, '1');
}
std::string zeros(size_t n) {
    return std::string(n, '0');
}

} // namespace

TEST(Eeprom, PowerOnState) {
    eeprom93c46_t e;
    // The struct is filled with a nonzero byte first, so a field that init forgets shows up as
    // 0x5A bytes instead of passing as a lucky zero.
    memset(&e, 0x5A, sizeof e);
    vexa_eeprom_init(&e);
    for (int i = 0; i < EEPROM_WORDS; i++) ASSERT_EQ(e.data[i], 0xFFFF) << "word " << i;
    EXPECT_EQ(e.state, EEPROM_IDLE);
    EXPECT_EQ(e.pins, 0);
    EXPECT_EQ(e.write_enabled, 0);
    EXPECT_EQ(e.opcode, 0);
    EXPECT_EQ(e.addr, 0);
    EXPECT_EQ(e.bits, 0);
    EXPECT_EQ(e.cmd, 0u);
    EXPECT_EQ(e.shift, 0u);
    EXPECT_EQ(e.busy_ns, 0u);
    EXPECT_EQ(kz_eeprom_do(&e), 1);
}

// Each row starts from a newly initialised chip, so rows do not depend on each other. The script
// goes through the pins, while the words before and after are read and set directly in the array.
TEST(Eeprom, CommandSequences) {
    struct Word {
        int addr;
        uint16_t value;
    };
    struct Case {
        const char* what;
        std::vector<Word> before; // words set before the script
        std::string script;
        std::string data_out;    // noted data-out values, spaces ignored
        std::vector<Word> after; // words expected afterwards
        // An int, so that -1 lies outside the 16-bit word values and 0xFFFF can still be asked
        // for.
        int fill;                // -1, or the value every word must hold afterwards
        uint8_t state;
        uint32_t busy_ns;
        int write_enabled;
    };
    // In bits this is 1010 0101 1100 0011. It reads differently backwards and with its bytes
    // swapped, so a wrong bit or byte order cannot pass.
    const uint16_t w3 = 0xA5C3;
    // In the expected output an instruction takes 9 characters and a data word 16. For the write
    // to word 5, the first ? after reselecting notes 0 for busy, 1749999 ns later it is still 0,
    // and one more nanosecond brings the 1, which puts the busy time at 1750000 ns. Write all ANDs
    // into the words: 0xFFFF & 0x00FF is 0x00FF, and that & 0xFF00 is 0.
    const Case cases[] = {
        {"read word 3: a leading 0, the word high bit first, 16 zeros, then ones",
         {{3, w3}},
         "S " + cmd("10", 3) + " " + zeros(16) + " " + zeros(16) + " 00",
         ones(8) + "0 " + "1010010111000011 " + zeros(16) + " 11",
         {{3, w3}},
         -1,
         EEPROM_SENDING,
         0,
         0},
        {"zeros before the start bit are ignored",
         {{3, w3}},
         "S 000 " + cmd("10", 3) + " " + zeros(4),
         "111 " + ones(8) + "0 1010",
         {},
         -1,
         EEPROM_SENDING,
         0,
         0},
        {"write enable, then write 0x1234 to word 5",
         {},
         "S " + EWEN + " D S " + cmd("01", 5) + " " + word_bits(0x1234) + " D S ? A1749999 ? A1 ?",
         ones(9) + " " + ones(9) + " " + ones(16) + " 0 0 1",
         {{5, 0x1234}, {4, 0xFFFF}, {6, 0xFFFF}},
         -1,
         EEPROM_SELECTED,
         0,
         1},
        {"a start bit while busy is ignored",
         {},
         "S " + EWEN + " D S " + cmd("01", 5) + " " + word_bits(0x1234) + " D S 1 ? " + cmd("10", 5),
         ones(9) + " " + ones(9) + " " + ones(16) + " 0 0 " + zeros(9),
         {{5, 0x1234}},
         -1,
         EEPROM_SELECTED,
         EEPROM_WRITE_NS,
         1},
        {"the start bit is accepted once the busy time has passed",
         {},
         "S " + EWEN + " D S " + cmd("01", 5) + " " + word_bits(0x1234) + " D S A1750000 " + cmd("10", 5) +
             " " + zeros(16),
         ones(9) + " " + ones(9) + " " + ones(16) + " " + ones(8) + "0 " + word_bits(0x1234),
         {{5, 0x1234}},
         -1,
         EEPROM_SENDING,
         0,
         1},
        {"write without write enable takes its 16 bits and changes nothing",
         {{5, 0x0F0F}},
         "S " + cmd("01", 5) + " " + word_bits(0x1234) + " ?",
         ones(9) + " " + ones(16) + " 1",
         {{5, 0x0F0F}},
         -1,
         EEPROM_IDLE,
         0,
         0},
        {"erase without write enable returns to idle right after the command",
         {{9, 0x0000}},
         "S " + cmd("11", 9) + " 1 1",
         ones(9) + " 11",
         {{9, 0x0000}},
         -1,
         EEPROM_IDLE,
         0,
         0},
        {"erase with write enable",
         {{9, 0x0000}, {10, 0x0000}},
         "S " + EWEN + " D S " + cmd("11", 9) + " D S ?",
         ones(9) + " " + ones(9) + " 0",
         {{9, 0xFFFF}, {10, 0x0000}},
         -1,
         EEPROM_SELECTED,
         EEPROM_ERASE_NS,
         1},
        {"write all 0x00FF on an erased chip",
         {},
         "S " + EWEN + " D S " + WRAL + " " + word_bits(0x00FF),
         ones(9) + " " + ones(9) + " " + ones(16),
         {},
         0x00FF,
         EEPROM_DONE,
         EEPROM_WRITE_ALL_NS,
         1},
        {"write all can only clear bits: 0x00FF then 0xFF00 gives 0",
         {},
         "S " + EWEN + " D S " + WRAL + " " + word_bits(0x00FF) + " D S A8000000 " + WRAL + " " +
             word_bits(0xFF00),
         ones(9) + " " + ones(9) + " " + ones(16) + " " + ones(9) + " " + ones(16),
         {},
         0x0000,
         EEPROM_DONE,
         EEPROM_WRITE_ALL_NS,
         1},
        {"erase all with write enable",
         {{0, 0}, {63, 0x1234}},
         "S " + EWEN + " D S " + ERAL,
         ones(9) + " " + ones(9),
         {},
         0xFFFF,
         EEPROM_DONE,
         EEPROM_ERASE_ALL_NS,
         1},
        {"erase all without write enable", {{0, 0}}, "S " + ERAL, ones(9), {{0, 0}}, -1, EEPROM_IDLE, 0, 0},
        {"write disable after write enable blocks the write",
         {{7, 0x0001}},
         "S " + EWEN + " D S " + EWDS + " D S " + cmd("01", 7) + " " + word_bits(0xBEEF),
         ones(9) + " " + ones(9) + " " + ones(9) + " " + ones(16),
         {{7, 0x0001}},
         -1,
         EEPROM_IDLE,
         0,
         0},
        {"raising chip select and clock at once only selects: the next rising edge is the start bit",
         {{3, w3}},
         "X ? " + cmd("10", 3) + " 0000",
         "1 " + ones(8) + "0 1010",
         {},
         -1,
         EEPROM_SENDING,
         0,
         0},
        {"dropping chip select abandons the instruction",
         {{3, w3}},
         "S 1 10 00 D S 0011 ?",
         "1 11 11 1111 1",
         {{3, w3}},
         -1,
         EEPROM_COMMAND,
         0,
         0},
        {"clocks while idle do nothing", {}, "c c c ?", "111 1", {}, 0xFFFF, EEPROM_IDLE, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eeprom93c46_t e;
        vexa_eeprom_init(&e);
        // Set past the protocol, so the words need no write enable and leave no busy time behind.
        for (const Word& w : c.before) e.data[w.addr] = w.value;
        // An EXPECT, so that a wrong bit stream still lets the words and the final state be
        // reported for the same row.
        EXPECT_EQ(drive(&e, c.script), strip(c.data_out));
        for (const Word& w : c.after) EXPECT_EQ(e.data[w.addr], w.value) << "word " << w.addr;
        if (c.fill >= 0) {
            // ASSERT leaves the whole test at the first wrong word, so a bad fill gives one
            // message instead of 64, but the rows after it are not run.
            for (int i = 0; i < EEPROM_WORDS; i++) ASSERT_EQ(e.data[i], c.fill) << "word " << i;
        }
        // This is the state after the script's last token, with chip select as the script left it.
        // A refused erase ends in EEPROM_IDLE although select is still high, whereas a script
        // ending in "D S" has gone back to EEPROM_SELECTED.
        EXPECT_EQ(e.state, c.state);
        // Only an A token lets time pass, clocks do not, so a script that ends busy without one
        // must still show the full time, as in the row with a start bit while busy.
        EXPECT_EQ(e.busy_ns, c.busy_ns);
        EXPECT_EQ(e.write_enabled, c.write_enabled);
    }
}

TEST(Eeprom, PinByteKeepsOnlyTheThreeLines) {
    eeprom93c46_t e;
    vexa_eeprom_init(&e);
    vexa_eeprom_write_pins(&e, 0xFF);
    // 0x1C is bits 2, 3 and 4, the three input lines. Select and clock rise together here, which
    // selects the chip without counting as a clocked bit, as with the X token.
    EXPECT_EQ(e.pins, 0x1C);
    EXPECT_EQ(e.state, EEPROM_SELECTED);
    // 0xE3 is the complement of 0x1C within a byte, so it has every bit set except the three
    // lines.
    vexa_eeprom_write_pins(&e, 0xE3); // chip select dropped, the other bits ignored
    EXPECT_EQ(e.pins, 0x00);
    EXPECT_EQ(e.state, EEPROM_IDLE);
}

TEST(Eeprom, AdvanceCountsDownWithoutWrapping) {
    eeprom93c46_t e;
    vexa_eeprom_init(&e);
    e.busy_ns = 100;
    EXPECT_EQ(kz_eeprom_advance(&e, 30), 70u);
    EXPECT_EQ(kz_eeprom_advance(&e, 70), 0u);
    e.busy_ns = 5;
    // Cut to 32 bits, 0x100000001 would be 1 and leave 4 of the 5 ns, so this fails if the elapsed
    // time is narrowed before it is compared.
    EXPECT_EQ(kz_eeprom_advance(&e, 0x100000001ull), 0u);
    // With nothing left to count, the result must stay 0; a plain unsigned subtraction would wrap
    // to 4294967295 and leave the chip busy for seconds.
    EXPECT_EQ(kz_eeprom_advance(&e, 1), 0u);
}

namespace {

// The folder is made on the first call and shared by the tests of this process, so tests must use
// different file names or expect to find each other's files.
std::string temp_dir() {
    static std::string dir;
    if (dir.empty()) {
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
        // X characters.
        char tmpl[] = "/tmp/qv_eeprom_XXXXXX";
        if (!mkdtemp(tmpl)) abort();
        dir = tmpl;
        // dir is constructed before this handler is registered, so it is destroyed after the
        // handler has run, and the path is still valid when the folder is removed.
        atexit([] {
            std::error_code ec;
            // The overload with an error code reports a failed removal in ec instead of throwing
            // during process exit.
            std::filesystem::remove_all(dir, ec);
        });
    }
    return dir;
}

// ASSERT needs a void function, and a failure here returns only from this helper: the calling test
// goes on and fails later for lack of its file.
void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // For an empty vector the call is left out because data() may be null; opening with "wb" has
    // already made the file empty.
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// A file that cannot be opened gives the same empty vector as an empty file, so callers must
// compare the size or the content to notice that it is missing.
std::vector<uint8_t> read_file(const std::string& path) {
    std::vector<uint8_t> v;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return v;
    // An int, so that a byte of 0xFF stays distinct from EOF.
    int c;
    while ((c = fgetc(f)) != EOF) v.push_back(static_cast<uint8_t>(c));
    fclose(f);
    return v;
}

std::vector<uint8_t> pattern(size_t n) {
    std::vector<uint8_t> v(n);
    // The bytes run 11, 48, 85 and so on. Since 37 is odd, the values repeat only after 256 bytes,
    // so within an image no two bytes are equal and a shifted or swapped byte is seen.
    for (size_t i = 0; i < n; i++) v[i] = static_cast<uint8_t>(i * 37 + 11);
    return v;
}

// Load and save take a whole machine, but only its EEPROM is brought to the power-on state here.
std::unique_ptr<vexa_machine_t> machine() {
    auto m = std::make_unique<vexa_machine_t>();
    vexa_eeprom_init(&m->eeprom);
    return m;
}

} // namespace

TEST(EepromFile, LoadsLowByteFirstAndSaveReproducesTheFile) {
    std::string path = temp_dir() + "/eeprom.nv";
    std::vector<uint8_t> img = pattern(128);
    write_file(path, img);
    auto m = machine();
    // Three clocks: the start bit and two opcode bits. The start bit is not counted, which is why
    // bits is expected to be 2 below.
    drive(&m->eeprom, "S 1 10"); // the protocol state must survive a load
    ASSERT_EQ(vexa_eeprom_load(m.get(), path.c_str()), 0);
    // The pattern starts with 11 and 48, so word 0 is 0x300B; word 63 comes from bytes 65 and 102
    // and is 0x6641.
    EXPECT_EQ(m->eeprom.data[0], img[0] | img[1] << 8);
    EXPECT_EQ(m->eeprom.data[63], img[126] | img[127] << 8);
    EXPECT_EQ(m->eeprom.state, EEPROM_COMMAND);
    EXPECT_EQ(m->eeprom.bits, 2);

    std::string out = temp_dir() + "/saved.nv";
    ASSERT_EQ(vexa_eeprom_save(m.get(), out.c_str()), 0);
    EXPECT_EQ(read_file(out), img);
    EXPECT_TRUE(qv_test_files::temporaries_beside(out).empty());
}

TEST(EepromFile, LongerFileIsReadForItsFirst128Bytes) {
    // 129 is the smallest size that is too long, one byte past the 64 words.
    for (size_t size : {129u, 200u, 4096u}) {
        SCOPED_TRACE(size);
        const std::string path = temp_dir() + "/long" + std::to_string(size) + ".nv";
        const std::vector<uint8_t> img = pattern(size);
        write_file(path, img);
        auto m = machine();
        ASSERT_EQ(vexa_eeprom_load(m.get(), path.c_str()), 0);
        EXPECT_EQ(m->eeprom.data[0], img[0] | img[1] << 8);
        EXPECT_EQ(m->eeprom.data[63], img[126] | img[127] << 8);
        const std::string out = temp_dir() + "/long-saved.nv";
        ASSERT_EQ(vexa_eeprom_save(m.get(), out.c_str()), 0);
        // Saving writes the 64 words alone, so the bytes after the first 128 are gone from the
        // copy.
        EXPECT_EQ(read_file(out), std::vector<uint8_t>(img.begin(), img.begin() + 128));
    }
}

TEST(EepromFile, SaveThroughALinkKeepsTheLinkAndThePermissions) {
    namespace fs = std::filesystem;
    const std::string dir = temp_dir() + "/linked";
    fs::create_directories(dir + "/store");
    const std::string target = dir + "/store/eeprom.nv";
    write_file(target, pattern(128));
    // 0640 differs from the 0600 that mkstemp gives and from the 0644 usual for new files, so
    // permissions lost in the replacement show up.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    // A relative link, followed from the folder that holds it, through a second link.
    fs::create_symlink("store/eeprom.nv", dir + "/middle.nv");
    fs::create_symlink(dir + "/middle.nv", dir + "/eeprom.nv");
    auto m = machine();
    // The other words keep 0xFFFF; this one shows the byte order in the file, 0x34 and then 0x12.
    m->eeprom.data[0] = 0x1234;
    ASSERT_EQ(vexa_eeprom_save(m.get(), (dir + "/eeprom.nv").c_str()), 0);
    EXPECT_TRUE(fs::is_symlink(dir + "/eeprom.nv"));
    EXPECT_TRUE(fs::is_symlink(dir + "/middle.nv"));
    const std::vector<uint8_t> got = read_file(target);
    ASSERT_EQ(got.size(), 128u);
    EXPECT_EQ(got[0], 0x34);
    EXPECT_EQ(got[1], 0x12);
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    // The mask removes the file type bits and keeps the permission bits with setuid, setgid and
    // sticky.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_TRUE(qv_test_files::temporaries_beside(target).empty());
    // A link to a file not yet there creates the file at the link's target.
    fs::create_symlink("store/fresh.nv", dir + "/fresh.nv");
    ASSERT_EQ(vexa_eeprom_save(m.get(), (dir + "/fresh.nv").c_str()), 0);
    EXPECT_TRUE(fs::is_symlink(dir + "/fresh.nv"));
    EXPECT_EQ(read_file(dir + "/store/fresh.nv").size(), 128u);
    // Links that go round in circles are refused.
    fs::create_symlink("loop-b.nv", dir + "/loop-a.nv");
    fs::create_symlink("loop-a.nv", dir + "/loop-b.nv");
    EXPECT_EQ(vexa_eeprom_save(m.get(), (dir + "/loop-a.nv").c_str()), -1);
}

TEST(EepromFile, BadFilesLeaveTheWordsAsTheyWere) {
    struct Case {
        const char* what;
        std::function<std::string()> make;
    };
    const Case cases[] = {
        {"missing", [] { return temp_dir() + "/none.nv"; }},
        {"empty",
         [] {
             write_file(temp_dir() + "/empty.nv", {});
             return temp_dir() + "/empty.nv";
         }},
        {"100 bytes",
         [] {
             write_file(temp_dir() + "/short.nv", pattern(100));
             return temp_dir() + "/short.nv";
         }},
        {"127 bytes",
         [] {
             write_file(temp_dir() + "/short1.nv", pattern(127));
             return temp_dir() + "/short1.nv";
         }},
        {"a folder",
         [] {
             std::filesystem::create_directories(temp_dir() + "/folder.nv");
             return temp_dir() + "/folder.nv";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = machine();
        // A value other than the erased 0xFFFF, so a load that cleared the words before failing
        // would be noticed.
        m->eeprom.data[17] = 0x1717;
        eeprom93c46_t before = m->eeprom;
        // make() creates the file only now, inside its own row, and the string it returns lives
        // until the end of this statement, long enough for c_str().
        EXPECT_EQ(vexa_eeprom_load(m.get(), c.make().c_str()), -1);
        // Compares the whole chip, so the protocol state and busy time must be untouched as well
        // as the words.
        EXPECT_EQ(memcmp(&before, &m->eeprom, sizeof before), 0);
    }
    auto m = machine();
    EXPECT_EQ(vexa_eeprom_load(m.get(), nullptr), -1);
}

TEST(EepromFile, SaveReplacesTheOldFileOnlyWhenComplete) {
    auto m = machine();
    // Word 1 is 0x0100 + 0x80 + 1 = 0x0181, stored low byte first as 0x81 and 0x01 at offsets 2
    // and 3. The largest, word 63, is 0x3FBF and fits in 16 bits.
    for (int i = 0; i < EEPROM_WORDS; i++) m->eeprom.data[i] = static_cast<uint16_t>(0x0100 * i + 0x80 + i);
    std::string path = temp_dir() + "/replace.nv";
    // Longer than an image, so writing over it in place without cutting it would leave 300 bytes
    // instead of 128.
    std::vector<uint8_t> old = pattern(300);
    write_file(path, old);
    ASSERT_EQ(vexa_eeprom_save(m.get(), path.c_str()), 0);
    std::vector<uint8_t> got = read_file(path);
    ASSERT_EQ(got.size(), 128u);
    EXPECT_EQ(got[2], 0x81);
    EXPECT_EQ(got[3], 0x01);

    // A file system that refuses the write: the old file stays, no temporary file is left.
    write_file(path, old);
    // Writing past the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with an error that the save can report.
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit tiny = saved;
    // Only the soft limit is lowered, as an unprivileged process could not raise the hard one
    // again. At 16 bytes, the 128-byte image cannot be written in full.
    tiny.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    int rc = vexa_eeprom_save(m.get(), path.c_str());
    // The limit is put back before anything is checked, since it holds for the whole process and
    // would also stop other files from growing, such as a redirected test log.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(read_file(path), old);
    EXPECT_TRUE(qv_test_files::temporaries_beside(path).empty());

    // A target that cannot be replaced, and a folder that does not exist.
    std::string dir = temp_dir() + "/is-a-folder";
    // The inner folder shows afterwards that the refused save did not empty or remove the target.
    std::filesystem::create_directories(dir + "/inside");
    EXPECT_EQ(vexa_eeprom_save(m.get(), dir.c_str()), -1);
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/inside"));
    EXPECT_TRUE(qv_test_files::temporaries_beside(dir).empty());
    EXPECT_EQ(vexa_eeprom_save(m.get(), (temp_dir() + "/no/such/eeprom.nv").c_str()), -1);
    EXPECT_EQ(vexa_eeprom_save(m.get(), nullptr), -1);
}

// The caller learns what the load found, so that it can name a file whose bytes were not all used
// and keep it from being saved over; a missing file is told apart from a short or unreadable one.
TEST(EepromFile, LoadSaysWhatItFound) {
    struct Case {
        const char* what;
        std::function<std::string()> make;
        int result;
        // The file's full size even when it is longer than an image, or -1 when there is no size
        // to give, as for a missing name or a folder.
        long long bytes;
        // An errno value, or 0. A short file gives 0 although the load fails, so the caller has to
        // tell that case by bytes.
        int error;
        bool regular;
        mode_t kind;
    };
    auto sized = [](const char* name, size_t n) {
        // Captured by value because the lambda is called after sized() has returned; name points
        // to a string literal, so the copied pointer stays valid.
        return [name, n] {
            write_file(temp_dir() + "/" + name, pattern(n));
            return temp_dir() + "/" + name;
        };
    };
    const Case cases[] = {
        {"missing", [] { return temp_dir() + "/found-none.nv"; }, -1, -1, ENOENT, false, 0},
        {"empty", sized("found-0.nv", 0), -1, 0, 0, true, S_IFREG},
        {"64 bytes", sized("found-64.nv", 64), -1, 64, 0, true, S_IFREG},
        {"127 bytes", sized("found-127.nv", 127), -1, 127, 0, true, S_IFREG},
        {"an image", sized("found-128.nv", 128), 0, 128, 0, true, S_IFREG},
        {"longer", sized("found-200.nv", 200), 0, 200, 0, true, S_IFREG},
        {"a folder",
         [] {
             std::filesystem::create_directories(temp_dir() + "/found-folder.nv");
             return temp_dir() + "/found-folder.nv";
         },
         -1, -1, EISDIR, false, S_IFDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = machine();
        m->eeprom.data[3] = 0x0303;
        eeprom_file_info_t info;
        // The presets 12345, 99 and S_IFSOCK appear in no row, so a field left unwritten cannot
        // match by chance.
        info.bytes = 12345; // every field is written
        info.error = 99;
        info.kind = S_IFSOCK;
        EXPECT_EQ(vexa_eeprom_load(m.get(), c.make().c_str(), &info), c.result);
        EXPECT_EQ(info.bytes, c.bytes);
        EXPECT_EQ(info.error, c.error);
        EXPECT_EQ(info.regular, c.regular);
        EXPECT_EQ(info.kind, c.kind);
        // Checked only for failed loads, because a successful one replaces word 3 with bytes from
        // the file.
        if (c.result != 0) {
            EXPECT_EQ(m->eeprom.data[3], 0x0303);
        }
    }
}

TEST(EepromFile, SaveFailuresSayWhy) {
    const std::string folder = temp_dir() + "/why-folder";
    std::filesystem::create_directories(folder + "/inside");
    struct Case {
        std::string path;
        const char* reason;
    };
    // The first two reasons are the system's texts for ENOENT and EISDIR; an empty path has a text
    // of its own.
    const Case cases[] = {
        {temp_dir() + "/no/such/eeprom.nv", "No such file or directory"},
        {folder, "Is a directory"},
        {"", "no file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto m = machine();
        char err[128] = "untouched";
        EXPECT_EQ(vexa_eeprom_save(m.get(), c.path.c_str(), err, sizeof err), -1);
        EXPECT_STREQ(err, c.reason);
    }
    // A reason longer than the buffer is cut, not written past it.
    auto m = machine();
    char small[8];
    std::memset(small, 'x', sizeof small);
    // The size passed is 4 while the array has 8 bytes, so three characters and the terminator
    // fit, "Is " here, and the bytes from small[4] on must keep their 'x'.
    EXPECT_EQ(vexa_eeprom_save(m.get(), folder.c_str(), small, 4), -1);
    EXPECT_STREQ(small, "Is ");
    EXPECT_EQ(small[4], 'x');
    // A save that works leaves the buffer alone.
    char ok[16] = "untouched";
    EXPECT_EQ(vexa_eeprom_save(m.get(), (temp_dir() + "/why-ok.nv").c_str(), ok, sizeof ok), 0);
    EXPECT_STREQ(ok, "untouched");
}

// A FIFO, a device or a socket in the file's place (or a link to one) is neither opened by the
// load (a FIFO would keep it waiting for a writer) nor written into by the save: the load says what
// the name is and leaves the words, the save refuses with that reason. The FIFO here holds an image
// and has a writer, so a load that read it would take the image, and one that waited for its end
// would wait for ever; what a save wrote into it would stay there.
TEST(EepromFile, ANameThatIsNoFileIsNeitherReadNorWrittenInto) {
    namespace fs = std::filesystem;
    const qv_special_files::WaitGuard guard(60);
    const fs::path dir = temp_dir() + "/not-files";
    fs::create_directories(dir);
    // Exactly one image long, with every word 0x5A5A, so a load that took it would change the
    // words from both 0xFFFF and 0x0909.
    const std::string image(128, '\x5A');
    qv_special_files::Fifo fifo(dir / "fifo.nv");
    ASSERT_TRUE(fifo.ok());
    ASSERT_TRUE(fifo.put(image));
    fs::create_symlink("fifo.nv", dir / "link-to-fifo.nv");
    ASSERT_TRUE(qv_special_files::make_socket(dir / "socket.nv"));
    // Empty when the device node was made, otherwise the reason why it could not be.
    const std::string no_device = qv_special_files::make_device(dir / "device.nv");
    struct Case {
        const char* name;
        mode_t kind;
        const char* reason;
    };
    const Case cases[] = {
        {"fifo.nv", S_IFIFO, "it is a FIFO, not a regular file"},
        {"link-to-fifo.nv", S_IFIFO, "it is a FIFO, not a regular file"},
        {"socket.nv", S_IFSOCK, "it is a socket, not a regular file"},
        {"device.nv", S_IFCHR, "it is a character device, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the device row is left out; the FIFO, link and socket rows are checked even where a
        // device node cannot be made.
        if (c.kind == S_IFCHR && !no_device.empty()) {
            std::fprintf(stderr, "device case not run: %s\n", no_device.c_str());
            continue;
        }
        const std::string path = (dir / c.name).string();
        auto m = machine();
        m->eeprom.data[9] = 0x0909;
        const eeprom93c46_t before = m->eeprom;
        eeprom_file_info_t info;
        EXPECT_EQ(vexa_eeprom_load(m.get(), path.c_str(), &info), -1);
        EXPECT_EQ(memcmp(&before, &m->eeprom, sizeof before), 0);
        EXPECT_EQ(info.kind, c.kind);
        // Looking the name up worked, so there is no errno to report; what made the load refuse it
        // is told by kind and regular.
        EXPECT_EQ(info.error, 0) << std::strerror(info.error);
        EXPECT_FALSE(info.regular);
        EXPECT_EQ(info.bytes, -1);
        char err[128] = "";
        EXPECT_EQ(vexa_eeprom_save(m.get(), path.c_str(), err, sizeof err), -1);
        EXPECT_STREQ(err, c.reason);
        struct stat st;
        // stat follows links, so the row for the link also expects S_IFIFO, the type of what it
        // points to.
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.kind) << "the name is left as it was";
        EXPECT_TRUE(qv_test_files::temporaries_beside(path).empty());
    }
    // Drained once after the loop, so it covers the loads and saves through both the FIFO's own
    // name and the link.
    EXPECT_EQ(fifo.drain(), image) << "the FIFO holds what it held: nothing read, nothing written";
    // GTEST_SKIP returns from the test at once, so it has to come after the other checks; it marks
    // the run as skipped so that the untested device case is visible.
    if (!no_device.empty()) GTEST_SKIP() << no_device;
}
