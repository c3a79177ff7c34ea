// The lines a windowed run prints on standard error and standard output, written by a thread of
// their own, so that a stream that takes nothing (a pipe nobody reads, a terminal stopped by
// Ctrl+S) never holds the main or the emulation thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>

// The lines of one or more streams on their way: the threads that print hand them over and go on
// at once; the relay's one writer writes them whole, in the order they were printed whatever their
// stream, with each stream's own descriptor, waiting as long as the stream makes it wait. A
// stream's open file description is left as the shell made it (O_NONBLOCK there would be the
// shell's and every other program's too). When more than `max_bytes` wait, all streams together, a
// further line is dropped, and the count of a stream's lines dropped is said on that stream as one
// line of its own, in their place, once there is room again, or at the end. The line says what the
// writes told: that the stream took none, where no write() to its file took a byte from the time
// the first of those lines was handed over or refused until the count was made; that it took lines
// more slowly than they came, where one did.
class LineRelay {
  public:
    struct Stream {
        int fd;           // the stream's descriptor
        const char* name; // how the count's line names it ("standard error")
    };
    LineRelay(int fd, const char* name, size_t max_bytes);
    LineRelay(const std::vector<Stream>& streams, size_t max_bytes);
    ~LineRelay(); // calls finish()
    LineRelay(const LineRelay&) = delete;
    LineRelay& operator=(const LineRelay&) = delete;

    // Bytes printed on stream number `stream` (its place in the list; the first for the
    // one-stream form): each whole line goes to the writer, or is dropped when too much waits; a
    // line's start is kept until its end comes.
    void put(const char* data, size_t size) { put(0, data, size); }
    void put(size_t stream, const char* data, size_t size);
    // The end of the run: a line cut short by the end is ended, then what waits is written as far
    // as the streams take it within the end's bound (END_BOUND_MS for all of it together, not per
    // line). Lines still waiting when the bound's share for lines is over are given up and counted
    // with the lines dropped before; the count's line then has the rest of the bound to go
    // through. Returns once the writer has ended (or, after give_up(), without waiting on a stream
    // that takes nothing); later lines are dropped without a word. Safe to call from several
    // threads: the first does the work, the others wait as long as it.
    void finish();
    // A second request to end: from now on the writer never waits on a stream. A line, the count's
    // too, is written where its stream takes it at once (a file, a terminal not stopped) and given
    // up and counted where it does not; the end waits only while the writer goes on writing.
    // Async-signal-safe.
    void give_up();
    // For an ending that will not call finish(): the end's bound starts now, lasting `bound_ms`
    // (the earlier end stands where one was asked before), and this waits until what was handed
    // over is written or given up and counted, or the bound is over. Only lines already handed
    // over are written: the starts of lines stay where they are. Later lines are dropped without a
    // word. Async-signal-safe.
    void drain_for_exit(int bound_ms);
    // Whether the calling thread is the writer (which must not wait on itself).
    bool on_writer() const;

    // What the end waits for the streams at most, all lines together: long enough for a terminal
    // or a reader that takes lines at all (a reader that reads a page every 0.3 s takes three or
    // more), short enough that a run whose files are saved is gone within a breath.
    static constexpr int END_BOUND_MS = 1000;

  private:
    struct Line {
        size_t stream = 0;
        std::string text;   // with its line feed
        size_t dropped = 0; // not 0: the line that says so many lines were dropped
        // The bytes its file had taken (sink_taken_) when it was handed over; for the count's line,
        // when the oldest of the lines it counts was handed over or refused.
        uint64_t since = 0;
    };
    struct StreamState {
        int fd = -1;
        std::string name;
        size_t sink = 0;            // streams that are one file (2>&1) share a number
        std::string partial;        // the start of a line whose end has not come
        size_t dropped = 0;         // lines dropped and not yet said
        uint64_t dropped_since = 0; // sink_taken_ when the oldest of those was handed over or refused
    };
    enum class Written { whole, cut, none };

    void add_stream(int fd, const char* name);
    void start(size_t max_bytes);
    void queue(size_t stream, std::string text, bool past_bound = false); // caller locks
    void queue_counts();                                                  // caller locks
    void write_lines();                                                   // the writer's body
    // `took`: the bytes the stream's write()s took, as they said.
    Written write_text(int fd, const std::string& text, bool count, size_t* took);
    bool lines_over() const; // the end's share for lines is over
    bool end_over() const;   // the end's bound is over
    void begin_end(int64_t bound_ns);
    void say_counts(std::unique_lock<std::mutex>& lock);
    void give_up_queued();                                     // caller locks
    void add_dropped(size_t stream, size_t n, uint64_t since); // caller locks
    std::string count_text(size_t stream) const;               // caller locks
    // Wakes a writer held in a write the end no longer waits for; returns whether it has ended.
    bool nudge_writer();
    bool drained() const;

    std::vector<StreamState> streams_; // fds and names fixed; the rest under mutex_
    size_t max_bytes_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Line> lines_;     // under mutex_
    size_t queued_bytes_ = 0;    // under mutex_
    std::vector<bool> sink_cut_; // under mutex_: the sink's last write left a line cut short
    // Under mutex_: the bytes each sink's write()s took so far, added once the writer has the answer
    // (a write that went through before a line was refused, but whose answer came after, counts as
    // after: the writer was still on it).
    std::vector<uint64_t> sink_taken_;
    bool done_ = false; // under mutex_: the writer has ended
    std::atomic<bool> closing_{false};
    std::atomic<bool> finishing_{false};
    std::atomic<bool> giving_up_{false};
    std::atomic<bool> ended_{false};        // the end's lines and counts are written or given up
    std::atomic<bool> in_count_{false};     // the writer writes a count's line of the end
    std::atomic<int64_t> lines_until_{0};   // the end's share for lines is over then (ns); 0: no end
    std::atomic<int64_t> end_at_{0};        // the end's bound is over then (ns)
    std::atomic<int64_t> waiting_since_{0}; // the writer waits on a stream since then (ns); 0: not
    std::atomic<uint64_t> handed_{0};       // lines queued so far
    std::atomic<uint64_t> settled_{0};      // lines written, failed or given up so far
    std::atomic<size_t> unsaid_{0};         // lines dropped and not yet said, all streams
    pthread_t writer_handle_{};
    std::thread writer_;
};

// From here on `stderr` and `stdout` are streams of the C library whose lines go through one relay
// (what the program and its libraries print with them), in the order printed, while descriptors 1
// and 2 stay the shell's. Lines still waiting when the process ends are written within the end's
// bound, however it ends: a return from main or an exit() from any thread (atexit, at_quick_exit),
// abort() and the C++ runtime's std::terminate (SIGABRT, whose default action then follows, core
// included), a stopping signal's end (qv_relay_drain_for_exit). For the windowed run only: the
// headless run and the tool modes write what they print themselves, as they must write all of it.
void qv_relay_standard_streams();
// Puts `stderr` and `stdout` back and finishes the relay (LineRelay::finish). Nothing when it was
// not started, or is finished already.
void qv_relay_end();
// A second stopping signal: what still waits for the streams is given up at once (counted in the
// line that says lines were dropped, where the stream takes that line now) and qv_relay_end()
// returns without waiting on them. Async-signal-safe; callable from any thread and from a signal
// handler. Nothing when the relays were not started.
void qv_relay_give_up();
// For an ending that cannot return to the code that would call qv_relay_end() (a signal's handler
// that ends the process, an exit from another thread): waits at most `bound_ms` milliseconds for the
// lines already handed over to be written. Async-signal-safe. Nothing when the relays were not
// started.
void qv_relay_drain_for_exit(int bound_ms);
