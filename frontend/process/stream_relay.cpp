// The relay of a windowed run's standard streams.
#include "frontend/process/stream_relay.h"

#include <cassert>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What may wait for the streams that take nothing before lines are dropped: the statistics line
// of ten seconds is about 250 bytes, so hours of it, and a burst (verify mode's mismatches) into a
// terminal that is only slow is not cut.
constexpr size_t RELAY_MAX_BYTES = 1 << 20;
// A writer held in a write the end no longer waits for is woken with this signal, whose handler
// does nothing and lets the write fail; ignored by default, and the play loop's waker uses it the
// same way.
constexpr int WAKE_SIGNAL = SIGURG;
// How often a waiting end looks at the writer; and how often an idle writer looks for an end
// asked from a signal handler, which cannot notify it.
constexpr int64_t LOOK_EVERY_NS = 5'000'000;
constexpr auto IDLE_LOOK = std::chrono::milliseconds(50);
// Of the end's bound, this share (in fifths) is for the lines; the rest is kept for the line
// that counts those given up, which a reader between two reads takes at its next read.
constexpr int64_t LINE_FIFTHS = 3;
// After a give-up, what the end still waits for the writer to leave a write its stream did not
// take; and, after the bound, for a writer that a wake did not reach yet.
constexpr int64_t GIVE_UP_WAIT_NS = 50'000'000;
constexpr int64_t PAST_BOUND_WAIT_NS = 100'000'000;

