// The relay of a standard stream: the thread that prints never waits on a pipe nobody reads; the
// lines that do not fit are dropped, and their count is said once there is room again, or at the
// end, saying whether the stream took nothing meanwhile or took lines more slowly than they came;
// the end never waits on a stream that takes nothing.
#include "frontend/process/stream_relay.h"

#include "support/special_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using qv_special_files::WaitGuard;

constexpr size_t LINES = 200;
constexpr size_t LINE_BYTES = 100;
// Six lines may wait: with the pipe full, most of the 200 are dropped.
constexpr size_t WAITING_BYTES = 6 * LINE_BYTES;
// Six lines and room besides for a short one, which then goes in where a whole line does not, even
// after a count of the lines dropped (about 75 bytes) went in where one line went out.
constexpr size_t WAITING_WITH_SLACK = WAITING_BYTES + 90;

// Line k as printed: "line 007 ...", LINE_BYTES with its line feed.
std::string line(size_t k) {
    char head[16];
    std::snprintf(head, sizeof head, "line %03zu ", k);
    std::string text = head;
    text.resize(LINE_BYTES - 1, '.');
    return text + "\n";
}

// A pipe of one page, the smallest there is, or of the pages asked for.
struct SmallPipe {
    int read_end = -1, write_end = -1;
    explicit SmallPipe(int pages = 1) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        read_end = fds[0];
        write_end = fds[1];
        fcntl(write_end, F_SETPIPE_SZ, pages * 4096);
    }
    ~SmallPipe() {
        if (read_end >= 0) close(read_end);
        if (write_end >= 0) close(write_end);
    }
    // Fills it, as a reader that stopped reading leaves it, through a description of the pipe of
    // the test's own made non-blocking (the relay's stays blocking): the bytes put in.
    size_t fill() const {
        const int own = open(("/proc/self/fd/" + std::to_string(write_end)).c_str(), O_WRONLY | O_NONBLOCK);
        size_t put = 0;
        for (size_t block : {size_t(512), size_t(1)}) {
            const std::string bytes(block, 'f');
            for (ssize_t n; own >= 0 && (n = write(own, bytes.data(), block)) > 0;) put += size_t(n);
        }
        if (own >= 0) close(own);
        return put;
    }
    // What is in the pipe now, without waiting.
    std::string drain() const {
        std::string got;
        char buf[4096];
        pollfd p{read_end, POLLIN, 0};
        while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            const ssize_t n = read(read_end, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, size_t(n));
        }
        return got;
    }
};

// What came through: the printed lines in order, each whole, and the lines that count the dropped.
struct Arrived {
    std::vector<size_t> lines;
    std::vector<std::string> counts; // each with its place: the number of lines before it
    std::vector<size_t> count_at;
    std::string other; // anything else, which should be nothing
};

Arrived arrived(const std::string& text) {
    Arrived a;
    size_t at = 0;
    for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string one = text.substr(at, end + 1 - at);
        size_t k = 0;
        if (std::sscanf(one.c_str(), "line %zu ", &k) == 1 && one == line(k)) {
            a.lines.push_back(k);
        } else if (one.rfind("quillorvane: ", 0) == 0) {
            a.counts.push_back(one);
            a.count_at.push_back(a.lines.size());
        } else {
            a.other += one;
        }
    }
    a.other += text.substr(at); // a line cut short
    return a;
}

// What the stream did while the counted lines were dropped, as the count's line says it.
enum class Took { none, slowly };

// The line that counts n dropped lines of standard error.
std::string count_of(size_t n, Took took) {
    const std::string what =
        took == Took::none ? "while it took none\n" : "while it took lines more slowly than they came\n";
    if (n == 1) return "quillorvane: 1 line for standard error was dropped " + what;
    return "quillorvane: " + std::to_string(n) + " lines for standard error were dropped " + what;
}

