// The real entry table (count, order, names, wrappers) and the profile reader and writer over it,
// including the built-in profile.
#include "native/kz_native_table.h"
#include "native/vexa_native.h"
#include "support/special_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// The runtime runs the program's own table.
const bool table_set = (vexa_native_set_table(kz_native_table, kz_native_count), true);

int row_of(uint32_t addr) {
    for (int i = 0; i < kz_native_count; i++)
        if (kz_native_table[i].addr == addr) return i;
    return -1;
}

std::string read_file(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string temp(const char* name) {
    return ::testing::TempDir() + name;
}

// A machine record is only kept by the runtime for its bus; these tests never run the CPU.
vexa_machine_t* machine() {
    static char storage[1] = {0};
    return reinterpret_cast<vexa_machine_t*>(storage);
}

} // namespace

// Runs first in a process of its own under ctest: nothing is enabled yet.
TEST(NativeTable, ReportAndProfileWithoutEnable) {
    ASSERT_EQ(kz_native_entry_stats(0), nullptr);
    char buf[512] = "";
    FILE* f = fmemopen(buf, sizeof buf, "w");
    vexa_native_report(f);
    std::fclose(f);
    EXPECT_STREQ(buf, "native: 0 hooks, 0 calls, 0 bailouts (0 after MMIO writes)\n");
    const std::string path = temp("noenable.prof");
    ASSERT_EQ(vexa_native_profile_save(path.c_str()), 0);
    EXPECT_EQ(read_file(path), "# addr\tstatus\tavg_cycles\tverified\tmismatches\tname\n");
    EXPECT_EQ(vexa_native_profile_load_string("00606A\tclean\t5\n"), 0) << "no records to write into";
    kz_native_allow_unprofiled();
}

TEST(NativeTable, CountOrderNamesAndMasks) {
    ASSERT_EQ(kz_native_count, 633);
    EXPECT_EQ(kz_native_table[0].addr, 0x000464u);
    EXPECT_STREQ(kz_native_table[0].name, "Zq 0x000464");
    EXPECT_EQ(kz_native_table[632].addr, 0x0F4FB4u);
    for (int i = 0; i < kz_native_count; i++) {
        const native_entry_t& e = kz_native_table[i];
        if (i) {
            EXPECT_GT(e.addr, kz_native_table[i - 1].addr) << "row " << i;
        }
        EXPECT_LE(e.addr, NATIVE_PC_LIMIT);
        char name[16];
        std::snprintf(name, sizeof name, "Zq 0x%06X", e.addr);
        EXPECT_STREQ(e.name, name) << "row " << i;
        EXPECT_EQ(e.pc_only, 0);
        for (uint32_t m : e.mask) EXPECT_EQ(m, 0u) << e.name;
    }
    // A few rows of each part of the game code.
    for (uint32_t a : {0x0E9032u, 0x00A7A0u, 0x0AFED8u, 0x0B0402u, 0x0D9EF8u, 0x0ED962u})
        EXPECT_GE(row_of(a), 0) << std::hex << a;
}

TEST(NativeTable, BuiltInProfile) {
    int lines = 0;
    for (const char* s = kz_native_profile_text; *s; s++) lines += *s == '\n';
    EXPECT_EQ(lines, 173);
    vexa_native_enable(machine(), 0);
    EXPECT_EQ(vexa_native_profile_load_string(kz_native_profile_text), 173);
    int runnable = 0, blocked = 0;
    for (int i = 0; i < kz_native_count; i++) {
        const native_entry_stats_t* s = kz_native_entry_stats(i);
        if (!s->blocked && s->cost > 0) runnable++;
        if (s->blocked) blocked++;
    }
    EXPECT_EQ(runnable, 169);
    EXPECT_EQ(blocked, 4 + 460);
    for (uint32_t a : {0x00E824u, 0x017AF8u, 0x01BA24u, 0x0ECBA2u}) {
        EXPECT_TRUE(kz_native_entry_stats(row_of(a))->blocked) << std::hex << a;
        EXPECT_EQ(kz_native_entry_stats(row_of(a))->cost, 0);
    }
    EXPECT_EQ(kz_native_entry_stats(row_of(0x000464))->cost, 22624);
    EXPECT_EQ(kz_native_entry_stats(row_of(0x0E9170))->cost, 885104);
    EXPECT_EQ(kz_native_entry_stats(row_of(0x0F4EF6))->cost, 34);
    // Forcing unblocks every row, but only the profiled ones have a cost.
    kz_native_allow_unprofiled();
    runnable = 0;
    for (int i = 0; i < kz_native_count; i++) {
        const native_entry_stats_t* s = kz_native_entry_stats(i);
        EXPECT_FALSE(s->blocked);
        runnable += s->cost > 0;
    }
    EXPECT_EQ(runnable, 169);
}