int64_t now_ns() {
    // clock_gettime is async-signal-safe, as the drain at a signal's end needs.
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void sleep_ns(int64_t ns) {
    const timespec t{time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
    nanosleep(&t, nullptr);
}

// Whether the stream says a write would go through now (a pipe with a free page, a terminal not
// stopped, a file; one that fails at once, as a pipe whose reader has gone, too).
bool takes_now(int fd) {
    pollfd p{fd, POLLOUT, 0};
    return poll(&p, 1, 0) > 0;
}

// `took_none`: no write() to the stream's file took a byte since the first of the lines was handed
// over or refused; else it took some, and fewer than came, as lines were dropped.
std::string count_line(size_t dropped, const std::string& name, bool took_none) {
    return "quillorvane: " + std::to_string(dropped) + (dropped == 1 ? " line" : " lines") + " for " + name +
           (dropped == 1 ? " was" : " were") + " dropped while it took " +
           (took_none ? "none\n" : "lines more slowly than they came\n");
}

// Lowers `a` to `v` (0 in `a`: nothing set yet).
void store_earlier(std::atomic<int64_t>& a, int64_t v) {
    int64_t old = a.load();
    while ((old == 0 || v < old) && !a.compare_exchange_weak(old, v)) {
    }
}

} // namespace

LineRelay::LineRelay(int fd, const char* name, size_t max_bytes) {
    add_stream(fd, name);
    start(max_bytes);
}

LineRelay::LineRelay(const std::vector<Stream>& streams, size_t max_bytes) {
    for (const Stream& s : streams) add_stream(s.fd, s.name);
    start(max_bytes);
}

void LineRelay::add_stream(int fd, const char* name) {
    StreamState st;
    st.fd = fd;
    st.name = name;
    streams_.push_back(std::move(st));
}

void LineRelay::start(size_t max_bytes) {
    max_bytes_ = max_bytes;
    // Streams that are one file (standard output and error into one pipe) are one sink: a line cut
    // short on one is ended before the other's next line.
    std::vector<struct stat> seen(streams_.size());
    std::vector<bool> known(streams_.size());
    for (size_t i = 0; i < streams_.size(); i++) {
        known[i] = fstat(streams_[i].fd, &seen[i]) == 0;
        streams_[i].sink = i;
        for (size_t j = 0; known[i] && j < i; j++)
            if (known[j] && seen[j].st_dev == seen[i].st_dev && seen[j].st_ino == seen[i].st_ino) {
                streams_[i].sink = streams_[j].sink;
                break;
            }
    }
    sink_cut_.assign(streams_.size(), false);
    sink_taken_.assign(streams_.size(), 0);
    // The wake's handler stays: it does nothing, and the signal is ignored by default.
    struct sigaction old {};
    if (sigaction(WAKE_SIGNAL, nullptr, &old) == 0 &&
        (old.sa_handler == SIG_DFL || old.sa_handler == SIG_IGN)) {
        struct sigaction wake {};
        wake.sa_handler = [](int) {};
        sigemptyset(&wake.sa_mask);
        wake.sa_flags = 0; // not restarted: the write fails with EINTR
        sigaction(WAKE_SIGNAL, &wake, nullptr);
    }
    // The writer takes no signal but its wake (and a fault of its own): a signal sent to the
    // process lands on a thread whose handler may wait for the writer.
    sigset_t all, before;
    sigfillset(&all);
    for (int sig : {WAKE_SIGNAL, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT})
        sigdelset(&all, sig);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    writer_ = std::thread([this] { write_lines(); });
    writer_handle_ = writer_.native_handle();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

LineRelay::~LineRelay() {
    finish();
    // A writer left behind at the bound would outlive the relay: woken until it ends.
    while (!ended_.load()) {
        nudge_writer();
        sleep_ns(LOOK_EVERY_NS);
    }
    if (writer_.joinable()) writer_.join();
}

bool LineRelay::on_writer() const {
    return pthread_self() == writer_handle_;
}

bool LineRelay::lines_over() const {
    const int64_t until = lines_until_.load();
    return until != 0 && now_ns() >= until;
}

bool LineRelay::end_over() const {
    const int64_t at = end_at_.load();
    return at != 0 && now_ns() >= at;
}

void LineRelay::begin_end(int64_t bound_ns) {
    const int64_t now = now_ns();
    store_earlier(lines_until_, now + bound_ns * LINE_FIFTHS / 5);
    store_earlier(end_at_, now + bound_ns);
}

void LineRelay::add_dropped(size_t stream, size_t n, uint64_t since) {
    StreamState& st = streams_[stream];
    // The sink's count only grows: the oldest line has the smallest.
    if (st.dropped == 0 || since < st.dropped_since) st.dropped_since = since;
    st.dropped += n;
    unsaid_ += n;
}

std::string LineRelay::count_text(size_t stream) const {
    const StreamState& st = streams_[stream];
    assert(st.dropped > 0 && st.dropped_since <= sink_taken_[st.sink]);
    return count_line(st.dropped, st.name, sink_taken_[st.sink] == st.dropped_since);
}

void LineRelay::queue(size_t stream, std::string text, bool past_bound) {
    // Past the end's share for lines, a line could only wait to be given up.
    if (closing_.load() || ended_.load() || lines_over()) return;
    const uint64_t taken = sink_taken_[streams_[stream].sink];
    if (!past_bound && queued_bytes_ + text.size() > max_bytes_) {
        add_dropped(stream, 1, taken);
        return;
    }
    // Room again: the writer has taken lines off the queue since the last was dropped.
    if (unsaid_.load()) queue_counts();
    queued_bytes_ += text.size();
    lines_.push_back({stream, std::move(text), 0, taken});
    handed_++;
    changed_.notify_all();
}

// The count's line is short and goes in past the bound too.
void LineRelay::queue_counts() {
    for (size_t s = 0; s < streams_.size(); s++) {
        StreamState& st = streams_[s];
        if (!st.dropped) continue;
        Line count{s, count_text(s), st.dropped, st.dropped_since};
        queued_bytes_ += count.text.size();
        unsaid_ -= st.dropped;
        st.dropped = 0;
        lines_.push_back(std::move(count));
        handed_++;
    }
    changed_.notify_all();
}

void LineRelay::put(size_t stream, const char* data, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string& partial = streams_[stream].partial;
    while (size > 0) {
        const char* end = static_cast<const char*>(std::memchr(data, '\n', size));
        const size_t take = end ? size_t(end - data) + 1 : size;
        partial.append(data, take);
        data += take;
        size -= take;
        if (end) {
            queue(stream, std::move(partial));
            partial.clear();
        }
    }
}

LineRelay::Written LineRelay::write_text(int fd, const std::string& text, bool count, size_t* took) {
    size_t at = 0;
    *took = 0;
    while (at < text.size()) {
        // The end decides before each try: a line is given up once the share for lines is over; a
        // count's line has the whole bound, or after a give-up only a stream that takes it now.
        // After a give-up, a stream that takes a write now still gets it (the line that says why the
        // run ends, a save's failure): only the wait is given up, not the lines.
        const bool over = (count ? end_over() : lines_over()) || (giving_up_.load() && !takes_now(fd));
        if (over) return at ? Written::cut : Written::none;
        waiting_since_.store(now_ns());
        const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        const int why = errno;
        waiting_since_.store(0);
        if (n > 0) {
            at += size_t(n);
            *took = at;
            continue;
        }
        if (n < 0 && why == EINTR) continue; // woken: the end decides above
        if (n < 0 && (why == EAGAIN || why == EWOULDBLOCK)) {
            // Someone else made the stream's description non-blocking: this thread waits for room
            // instead, as nothing waits on it; the wake ends the wait at the end.
            pollfd p{fd, POLLOUT, 0};
            waiting_since_.store(now_ns());
            poll(&p, 1, -1);
            waiting_since_.store(0);
            continue;
        }
        return at ? Written::cut : Written::none; // the stream takes no more (EPIPE, EIO, a full disk)
    }
    return Written::whole;
}

void LineRelay::give_up_queued() {
    for (const Line& line : lines_) add_dropped(line.stream, line.dropped ? line.dropped : 1, line.since);
    settled_ += lines_.size();
    lines_.clear();
    queued_bytes_ = 0;
}

void LineRelay::say_counts(std::unique_lock<std::mutex>& lock) {
    in_count_.store(true);
    for (size_t s = 0; s < streams_.size(); s++) {
        const size_t n = streams_[s].dropped;
        if (!n) continue;
        const size_t sink = streams_[s].sink;
        const std::string text = (sink_cut_[sink] ? "\n" : "") + count_text(s);
        size_t took = 0;
        lock.unlock();
        const Written w = write_text(streams_[s].fd, text, true, &took);
        lock.lock();
        sink_taken_[sink] += took;
        sink_cut_[sink] = w == Written::cut;
        if (w != Written::whole) continue;
        streams_[s].dropped -= n;
        unsaid_ -= n;
    }
    in_count_.store(false);
}

void LineRelay::write_lines() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (ended_.load()) {
            if (closing_.load()) break;
            changed_.wait_for(lock, IDLE_LOOK); // later lines are dropped; finish() ends this
            continue;
        }
        const bool ending = lines_until_.load() != 0;
        if (lines_.empty() && !ending) {
            // An end asked from a signal handler cannot notify: it is looked for now and then.
            changed_.wait_for(lock, IDLE_LOOK);
            continue;
        }
        if (ending && lines_over()) give_up_queued();
        if (lines_.empty()) {
            say_counts(lock);
            ended_.store(true);
            changed_.notify_all();
            continue;
        }
        Line line = std::move(lines_.front());
        lines_.pop_front();
        queued_bytes_ -= line.text.size();
        const StreamState& st = streams_[line.stream];
        // A line cut short on this file before: this one starts on a line of its own.
        if (sink_cut_[st.sink]) line.text.insert(0, "\n");
        size_t took = 0;
        lock.unlock();
        const Written w = write_text(st.fd, line.text, false, &took);
        lock.lock();
        sink_taken_[st.sink] += took;
        sink_cut_[st.sink] = w == Written::cut;
        if (w != Written::whole) add_dropped(line.stream, line.dropped ? line.dropped : 1, line.since);
        settled_++;
    }
    done_ = true;
    changed_.notify_all();
}