// Lines 0 to `printed` - 1 came in order, and each run of them that did not come through (with
// `extra_at_end` more dropped after the last) is said by one count line in its place, the last in
// the form `last`, any before it in the form `earlier`; nothing else is counted. So the counted and
// the lines that came make all that were printed. Where the writer took its first line from the
// queue while the lines were printed into a full pipe, there are two such runs, the first counted
// at once: while the pipe took none.
void expect_counted(const Arrived& a, size_t extra_at_end, Took last, Took earlier = Took::none,
                    size_t printed = LINES) {
    size_t next = 0, said = 0; // the line due next; the count lines met
    for (size_t j = 0; j <= a.lines.size(); j++) {
        const size_t here = j < a.lines.size() ? a.lines[j] : printed;
        ASSERT_GE(here, next) << "line " << here << " out of order";
        const size_t gap = here - next + (j == a.lines.size() ? extra_at_end : 0);
        if (gap > 0) {
            ASSERT_LT(said, a.counts.size()) << "no count of the " << gap << " lines before line " << here;
            EXPECT_EQ(a.count_at[said], j);
            EXPECT_EQ(a.counts[said], count_of(gap, said + 1 == a.counts.size() ? last : earlier));
            said++;
        }
        next = here + 1;
    }
    EXPECT_EQ(said, a.counts.size()) << "a count too many";
}

// Reads the pipe into `got` until `enough` says so, or for 20 s at most.
void read_until(const SmallPipe& p, std::string& got, const std::function<bool(const std::string&)>& enough) {
    for (int i = 0; i < 20000 && !enough(got); i++) {
        got += p.drain();
        usleep(1000);
    }
    EXPECT_TRUE(enough(got)) << "not come after 20 s; came:\n" << got;
}

// Line 1 has come whole: the writer had the answer of line 0's write before it took line 1.
bool has_line_1(const std::string& got) {
    return got.find(line(1)) != std::string::npos;
}

} // namespace

// Room again for a line: the count goes in, in the place of the lines it stands for, with the next
// line printed, and says what the stream did from the first of them on. A pipe nobody read took
// none (the next line is a short one, for which there was room all along); a pipe read before the
// next line took lines more slowly than they came.
TEST(StreamRelay, DroppedLinesAreCountedOnceThereIsRoomAgain) {
    struct Case {
        const char* what;
        bool read_first;
        Took took;
    } cases[] = {{"nobody read the pipe", false, Took::none}, {"the pipe was read", true, Took::slowly}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WaitGuard guard(120);
        SmallPipe p;
        ASSERT_GE(p.write_end, 0) << std::strerror(errno);
        const size_t filled = p.fill();
        ASSERT_GT(filled, 0u) << std::strerror(errno);
        LineRelay relay(p.write_end, "standard error", WAITING_WITH_SLACK);
        for (size_t k = 0; k < LINES; k++) relay.put(line(k).data(), LINE_BYTES);
        std::string got;
        if (c.read_first) read_until(p, got, has_line_1);
        relay.put("after\n", 6);
        read_until(p, got, [](const std::string& g) { return g.find("after\n") != std::string::npos; });
        relay.finish();
        got += p.drain();
        const size_t after_at = got.find("after\n");
        ASSERT_EQ(got.substr(0, filled), std::string(filled, 'f'));
        const Arrived a = arrived(got.substr(filled, after_at - filled));
        EXPECT_EQ(a.other, "");
        EXPECT_LT(a.lines.size(), LINES) << "nothing was dropped";
        expect_counted(a, 0, c.took);
        EXPECT_EQ(got.size(), after_at + 6) << "nothing comes after the last line";
    }
}