// Each row is read both from a text in memory and from a file, which must agree.
TEST(NativeTable, ProfileLines) {
    struct Case {
        std::string text;
        int matched;
        int32_t cost;
        int32_t blocked;
        bool others_blocked;
    } cases[] = {
        {"00606A\tclean\t0\n", 1, 0, 0, true},
        {"00606A\tfoo\t500\n", 1, 500, 0, true},
        {"00606A\tdirty\t500\n", 1, 0, 1, true},
        {"# only a comment\n#00606A\tclean\t5\n", 0, 0, 0, false},
        {"606A\tclean\t7\textra fields\n", 1, 7, 0, true},
        {"0x00606A\tclean\t8", 1, 8, 0, true},
        {"00606B\tclean\t9\n", 0, 0, 0, false},          // no row there
        {"00606A\tclean\t2147483648\n", 0, 0, 0, false}, // would turn negative
        {"00606A\tclean\t4294967301\n", 0, 0, 0, false}, // would wrap to 5
        {"00606A\tclean\t-5\n", 0, 0, 0, false},
        {"00606A\tclean\t+5\n", 0, 0, 0, false},
        {" 00606A\tclean\t5\n", 0, 0, 0, false},
        {"00606A\t\tclean\t5\n", 0, 0, 0, false},
        {"00606A clean 5\n", 0, 0, 0, false},
        {"00606A\tclean\t\n", 0, 0, 0, false},
        {"00606A\tsixteencharacter\t5\n", 0, 0, 0, false},
        {"00606A\tclean\t99999999\n", 1, 99999999, 0, true}, // just below the cap
        {"00606A\tclean\t100000000\n", 0, 0, 0, false},
        // A line is read by its first 511 characters and the rest of it is dropped: the tail of a
        // long comment is no record, and a long record's count ends at the 511th character while
        // what follows, a record if read on its own, is not read.
        {"# " + std::string(509, 'x') + "000464\tclean\t5\n", 0, 0, 0, false},
        {std::string(494, '0') + "606A\tclean\t123456" + "0464\tclean\t3\n", 1, 123456, 0, true},
    };
    const int r = row_of(0x00606A);
    const int other = row_of(0x000464);
    const std::string path = temp("lines.prof");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        for (bool from_file : {false, true}) {
            SCOPED_TRACE(from_file ? "file" : "text");
            vexa_native_enable(machine(), 0);
            if (from_file) {
                std::ofstream(path, std::ios::binary) << c.text;
                int matched = -1;
                EXPECT_EQ(vexa_native_profile_load(path.c_str(), &matched), 0);
                EXPECT_EQ(matched, c.matched);
            } else {
                EXPECT_EQ(vexa_native_profile_load_string(c.text.c_str()), c.matched);
            }
            EXPECT_EQ(kz_native_entry_stats(r)->cost, c.cost);
            EXPECT_EQ(kz_native_entry_stats(r)->blocked, c.blocked);
            EXPECT_EQ(kz_native_entry_stats(other)->blocked != 0, c.others_blocked);
        }
    }
    // A dirty line keeps the cost a clean line gave; a clean line does not unblock.
    vexa_native_enable(machine(), 0);
    vexa_native_profile_load_string("00606A\tclean\t40\n00606A\tdirty\t1\n00606A\tclean\t41\n");
    EXPECT_EQ(kz_native_entry_stats(r)->cost, 41);
    EXPECT_EQ(kz_native_entry_stats(r)->blocked, 1);
}