bool LineRelay::nudge_writer() {
    if (ended_.load()) return true;
    const bool cut_short = giving_up_.load() || (in_count_.load() ? end_over() : lines_over());
    if (waiting_since_.load() != 0 && cut_short) pthread_kill(writer_handle_, WAKE_SIGNAL);
    return false;
}

bool LineRelay::drained() const {
    const uint64_t settled = settled_.load();
    return settled == handed_.load() && unsaid_.load() == 0;
}

void LineRelay::finish() {
    if (finishing_.exchange(true)) {
        // Another thread ends the relay: this one waits as long as that one does.
        while (!ended_.load() && !(end_over() && now_ns() - end_at_.load() > PAST_BOUND_WAIT_NS))
            sleep_ns(LOOK_EVERY_NS);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The line the end cuts short is the end's own: it goes in past the bound, as the count.
        for (size_t s = 0; s < streams_.size(); s++) {
            if (streams_[s].partial.empty()) continue;
            queue(s, streams_[s].partial + "\n", true);
            streams_[s].partial.clear();
        }
        if (unsaid_.load() && !lines_over()) queue_counts();
        begin_end(int64_t(END_BOUND_MS) * 1'000'000);
        closing_.store(true);
        changed_.notify_all();
    }
    int64_t given_up_at = 0;
    uint64_t settled_then = settled_.load();
    while (!nudge_writer()) {
        const int64_t now = now_ns();
        // Given up: waited for only while the writer goes on writing what the streams take now.
        if (settled_.load() != settled_then) {
            settled_then = settled_.load();
            given_up_at = 0;
        }
        if (giving_up_.load() && !given_up_at) given_up_at = now;
        if (given_up_at && now - given_up_at > GIVE_UP_WAIT_NS) break;
        if (end_over() && now - end_at_.load() > PAST_BOUND_WAIT_NS) break;
        sleep_ns(LOOK_EVERY_NS);
    }
    // Ended: joined. Held in a write no wake reaches: left to the process's end.
    if (ended_.load()) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return done_; });
        lock.unlock();
        writer_.join();
    }
}

void LineRelay::give_up() {
    giving_up_.store(true);
    nudge_writer();
}

