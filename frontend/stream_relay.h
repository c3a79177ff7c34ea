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

// One stream's lines on their way: the threads that print hand them over and go on at once; the
// relay's writer writes them whole, in order, with the stream's own descriptor, waiting as long as
// the stream makes it wait. The stream's open file description is left as the shell made it
// (O_NONBLOCK there would be the shell's and every other program's too). When more than
// `max_bytes` wait, a further line is dropped, and the count of lines dropped is said on the stream
// as one line of its own, in their place, once it takes lines again, or at the end.
class LineRelay {
  public:
    // `fd` is the stream's descriptor, `name` how the count's line names it ("standard error").
    LineRelay(int fd, const char* name, size_t max_bytes);
    ~LineRelay(); // calls finish()
    LineRelay(const LineRelay&) = delete;
    LineRelay& operator=(const LineRelay&) = delete;

    // Bytes printed on the stream: each whole line goes to the writer, or is dropped when too much
    // waits; a line's start is kept until its end comes.
    void put(const char* data, size_t size);
    // The end of the run: what waits is written as far as the stream goes on taking it, a line cut
    // short by the end included, then the count of the lines dropped; the rest is left. A write
    // still waiting after half a second on a stream that takes nothing is woken and given up on,
    // so the end never waits on the stream for longer. Returns once the writer has ended; later
    // lines are dropped without a word.
    void finish();

  private:
    struct Line {
        std::string text;   // with its line feed
        size_t dropped = 0; // not 0: the line that says so many lines were dropped
    };
    void queue(std::string text, bool past_bound = false); // caller locks
    void queue_count();                                    // caller locks
    void write_lines();                                    // the writer's body
    bool write_whole(const std::string& text);

    const int fd_;
    const std::string name_;
    const size_t max_bytes_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Line> lines_;  // under mutex_
    size_t queued_bytes_ = 0; // under mutex_
    size_t dropped_ = 0;      // under mutex_: lines dropped and not yet said
    std::string partial_;     // under mutex_: the start of a line whose end has not come
    bool done_ = false;       // under mutex_: the writer has ended
    std::atomic<bool> closing_{false};
    std::atomic<int64_t> waiting_since_{0}; // the writer waits on the stream since then (ns); 0: not
    std::thread writer_;
};

// From here on `stderr` and `stdout` are streams of the C library whose lines go through a relay
// each (what the program and its libraries print with them), while descriptors 1 and 2 stay the
// shell's. For the windowed run only: the headless run and the tool modes write what they print
// themselves, as they must write all of it.
void qv_relay_standard_streams();
// Puts `stderr` and `stdout` back and finishes both relays (LineRelay::finish). Nothing when they
// were not started.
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