// Standard output and error into one pipe (2>&1) are one stream for the count: the pipe, full,
// with standard output's lines waiting, refuses every line of standard error (longer than what
// waits leaves room for); read, it takes standard output's lines. Standard error's count then says
// the stream took lines more slowly than they came, though none of its own came.
TEST(StreamRelay, TwoStreamsIntoOnePipeAreOneForTheCount) {
    const WaitGuard guard(120);
    SmallPipe p;
    ASSERT_GE(p.write_end, 0) << std::strerror(errno);
    const size_t filled = p.fill();
    ASSERT_GT(filled, 0u) << std::strerror(errno);
    const int same = dup(p.write_end);
    ASSERT_GE(same, 0) << std::strerror(errno);
    LineRelay relay({{p.write_end, "standard error"}, {same, "standard output"}}, WAITING_BYTES);
    std::string out;
    for (size_t k = 0; k < 6; k++) {
        std::string text = "out " + std::to_string(k) + " ";
        text.resize(LINE_BYTES - 1, '.');
        relay.put(1, (text + "\n").data(), LINE_BYTES);
        out += text + "\n";
    }
    const std::string long_line = std::string(3 * LINE_BYTES - 1, 'e') + "\n";
    for (size_t k = 0; k < LINES; k++) relay.put(0, long_line.data(), long_line.size());
    std::string got;
    read_until(p, got, [&](const std::string& g) { return g.size() == filled + out.size(); });
    relay.put(0, "after\n", 6);
    read_until(p, got, [](const std::string& g) { return g.find("after\n") != std::string::npos; });
    relay.finish();
    got += p.drain();
    close(same);
    ASSERT_EQ(got.substr(0, filled), std::string(filled, 'f'));
    EXPECT_EQ(got.substr(filled), out + count_of(LINES, Took::slowly) + "after\n");
}

