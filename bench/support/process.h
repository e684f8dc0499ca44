// Child processes timed whole: wall time, CPU time of the process and its
// threads, peak memory. The benchmarks compare whole processes so that
// helper threads, start-up and page faults are counted on both sides.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace benchmark {
class State;
}

namespace gardalis::bench {

struct ProcessRun {
    double wallSeconds = 0;
    double cpuSeconds = 0;  // user + system, every thread
    // Peak memory of the program, as the child reports it (see
    // notePeakMemoryAtExit); negative when it does not. The kernel's own
    // figure for a child (ru_maxrss) counts the parent's memory at the
    // fork: useless beside a parent that holds a data set.
    double maxRssMb = -1;
};

// Runs `argv` (argv[0] a path, or a name looked up in PATH) with its
// standard output thrown away; stops the benchmark if it fails.
ProcessRun runProcess(const std::vector<std::string>& argv);

// In a child run by runProcess: reports the process's peak memory when it
// exits.
void notePeakMemoryAtExit();

// Runs `argv` at each iteration of a benchmark with manual time, after
// `before` (untimed); each iteration takes the child's wall time. Returns
// the best times and the highest peak, also shown as counters.
ProcessRun timeEachRun(benchmark::State& state, const std::vector<std::string>& argv,
                       const std::function<void()>& before = {});

// This executable, to run itself in a child mode.
std::string selfPath();

}  // namespace gardalis::bench
