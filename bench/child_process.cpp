/*
 * Runs a program with its standard output on a pipe and gathers its output, exit status and peak
 * memory. Spawn returns the pid and the pipe's read end, and WaitForEnd must then be called once,
 * as it closes that end and reaps the child. SimProcess ties this pair to its own lifetime and
 * reads the port from the first line in between.
 */
#include "bench/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <sstream>

#include "bench/child_report.h"

namespace orvanta::bench {

namespace {

// "tarlo-sim: 10 units listening on 127.0.0.1:40123"
std::uint16_t PortOfListeningLine(const std::string& line) {
    // The last colon is the one before the port; the first follows the program's name.
    const std::size_t colon = line.rfind(':');
    if (line.find("listening") == std::string::npos || colon == std::string::npos) {
        return 0;
    }
    return static_cast<std::uint16_t>(std::strtoul(line.c_str() + colon + 1, nullptr, 10));
}

std::string ReadLine(int descriptor) {
    std::string line;
    char character = 0;
    // Reads byte by byte so that nothing after the newline is taken from later readers of the
    // pipe.
    while (::read(descriptor, &character, 1) == 1 && character != '\n') {
        line.push_back(character);
    }
    return line;
}

}  // namespace

Spawned Spawn(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    int pipeEnds[2];
    // Exec closes both original ends in the child, but the copy that dup2 puts on standard output
    // does not inherit the flag and stays open.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return {};
    }
    Spawned child;
    child.startedNs = child_report::MonotonicNanoseconds();
    child.pid = ::fork();
    if (child.pid == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    if (child.pid < 0) {
        ::close(pipeEnds[0]);
        return {};
    }
    child.output = pipeEnds[0];
    return child;
}

Finished WaitForEnd(const Spawned& child) {
    Finished finished;
    std::array<char, 4096> buffer{};
    ssize_t got = 0;
    // Drains the pipe before waiting: a child blocked on a full pipe would never exit.
    while ((got = ::read(child.output, buffer.data(), buffer.size())) > 0) {
        finished.output.append(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(child.output);
    int status = 0;
    rusage usage{};
    if (::wait4(child.pid, &status, 0, &usage) == child.pid) {
        finished.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        finished.peakRssKiB = static_cast<double>(usage.ru_maxrss);
    }
    return finished;
}

bool FindReportValue(const std::string& output, const std::string& key, double& value) {
    std::istringstream lines(output);
    std::string line;
    // The space keeps key "cpu" from matching a line "cpu_share 0.5".
    const std::string prefix = key + " ";
    while (std::getline(lines, line)) {
        if (line.rfind(prefix, 0) == 0) {
            value = std::strtod(line.c_str() + prefix.size(), nullptr);
            return true;
        }
    }
    return false;
}

SimProcess::SimProcess(const std::string& program)
    : process_(Spawn({program, "--port", "0", "--units", "10"})) {
    // Blocks until the first line or the end of output; a failed exec ends the output, leaving
    // port 0.
    if (process_.pid > 0) {
        port_ = PortOfListeningLine(ReadLine(process_.output));
    }
}

SimProcess::~SimProcess() {
    // Also keeps -1 from kill, which would signal every process it may.
    if (process_.pid <= 0) {
        return;
    }
    ::kill(process_.pid, SIGTERM);
    WaitForEnd(process_);
}

}  // namespace orvanta::bench