void LineRelay::drain_for_exit(int bound_ms) {
    if (on_writer()) return;
    begin_end(int64_t(bound_ms) * 1'000'000);
    int64_t given_up_at = 0;
    uint64_t settled_then = settled_.load();
    while (!drained() && !nudge_writer()) {
        const int64_t now = now_ns();
        if (settled_.load() != settled_then) {
            settled_then = settled_.load();
            given_up_at = 0;
        }
        if (giving_up_.load() && !given_up_at) given_up_at = now;
        if (given_up_at && now - given_up_at > GIVE_UP_WAIT_NS) break;
        if (end_over()) break;
        sleep_ns(LOOK_EVERY_NS);
    }
}

namespace {

struct Relayed {
    FILE* original = nullptr;
    FILE* relayed = nullptr;
};
Relayed relayed_error, relayed_output;
// Read by signal handlers: set once, before any of them is installed.
std::atomic<LineRelay*> the_relay{nullptr};
static_assert(std::atomic<LineRelay*>::is_always_lock_free,
              "a signal handler may only touch a lock-free atomic");

struct Cookie {
    LineRelay* relay;
    size_t stream;
};

ssize_t relay_write(void* cookie, const char* data, size_t size) {
    const Cookie* c = static_cast<const Cookie*>(cookie);
    c->relay->put(c->stream, data, size);
    return ssize_t(size);
}

// The two streams' cookies: the streams live as long as the process.
Cookie error_cookie, output_cookie;

FILE* relayed_stream(Cookie& cookie, LineRelay* relay, size_t stream) {
    cookie = {relay, stream};
    cookie_io_functions_t io{};
    io.write = relay_write;
    FILE* f = fopencookie(&cookie, "w", io);
    // A line printed in pieces (the statistics line) reaches the relay whole.
    if (f) setvbuf(f, nullptr, _IOLBF, BUFSIZ);
    return f;
}

// An exit() from any thread (fatalerror on the emulation thread, the native journal's end) and a
// return from main: what the C library still holds for the relay goes in, and what waits is
// written within the end's bound, as at a normal end.
void end_at_exit() {
    LineRelay* relay = the_relay.load();
    if (!relay || relay->on_writer()) return;
    if (relayed_error.relayed) std::fflush(relayed_error.relayed);
    if (relayed_output.relayed) std::fflush(relayed_output.relayed);
    relay->finish();
}

// abort(), and std::terminate's end after its "terminate called ..." lines: the lines handed over
// are written within the bound, then the default action ends the process, with its core; raised
// while blocked in here, the signal is taken as soon as the handler returns, where abort() was.
extern "C" void drain_at_abort(int sig) {
    qv_relay_drain_for_exit(LineRelay::END_BOUND_MS);
    struct sigaction by_default = {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    sigaction(sig, &by_default, nullptr);
    raise(sig);
}

} // namespace

void qv_relay_standard_streams() {
    if (the_relay.load()) return;
    // What the C library holds for the descriptors goes first.
    std::fflush(stdout);
    std::fflush(stderr);
    LineRelay* relay = new LineRelay({{STDERR_FILENO, "standard error"}, {STDOUT_FILENO, "standard output"}},
                                     RELAY_MAX_BYTES);
    FILE* error = relayed_stream(error_cookie, relay, 0);
    FILE* output = relayed_stream(output_cookie, relay, 1);
    if (!error || !output) { // the streams stay as they are
        if (error) std::fclose(error);
        if (output) std::fclose(output);
        delete relay;
        return;
    }
    relayed_error = {stderr, error};
    relayed_output = {stdout, output};
    stderr = error;
    stdout = output;
    the_relay.store(relay);
    std::atexit(end_at_exit);
    std::at_quick_exit(end_at_exit);
    // Only over the default action: a sanitizer or debugger that takes SIGABRT keeps it.
    struct sigaction old {};
    if (sigaction(SIGABRT, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) {
        struct sigaction at_abort {};
        at_abort.sa_handler = drain_at_abort;
        sigemptyset(&at_abort.sa_mask);
        sigaction(SIGABRT, &at_abort, nullptr);
    }
}

void qv_relay_end() {
    LineRelay* relay = the_relay.load();
    if (!relay) return;
    if (relayed_output.original) {
        std::fflush(relayed_output.relayed);
        std::fflush(relayed_error.relayed);
        stdout = relayed_output.original;
        stderr = relayed_error.original;
    }
    relay->finish();
    // The relay and its streams are kept: a thread that took a stream before it was put back may
    // still print into it, and its lines are then dropped.
}

void qv_relay_give_up() {
    if (LineRelay* relay = the_relay.load()) relay->give_up();
}

void qv_relay_drain_for_exit(int bound_ms) {
    if (LineRelay* relay = the_relay.load()) relay->drain_for_exit(bound_ms);
}