// The stream takes lines again but nothing more is printed: the count is said at the end. A stream
// that takes nothing at the end does not hold the end: what waits is left.
TEST(StreamRelay, TheEndSaysTheCountAndNeverWaitsOnTheStream) {
    struct Case {
        const char* what;
        bool read_before_the_end; // the pipe read, which leaves room for all that waits
    } cases[] = {{"read before the end", true}, {"never read", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WaitGuard guard(120);
        SmallPipe p;
        ASSERT_GE(p.write_end, 0) << std::strerror(errno);
        const size_t filled = p.fill();
        ASSERT_GT(filled, 0u) << std::strerror(errno);
        LineRelay relay(p.write_end, "standard error", WAITING_BYTES);
        for (size_t k = 0; k < LINES; k++) relay.put(line(k).data(), LINE_BYTES);
        relay.put("cut short", 9); // a line whose end never comes
        std::string got;
        if (c.read_before_the_end) read_until(p, got, has_line_1);
        relay.finish();
        got += p.drain();
        ASSERT_EQ(got.substr(0, filled), std::string(filled, 'f'));
        const Arrived a = arrived(got.substr(filled));
        if (c.read_before_the_end) {
            EXPECT_GT(a.lines.size(), 0u);
            EXPECT_LT(a.lines.size(), LINES) << "nothing was dropped";
            EXPECT_EQ(a.other, "cut short\n");
            expect_counted(a, 0, Took::slowly);
        } else {
            EXPECT_EQ(got.size(), filled) << "the pipe was full";
        }
    }
}

// A reader slower than the lines come: a page read for every 300 lines printed, with room for 200
// to wait, so that the writer always has lines (it never waits for the next one printed). Lines
// are dropped in every burst, and every count says the stream took lines more slowly than they
// came, never that it took none; the counted and the lines that came make all that were printed.
TEST(StreamRelay, AReaderSlowerThanTheLinesIsSaidToTakeThemMoreSlowly) {
    const WaitGuard guard(120);
    constexpr size_t FIRST = 150, BURST = 300, BURSTS = 5, PRINTED = FIRST + BURST * BURSTS;
    SmallPipe p;
    ASSERT_GE(p.write_end, 0) << std::strerror(errno);
    const size_t filled = p.fill();
    ASSERT_GT(filled, 0u) << std::strerror(errno);
    LineRelay relay(p.write_end, "standard error", 200 * LINE_BYTES);
    size_t k = 0;
    for (; k < FIRST; k++) relay.put(line(k).data(), LINE_BYTES);
    std::string got;
    read_until(p, got, has_line_1); // the writer at work, more than a page still waiting
    for (size_t b = 0; b < BURSTS; b++) {
        for (size_t i = 0; i < BURST; i++, k++) relay.put(line(k).data(), LINE_BYTES);
        char page[4096];
        const ssize_t n = read(p.read_end, page, sizeof page);
        ASSERT_GT(n, 0) << std::strerror(errno);
        got.append(page, size_t(n));
    }
    // Read from here on, as fast as lines come. A line printed while too much still waits is
    // dropped too, so "after" is printed until it comes through; as long as the others, so that
    // it goes in only where they would (a short one might find room the writer has not made).
    const std::string after = "after " + std::string(LINE_BYTES - 7, '.') + "\n";
    size_t afters = 0;
    while (got.find(after) == std::string::npos) {
        relay.put(after.data(), after.size());
        afters++;
        for (int i = 0; i < 1000 && got.find(after) == std::string::npos; i++) {
            got += p.drain();
            usleep(1000);
        }
    }
    relay.finish();
    got += p.drain();
    const size_t after_at = got.find(after);
    ASSERT_EQ(got.substr(0, filled), std::string(filled, 'f'));
    const Arrived a = arrived(got.substr(filled, after_at - filled));
    EXPECT_EQ(a.other, "");
    EXPECT_LT(a.lines.size(), PRINTED) << "nothing was dropped";
    expect_counted(a, afters - 1, Took::slowly, Took::slowly, PRINTED);
    EXPECT_EQ(got.size(), after_at + after.size()) << "nothing comes after the last line";
}

namespace {

// A second request to end, sent as a signal from outside while the end waits on a pipe nobody
// reads: the end returns at once, long before its bound.
LineRelay* ending_relay = nullptr;
extern "C" void give_up_on_signal(int) {
    ending_relay->give_up();
}

} // namespace

TEST(StreamRelay, ASecondRequestToEndGivesUpAtOnce) {
    const WaitGuard guard(120);
    SmallPipe p;
    ASSERT_GE(p.write_end, 0) << std::strerror(errno);
    p.fill();
    LineRelay relay(p.write_end, "standard error", WAITING_BYTES);
    for (size_t k = 0; k < LINES; k++) relay.put(line(k).data(), LINE_BYTES);
    ending_relay = &relay;
    struct sigaction on {
    }, old{};
    on.sa_handler = give_up_on_signal;
    sigemptyset(&on.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR2, &on, &old), 0);
    const pid_t self = getpid();
    std::thread second([self] {
        usleep(100000);
        kill(self, SIGUSR2);
    });
    const auto start = std::chrono::steady_clock::now();
    relay.finish();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    second.join();
    sigaction(SIGUSR2, &old, nullptr);
    // The bound is a second; given up after a tenth of one, the end is over well before it.
    EXPECT_LT(took, 0.6) << "seconds the end waited";
}

