#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orvanta::bench {

// A program started by fork/exec with its standard output on a pipe to this process; its
// standard error stays this process's.
struct Spawned {
    pid_t pid = -1;
    int output = -1;             // read end of the child's standard output
    std::int64_t startedNs = 0;  // CLOCK_MONOTONIC just before the fork
};

// `arguments[0]` is the program's path. A pid of -1 when it could not be started.
Spawned Spawn(const std::vector<std::string>& arguments);

// What a program started by Spawn said and used, once it has ended.
struct Finished {
    bool succeeded = false;  // exited with status 0
    std::string output;
    double peakRssKiB = 0.0;
};

// Reads the child's output to its end and reaps it.
Finished WaitForEnd(const Spawned& child);

// The value of the first "KEY VALUE" line for `key` in `output`, if there is one.
bool FindReportValue(const std::string& output, const std::string& key, double& value);

// tarlo-sim with ten units on a free loopback port, ended when this goes.
class SimProcess {
public:
    explicit SimProcess(const std::string& program);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // 0 when the simulator did not start.
    std::uint16_t port() const { return port_; }

private:
    Spawned process_;
    std::uint16_t port_ = 0;
};

}  // namespace orvanta::bench
