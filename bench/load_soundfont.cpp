// Loading a large SoundFont three ways in one process: through our store (acquireSoundfont: read
// the whole file, walk it, copy the chunks, expand one preset), through libfluidsynth
// (fluid_synth_sfload, the peer) and as a plain read of the file into memory (the floor).
// Prints one line:
//   load ours_s=X fluidsynth_s=Y read_s=Z peak_rss_over_file=W
// Times are the best of several runs, in seconds; W is the process's peak resident size after
// our loads (before the peer runs), divided by the file size.
//
// Usage: bench_load_soundfont [FILE]   (default: /usr/share/sounds/sf2/FluidR3_GM.sf2)
#include "sampler/soundfont/SoundfontStore.h"
#include "sdk3/HostFile.h"

#include <benchmark/benchmark.h>
#include <fluidsynth.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string gPath = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
double gPeakRssAfterOurs = 0; // bytes

double peakRssBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) * 1024.0; // kilobytes on Linux
}

int64_t fileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
}

// Reads all of fd into buffer; false on an error or early end.
bool readAll(int fd, uint8_t* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buffer + done, size - done);
        if (n <= 0) {
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// A file as the host hands it to the loader: size, then one read of the whole file.
class DiskFile final : public mp::HostFile {
public:
    explicit DiskFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY)) {}
    ~DiskFile() { close(); }
    int32_t MP_STDCALL close() override {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
        return 0;
    }
    int32_t MP_STDCALL getSize(int32_t* size) override {
        struct stat st {};
        *size = fd_ >= 0 && fstat(fd_, &st) == 0 ? int32_t(st.st_size) : 0;
        return 0;
    }
    int32_t MP_STDCALL read(void* buffer, int32_t byteCount) override {
        return fd_ >= 0 && readAll(fd_, static_cast<uint8_t*>(buffer), size_t(byteCount)) ? 0 : -1;
    }

private:
    int fd_;
};

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

void loadOurs(benchmark::State& state) {
    const std::u16string key(gPath.begin(), gPath.end());
    for (auto _ : state) {
        sampler::SoundfontStore store;
        DiskFile file(gPath);
        const auto start = Clock::now();
        const int32_t handle = store.acquire(file, key, 0, 0);
        const auto end = Clock::now();
        if (handle < 0 || store.lookup(handle)->selection->zones.empty()) {
            state.SkipWithError("our load failed");
            break;
        }
        gPeakRssAfterOurs = std::max(gPeakRssAfterOurs, peakRssBytes());
        state.SetIterationTime(seconds(start, end));
        store.release(handle);
    }
}

void loadFluidsynth(benchmark::State& state) {
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_settings_t* settings = new_fluid_settings();
    for (auto _ : state) {
        fluid_synth_t* synth = new_fluid_synth(settings);
        const auto start = Clock::now();
        const int id = fluid_synth_sfload(synth, gPath.c_str(), 0);
        const auto end = Clock::now();
        delete_fluid_synth(synth);
        if (id == FLUID_FAILED) {
            state.SkipWithError("fluid_synth_sfload failed");
            break;
        }
        state.SetIterationTime(seconds(start, end));
    }
    delete_fluid_settings(settings);
}

void plainRead(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = Clock::now();
        const int fd = ::open(gPath.c_str(), O_RDONLY);
        struct stat st {};
        fstat(fd, &st);
        auto buffer = std::make_unique_for_overwrite<uint8_t[]>(size_t(st.st_size));
        const bool ok = readAll(fd, buffer.get(), size_t(st.st_size));
        ::close(fd);
        const auto end = Clock::now();
        benchmark::DoNotOptimize(buffer.get());
        if (!ok) {
            state.SkipWithError("read failed");
            break;
        }
        state.SetIterationTime(seconds(start, end));
    }
}

// Keeps the best per-run time of each benchmark and prints nothing itself.
class BestTimes : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) {
                failed = failed || run.error_occurred;
                continue;
            }
            const double perIteration = run.real_accumulated_time / double(run.iterations);
            const std::string name = run.run_name.function_name;
            auto [it, inserted] = best_.emplace(name, perIteration);
            if (!inserted) {
                it->second = std::min(it->second, perIteration);
            }
        }
    }
    double of(const std::string& name) const {
        auto it = best_.find(name);
        return it == best_.end() ? std::numeric_limits<double>::quiet_NaN() : it->second;
    }
    bool failed = false;

private:
    std::map<std::string, double> best_;
};

// Brings the file into the page cache without growing the process (small reads), so the first
// contender does not pay for the disk alone.
void warmPageCache() {
    const int fd = ::open(gPath.c_str(), O_RDONLY);
    if (fd < 0) {
        return;
    }
    static uint8_t chunk[1 << 20];
    while (::read(fd, chunk, sizeof chunk) > 0) {
    }
    ::close(fd);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc > 1) {
        gPath = argv[1];
    }
    const int64_t size = fileSize(gPath);
    if (size <= 0) {
        std::fprintf(stderr, "bench_load_soundfont: cannot read %s\n", gPath.c_str());
        return 1;
    }
    warmPageCache();
    // Registered in this order and run in it: ours first, so the peak resident size measured
    // after it is ours alone.
    for (auto [name, function] :
         {std::pair{"ours", &loadOurs}, std::pair{"fluidsynth", &loadFluidsynth},
          std::pair{"read", &plainRead}}) {
        benchmark::RegisterBenchmark(name, function)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(5)
            ->Unit(benchmark::kSecond);
    }
    BestTimes times;
    benchmark::RunSpecifiedBenchmarks(&times);
    benchmark::Shutdown();
    if (times.failed) {
        std::fprintf(stderr, "bench_load_soundfont: a load failed\n");
        return 1;
    }
    std::printf("load ours_s=%.4f fluidsynth_s=%.4f read_s=%.4f peak_rss_over_file=%.3f\n",
                times.of("ours"), times.of("fluidsynth"), times.of("read"),
                gPeakRssAfterOurs / double(size));
    return 0;
}