TEST(NativeTable, ProfileFileLinesAndErrors) {
    vexa_native_enable(machine(), 0);
    EXPECT_EQ(vexa_native_profile_load(temp("missing/none.prof").c_str()), -1);
    EXPECT_FALSE(kz_native_entry_stats(0)->blocked) << "nothing changed";
    // A line longer than the reader's buffer still gives its fields, and the line after it is read.
    const std::string path = temp("long.prof");
    {
        std::ofstream f(path);
        f << "00606A\tclean\t12\t" << std::string(700, 'x') << "\n000464\tclean\t3\n";
    }
    EXPECT_EQ(vexa_native_profile_load(path.c_str()), 0);
    EXPECT_EQ(kz_native_entry_stats(row_of(0x00606A))->cost, 12);
    EXPECT_EQ(kz_native_entry_stats(row_of(0x000464))->cost, 3);
    EXPECT_TRUE(kz_native_entry_stats(row_of(0x0004BA))->blocked);
    EXPECT_EQ(vexa_native_profile_save(temp("missing/out.prof").c_str()), -1);
    // A write that fails after the open is reported too: a full device of the test's own, so that a
    // faulty writer replaces nothing outside its folder.
    std::string folder = temp("native_profile_XXXXXX");
    ASSERT_NE(mkdtemp(folder.data()), nullptr) << std::strerror(errno);
    const std::string full = folder + "/full";
    if (mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
        const int why = errno;
        std::filesystem::remove_all(folder);
        GTEST_SKIP() << "mknod of a full device: " << std::strerror(why);
    }
    EXPECT_EQ(vexa_native_profile_save(full.c_str()), -1);
    struct stat st;
    EXPECT_TRUE(stat(full.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) << "the device was replaced";
    std::filesystem::remove_all(folder);
}

namespace {

// A stream that gives its text and then fails the next read with EIO, as a disk does midway.
FILE* failing_stream(const std::string& text) {
    struct Source {
        std::string text;
        bool given = false;
    };
    cookie_io_functions_t io = {};
    io.read = [](void* cookie, char* buf, size_t size) -> ssize_t {
        Source* s = static_cast<Source*>(cookie);
        if (s->given || size < s->text.size()) {
            errno = EIO;
            return -1;
        }
        std::memcpy(buf, s->text.data(), s->text.size());
        s->given = true;
        return ssize_t(s->text.size());
    };
    io.close = [](void* cookie) {
        delete static_cast<Source*>(cookie);
        return 0;
    };
    return fopencookie(new Source{text}, "r", io);
}

} // namespace

// A profile that cannot be read says why (errno) and leaves every row as it was: no line of it is
// used, even those read before a read failed.
TEST(NativeTable, ProfileThatCannotBeReadChangesNothing) {
    const std::string folder = temp("folder.prof");
    std::filesystem::create_directories(folder);
    // Lines that would change rows 0x00606A and 0x000464 and block every other row.
    const std::string lines = "00606A\tclean\t12\n000464\tdirty\t1\n";
    struct Case {
        const char* what;
        std::function<int()> load;
        int why;
    } cases[] = {
        {"a folder", [&] { return vexa_native_profile_load(folder.c_str()); }, EISDIR},
        {"a file that does not exist",
         [] { return vexa_native_profile_load(temp("none/none.prof").c_str()); }, ENOENT},
        {"a read that fails after two lines",
         [&] {
             FILE* f = failing_stream(lines);
             if (!f) return 0;
             const int rc = vexa_native_profile_load_stream(f);
             const int why = errno;
             std::fclose(f);
             errno = why;
             return rc;
         },
         EIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vexa_native_enable(machine(), 0);
        ASSERT_EQ(vexa_native_profile_load_string("000464\tclean\t7\n"), 1);
        errno = 0;
        EXPECT_EQ(c.load(), -1);
        EXPECT_EQ(errno, c.why) << std::strerror(errno);
        EXPECT_EQ(kz_native_entry_stats(row_of(0x000464))->cost, 7);
        EXPECT_EQ(kz_native_entry_stats(row_of(0x000464))->blocked, 0);
        EXPECT_EQ(kz_native_entry_stats(row_of(0x00606A))->cost, 0);
    }
    // The same lines through a stream that ends well are read: the failure above is the read's.
    vexa_native_enable(machine(), 0);
    const std::string path = temp("two-lines.prof");
    std::ofstream(path) << lines;
    FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(vexa_native_profile_load_stream(f), 0);
    std::fclose(f);
    EXPECT_EQ(kz_native_entry_stats(row_of(0x00606A))->cost, 12);
    EXPECT_EQ(kz_native_entry_stats(row_of(0x000464))->blocked, 1);
}

// A name that is no regular file is not opened, so that a FIFO never keeps the start waiting nor a
// device is read for ever: -1 with errno 0, what it is in the info, and nothing changed.
TEST(NativeTable, ProfileThatIsNoFileIsNotOpened) {
    const qv_special_files::WaitGuard guard(30); // an open or read that waits ends the test
    const std::string fifo = temp("fifo.prof"), socket = temp("socket.prof"), device = temp("zero.prof");
    for (const std::string& name : {fifo, socket, device}) std::filesystem::remove(name); // an earlier run's
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0) << std::strerror(errno);
    ASSERT_TRUE(qv_special_files::make_socket(socket));
    // A node with the numbers of the zero device, which a reader would read for ever.
    const bool have_device = mknod(device.c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0;
    struct Case {
        std::string path;
        mode_t kind;
    } cases[] = {{fifo, S_IFIFO}, {socket, S_IFSOCK}, {device, S_IFCHR}};
    for (const Case& c : cases) {
        if (c.kind == S_IFCHR && !have_device) continue;
        SCOPED_TRACE(c.path);
        vexa_native_enable(machine(), 0);
        ASSERT_EQ(vexa_native_profile_load_string("000464\tclean\t7\n"), 1);
        profile_file_info_t info;
        int matched = -1;
        errno = EINVAL;
        EXPECT_EQ(vexa_native_profile_load(c.path.c_str(), &matched, &info), -1);
        EXPECT_EQ(errno, 0) << std::strerror(errno);
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_EQ(matched, 0);
        EXPECT_EQ(kz_native_entry_stats(row_of(0x000464))->cost, 7);
    }
    if (!have_device) GTEST_SKIP() << "the device row did not run: cannot make a device node here";
}

// A file is read up to 1 MiB: a line the limit cuts is left out (its count read short would be
// another cost) and nothing after it is read; a file of exactly 1 MiB is read whole.
TEST(NativeTable, ProfileIsReadUpToOneMebibyte) {
    constexpr size_t MIB = 1048576;
    const std::string head = "000464\tclean\t7\n";
    const std::string cut_line = "00606A\tclean\t12345\n";
    const std::string after = "0004BA\tclean\t9\n";
    // Comment lines of `bytes` bytes in all.
    auto padding = [](size_t bytes) {
        std::string text;
        while (bytes > 200) {
            text += "#" + std::string(98, 'p') + "\n";
            bytes -= 100;
        }
        return text + "#" + std::string(bytes - 2, 'q') + "\n";
    };
    struct Case {
        const char* what;
        std::string text;
        bool cut;
        int32_t cost_606a, cost_4ba;
    } cases[] = {
        {"a line cut by the limit, another after it",
         head + padding(MIB - head.size() - 10) + cut_line + after, true, 0, 0},
        {"exactly 1 MiB, its last line whole", head + padding(MIB - head.size() - cut_line.size()) + cut_line,
         false, 12345, 0},
        {"one byte more than 1 MiB: the last whole line counts",
         head + padding(MIB - head.size() - cut_line.size()) + cut_line + "0", true, 12345, 0},
        {"small", head + cut_line + after, false, 12345, 9},
    };
    const std::string path = temp("big.prof");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
        vexa_native_enable(machine(), 0);
        profile_file_info_t info;
        int matched = -1;
        ASSERT_EQ(vexa_native_profile_load(path.c_str(), &matched, &info), 0);
        EXPECT_EQ(info.cut, c.cut);
        EXPECT_EQ(info.bytes, (long long)c.text.size());
        EXPECT_EQ(info.kind, S_IFREG);
        EXPECT_EQ(kz_native_entry_stats(row_of(0x000464))->cost, 7);
        EXPECT_EQ(kz_native_entry_stats(row_of(0x00606A))->cost, c.cost_606a);
        EXPECT_EQ(kz_native_entry_stats(row_of(0x0004BA))->cost, c.cost_4ba);
    }
}

TEST(NativeTable, Filters) {
    const uint32_t only[] = {0x000464, 0x00606A, 0x0F4FB4, 0x123456};
    const uint32_t skip[] = {0x00606A};
    vexa_native_set_filter(only, 4, skip, 1);
    vexa_native_enable(machine(), 0);
    native_stats_t s;
    vexa_native_stats(&s);
    EXPECT_EQ(s.hooks, 2u) << "the skip list wins, addresses without a row install nothing";
    vexa_native_set_filter(nullptr, 0, nullptr, 0);
    vexa_native_enable(machine(), 0);
    vexa_native_stats(&s);
    EXPECT_EQ(s.hooks, 633u);
}
