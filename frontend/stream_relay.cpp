// The relay of a windowed run's standard streams.
#include "frontend/stream_relay.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// What may wait for a stream that takes nothing before lines are dropped: the statistics line of
// ten seconds is about 250 bytes, so hours of it, and a burst (verify mode's mismatches) into a
// terminal that is only slow is not cut.
constexpr size_t RELAY_MAX_BYTES = 1 << 20;
// At the end, a writer held in a write the stream does not take is woken with this signal, whose
// handler does nothing and lets the write fail; ignored by default, and the play loop's waker uses
// it the same way.
constexpr int WAKE_SIGNAL = SIGURG;
constexpr auto WAKE_EVERY = std::chrono::milliseconds(20);
// At the end a write is given this long to go through (a terminal draining a burst, a reader
// between two reads); one still waiting then on a stream that takes nothing is given up on.
constexpr auto END_GRACE = std::chrono::milliseconds(500);

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Whether the stream says a write would go through now (a pipe with room, a terminal not stopped, a
// file; one that fails at once, as a pipe whose reader has gone, too). A pipe of one page says no
// while its page still has room, so this only confirms that a write which has waited long waits
// on the stream.
bool takes_now(int fd) {
    pollfd p{fd, POLLOUT, 0};
    return poll(&p, 1, 0) > 0;
}

std::string count_line(size_t dropped, const std::string& name) {
    return "quillorvane: " + std::to_string(dropped) + (dropped == 1 ? " line" : " lines") + " for " + name +
           (dropped == 1 ? " was" : " were") + " dropped while it took none\n";
}

} // namespace

LineRelay::LineRelay(int fd, const char* name, size_t max_bytes)
    : fd_(fd), name_(name), max_bytes_(max_bytes) {
    writer_ = std::thread([this] { write_lines(); });
}

LineRelay::~LineRelay() {
    finish();
}

void LineRelay::queue(std::string text, bool past_bound) {
    if (closing_.load()) return;
    if (!past_bound && queued_bytes_ + text.size() > max_bytes_) {
        dropped_++;
        return;
    }
    // Room again: the stream has taken lines since the last was dropped.
    if (dropped_) queue_count();
    queued_bytes_ += text.size();
    lines_.push_back({std::move(text), 0});
    changed_.notify_all();
}

// The count's line is short and goes in past the bound too.
void LineRelay::queue_count() {
    Line count{count_line(dropped_, name_), dropped_};
    queued_bytes_ += count.text.size();
    lines_.push_back(std::move(count));
    dropped_ = 0;
    changed_.notify_all();
}

void LineRelay::put(const char* data, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    while (size > 0) {
        const char* end = static_cast<const char*>(std::memchr(data, '\n', size));
        const size_t take = end ? size_t(end - data) + 1 : size;
        partial_.append(data, take);
        data += take;
        size -= take;
        if (end) {
            queue(std::move(partial_));
            partial_.clear();
        }
    }
}

bool LineRelay::write_whole(const std::string& text) {
    size_t at = 0;
    while (at < text.size()) {
        waiting_since_.store(now_ns());
        const ssize_t n = ::write(fd_, text.data() + at, text.size() - at);
        const int why = errno;
        waiting_since_.store(0);
        if (n > 0) {
            at += size_t(n);
            continue;
        }
        // Woken at the end from a write the stream did not take: the line is left.
        if (n < 0 && why == EINTR) {
            if (closing_.load()) return false;
            continue;
        }
        if (n < 0 && (why == EAGAIN || why == EWOULDBLOCK)) {
            // Someone else made the stream's description non-blocking: this thread waits for room
            // instead, as nothing waits on it; at the end the line is left.
            if (closing_.load()) return false;
            pollfd p{fd_, POLLOUT, 0};
            waiting_since_.store(now_ns());
            poll(&p, 1, -1);
            waiting_since_.store(0);
            continue;
        }
        return false; // the stream takes no more (EPIPE, EIO, EBADF, a full disk)
    }
    return true;
}

void LineRelay::write_lines() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !lines_.empty() || closing_.load(); });
        if (lines_.empty()) break;
        Line line = std::move(lines_.front());
        lines_.pop_front();
        queued_bytes_ -= line.text.size();
        lock.unlock();
        const bool written = write_whole(line.text);
        lock.lock();
        if (written) continue;
        // At the end the stream takes nothing now: what waits stays unwritten.
        if (closing_.load()) break;
        dropped_ += line.dropped ? line.dropped : 1;
    }
    done_ = true;
    changed_.notify_all();
}

void LineRelay::finish() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!writer_.joinable()) return;
        // The line the end cuts short is the end's own: it goes in past the bound, as the count.
        if (!partial_.empty()) {
            queue(partial_ + "\n", true);
            partial_.clear();
        }
        if (dropped_) queue_count();
        closing_.store(true);
        changed_.notify_all();
    }
    struct sigaction wake {
    }, old{};
    wake.sa_handler = [](int) {};
    sigemptyset(&wake.sa_mask);
    wake.sa_flags = 0; // not restarted: the write fails with EINTR
    const bool installed = sigaction(WAKE_SIGNAL, &wake, &old) == 0;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!done_) {
            changed_.wait_for(lock, WAKE_EVERY);
            // A write the stream takes is let finish; one it does not take would wait for ever.
            const int64_t since = waiting_since_.load();
            const bool long_wait =
                since != 0 && now_ns() - since > int64_t(std::chrono::nanoseconds(END_GRACE).count());
            if (!done_ && installed && long_wait && !takes_now(fd_))
                pthread_kill(writer_.native_handle(), WAKE_SIGNAL);
        }
    }
    writer_.join();
    if (installed) sigaction(WAKE_SIGNAL, &old, nullptr);
}

namespace {

struct Relayed {
    FILE* original = nullptr;
    FILE* relayed = nullptr;
    LineRelay* relay = nullptr;
};
Relayed relayed_error, relayed_output;

ssize_t relay_write(void* cookie, const char* data, size_t size) {
    static_cast<LineRelay*>(cookie)->put(data, size);
    return ssize_t(size);
}

void relay(FILE*& stream, int fd, const char* name, Relayed& r) {
    if (r.relay) return;
    std::fflush(stream); // what the C library holds for the descriptor goes first
    r.relay = new LineRelay(fd, name, RELAY_MAX_BYTES);
    cookie_io_functions_t io{};
    io.write = relay_write;
    r.relayed = fopencookie(r.relay, "w", io);
    if (!r.relayed) { // the stream stays as it is
        delete r.relay;
        r.relay = nullptr;
        return;
    }
    // A line printed in pieces (the statistics line) reaches the relay whole.
    setvbuf(r.relayed, nullptr, _IOLBF, BUFSIZ);
    r.original = stream;
    stream = r.relayed;
}

void unrelay(FILE*& stream, Relayed& r) {
    if (!r.relay) return;
    std::fflush(r.relayed);
    stream = r.original;
    r.relay->finish();
    // The relay and its stream are kept: a thread that took the stream before it was put back may
    // still print into it, and its lines are then dropped.
}

} // namespace

void qv_relay_standard_streams() {
    relay(stderr, STDERR_FILENO, "standard error", relayed_error);
    relay(stdout, STDOUT_FILENO, "standard output", relayed_output);
}

void qv_relay_end() {
    unrelay(stdout, relayed_output);
    unrelay(stderr, relayed_error);
}

void qv_relay_give_up() {}

void qv_relay_drain_for_exit(int) {}