// Lines given up at a second request to end are counted with their true number, a count's line
// that was waiting among them with the number it stood for. A pipe nobody reads: lines waiting,
// lines dropped past the bound, a count of those that went in where a short line had room, and more
// dropped after it; then the give-up, after which the pipe is read. The next line brings the count
// of every line given up or dropped; it and the lines after it come through, and the counted and
// the lines that came make all that were printed.
TEST(StreamRelay, LinesGivenUpAtASecondRequestAreCountedWithTheirTrueNumber) {
    const WaitGuard guard(120);
    constexpr size_t AFTER = 5; // lines printed once the pipe is read, which all fit in what may wait
    // Of two pages: once read empty, it says it takes a write (poll's POLLOUT: a page free) while
    // the lines after the give-up go into one.
    SmallPipe p(2);
    ASSERT_GE(p.write_end, 0) << std::strerror(errno);
    const size_t filled = p.fill();
    ASSERT_GT(filled, 0u) << std::strerror(errno);
    LineRelay relay(p.write_end, "standard error", WAITING_WITH_SLACK);
    size_t k = 0;
    for (; k < LINES; k++) relay.put(line(k).data(), LINE_BYTES);
    relay.put("short\n", 6); // the count of the lines dropped goes in before it
    for (; k < 2 * LINES; k++) relay.put(line(k).data(), LINE_BYTES);
    const size_t before = 2 * LINES + 1;
    // The writer gives up what waits while the pipe takes nothing: a wait, not a measure, of a
    // hundred times what that takes, asked again and again as an end that waits does (a wake that
    // came just before the writer's write() is missed). Were it not done by then, the lines would
    // be written and the count below would not be the only one.
    for (int i = 0; i < 20; i++) {
        relay.give_up();
        usleep(10000);
    }
    std::string got = p.drain();
    ASSERT_EQ(got, std::string(filled, 'f')) << "the pipe took a line";
    got.clear();
    for (size_t i = 0; i < AFTER; i++, k++) relay.put(line(k).data(), LINE_BYTES);
    // Not read until they are in, with the count before them (longer than 60 bytes): a reader in
    // the middle of a page would leave none free.
    int in = 0;
    for (int i = 0;
         i < 20000 && (ioctl(p.read_end, FIONREAD, &in) != 0 || size_t(in) < AFTER * LINE_BYTES + 60); i++)
        usleep(1000);
    relay.finish();
    got = p.drain();
    const Arrived a = arrived(got);
    EXPECT_EQ(a.other, "");
    ASSERT_EQ(a.lines.size(), AFTER);
    EXPECT_EQ(a.lines.front(), 2 * LINES);
    // Nothing was taken from the first line on: none. Counted in the count's place, before them.
    ASSERT_EQ(a.counts.size(), 1u);
    EXPECT_EQ(a.count_at[0], 0u);
    EXPECT_EQ(a.counts[0], count_of(before, Took::none));
}

// A reader that takes a page every 0.3 s, and far more waiting than it takes in the end's bound:
// the end is over within about the bound, and the lines that came are whole, in order, followed
// by one line counting every line that did not (the one the end cut short included).
TEST(StreamRelay, TheEndIsBoundedAndCountsWhatItGaveUp) {
    const WaitGuard guard(120);
    SmallPipe p;
    ASSERT_GE(p.write_end, 0) << std::strerror(errno);
    constexpr size_t MANY = 2000; // 200 KB: a minute at a page every 0.3 s
    LineRelay relay(p.write_end, "standard error", 1 << 20);
    for (size_t k = 0; k < MANY; k++) relay.put(line(k).data(), LINE_BYTES);
    std::atomic<bool> slow{true};
    std::string got;
    std::thread reader([&] {
        char buf[4096];
        for (ssize_t n; (n = read(p.read_end, buf, sizeof buf)) > 0;) {
            got.append(buf, size_t(n));
            for (int i = 0; i < 30 && slow.load(); i++) usleep(10000);
        }
    });
    const auto start = std::chrono::steady_clock::now();
    relay.finish();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    slow.store(false);
    close(p.write_end);
    p.write_end = -1;
    reader.join();
    EXPECT_LT(took, 3.0) << "seconds the end waited";
    // Whole lines in order, then perhaps the start of one cut short, then the count on a line of
    // its own.
    size_t whole = 0, at = 0;
    while (got.compare(at, LINE_BYTES, line(whole)) == 0) {
        at += LINE_BYTES;
        whole++;
    }
    ASSERT_LT(whole, MANY);
    const size_t nl = got.find('\n', at);
    const bool cut = nl != std::string::npos && got[at] != 'q';
    const std::string count = got.substr(cut ? nl + 1 : at);
    // The reader took pages since the first line given up was handed over.
    EXPECT_EQ(count, count_of(MANY - whole, Took::slowly));
}
