// What a frame capture costs in a folder that holds many other files: the comparison of its name
// with the files of the run (the ROM set, settings.ini and eeprom.nv beside it, as with
// KZ_CAPTURE_DIR=.) that runs on the main thread before each capture, and that comparison with the
// save of a picture of the window's size. The captures are there already from an earlier run, as
// when a capture folder is used again, so each name is one that exists beside the run's files.
#include "files/file_save.h"
#include "files/same_file.h"
#include "frontend/run_outputs.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Captures of the earlier run, taken in turn.
constexpr int CAPTURES = 64;
// A capture of the default window (1194 x 672, 32 bits a pixel) with its headers.
constexpr size_t CAPTURE_BYTES = 1194 * 672 * 4 + 138;
// What the run's own files hold: their sizes differ, as the real ones do.
constexpr size_t EEPROM_BYTES = 128;

bool put(const fs::path& p, const std::string& text) {
    const int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
    return close(fd) == 0 && ok;
}

// A capture folder with `others` unrelated files in it besides the run's files and the captures
// of an earlier run; removed at the end of the program.
class CaptureFolder {
  public:
    explicit CaptureFolder(long others) {
        const char* tmp = std::getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv_captures_XXXXXX";
        if (!mkdtemp(tmpl.data())) return;
        dir_ = tmpl;
        bool ok = put(dir_ / "vindaroq.zip", std::string(4096, 'z')) &&
                  put(dir_ / "settings.ini", "volume=7\n") &&
                  put(dir_ / "eeprom.nv", std::string(EEPROM_BYTES, 0));
        for (int i = 0; ok && i < CAPTURES; i++) {
            char name[32];
            std::snprintf(name, sizeof name, "f%05d.bmp", i);
            captures_.push_back((dir_ / name).string());
            ok = put(captures_.back(), "an earlier capture " + std::to_string(i));
        }
        for (long i = 0; ok && i < others; i++) ok = put(dir_ / ("other-" + std::to_string(i) + ".dat"), "");
        if (!ok) return;
        run_files_ = {qv_read_file("the ROM set", (dir_ / "vindaroq.zip").string()),
                      {"settings.ini", (dir_ / "settings.ini").string()},
                      {"eeprom.nv", (dir_ / "eeprom.nv").string()}};
        ready_ = true;
    }
    ~CaptureFolder() {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    CaptureFolder(const CaptureFolder&) = delete;
    CaptureFolder& operator=(const CaptureFolder&) = delete;

    bool ready() const { return ready_; }
    const std::string& capture(long n) const { return captures_[size_t(n % CAPTURES)]; }
    const std::vector<RunFile>& run_files() const { return run_files_; }

  private:
    fs::path dir_;
    std::vector<std::string> captures_;
    std::vector<RunFile> run_files_;
    bool ready_ = false;
};

// Made once for each size, as the benchmark library calls a benchmark more than once.
CaptureFolder* folder_of(long others) {
    static std::map<long, std::unique_ptr<CaptureFolder>> folders;
    auto& f = folders[others];
    if (!f) f = std::make_unique<CaptureFolder>(others);
    return f->ready() ? f.get() : nullptr;
}

// The check a capture's name goes through before it is written: its comparison with the run's
// files, and the key it is claimed by against the captures written before it.
bool checked(const CaptureFolder& folder, long n) {
    const std::string& name = folder.capture(n);
    const std::string clash = qv_file_clash_with({"KZ_CAPTURE_DIR", name}, folder.run_files());
    benchmark::DoNotOptimize(qv_written_name_key(name));
    return clash.empty();
}

void BM_CaptureCheck(benchmark::State& state) {
    CaptureFolder* folder = folder_of(long(state.range(0)));
    if (!folder) {
        state.SkipWithError("the capture folder could not be made");
        return;
    }
    long n = 0;
    for (auto _ : state) {
        if (!checked(*folder, n++)) {
            state.SkipWithError("a capture was taken for a file of the run");
            return;
        }
    }
    state.counters["checks/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CaptureCheck)->Arg(0)->Arg(100000)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_CaptureSaved(benchmark::State& state) {
    CaptureFolder* folder = folder_of(long(state.range(0)));
    if (!folder) {
        state.SkipWithError("the capture folder could not be made");
        return;
    }
    const std::vector<char> picture(CAPTURE_BYTES, 'p');
    long n = 0;
    for (auto _ : state) {
        char err[256];
        if (!checked(*folder, n) ||
            qv_save_file(folder->capture(n).c_str(), picture.data(), picture.size(), err, sizeof err) != 0) {
            state.SkipWithError("a capture was not saved");
            return;
        }
        n++;
    }
    state.counters["captures/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CaptureSaved)->Arg(0)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
