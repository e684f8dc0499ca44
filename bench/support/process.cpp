/*
 * Runs a child program to its end and takes its times from outside, while the child measures its
 * own peak memory. runProcess makes an empty temporary file and passes its name in an environment
 * variable; notePeakMemoryAtExit, called in the child, has the peak written there at exit, and the
 * parent reads it after the wait. timeEachRun repeats this for a benchmark and keeps the best
 * figures.
 */
#include "bench/support/process.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "bench/support/materiel.h"

extern char** environ;

namespace gardalis::bench {

namespace {

constexpr const char* kPeakFileVariable = "GARDALIS_BENCH_PEAK_FILE";

// The high-water mark of this process's resident memory since its exec, in KB.
long peakKb() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
    std::fclose(f);
    return kb;
}

}  // namespace

void notePeakMemoryAtExit() {
    // Without the variable, as in a program started by hand, the handler does nothing. It runs
    // after main returns or on std::exit, not on _exit or a fatal signal.
    std::atexit([] {
        const char* path = std::getenv(kPeakFileVariable);
        if (!path) return;
        if (std::FILE* f = std::fopen(path, "w")) {
            std::fprintf(f, "%ld\n", peakKb());
            std::fclose(f);
        }
    });
}

ProcessRun runProcess(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    // The pointers borrow the strings of argv, which must have at least one element; posix_spawnp
    // finds the end by the null added below.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    char peakFile[] = "/tmp/gardalis-bench-peak-XXXXXX";
    const int peakFd = ::mkstemp(peakFile);
    if (peakFd < 0) fail("mkstemp");
    ::close(peakFd);
    const std::string peakSetting = std::string(kPeakFileVariable) + "=" + peakFile;
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back(const_cast<char*>(peakSetting.c_str()));
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // The clock runs from just before the spawn until the wait returns, so start-up and exit are
    // included.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) fail("cannot start " + argv[0]);
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) fail("wait4");
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail(argv[0] + " " + (argv.size() > 1 ? argv[1] : "") + " failed");
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    ProcessRun r;
    r.wallSeconds = std::chrono::duration<double>(end - start).count();
    r.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    if (std::FILE* f = std::fopen(peakFile, "r")) {
        long kb = -1;
        // A child that reports nothing leaves the file empty, and one that cannot read its peak
        // writes -1; either way maxRssMb stays negative.
        if (std::fscanf(f, "%ld", &kb) == 1 && kb >= 0) r.maxRssMb = double(kb) / 1024;
        std::fclose(f);
    }
    std::remove(peakFile);
    return r;
}

ProcessRun timeEachRun(benchmark::State& state, const std::vector<std::string>& argv,
                       const std::function<void()>& before) {
    // Starting values that the first run replaces; the -1 remains if no child reports a peak. The
    // lowest wall and CPU times may come from different runs.
    ProcessRun best{1e30, 1e30, -1};
    for (auto _ : state) {
        if (before) before();
        const ProcessRun r = runProcess(argv);
        state.SetIterationTime(r.wallSeconds);
        best = {std::min(best.wallSeconds, r.wallSeconds), std::min(best.cpuSeconds, r.cpuSeconds),
                std::max(best.maxRssMb, r.maxRssMb)};
    }
    state.counters["cpu_ms"] = best.cpuSeconds * 1e3;
    if (best.maxRssMb >= 0) state.counters["maxrss_MB"] = best.maxRssMb;
    return best;
}

std::string selfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

}  // namespace gardalis::bench
