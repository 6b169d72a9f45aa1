// tarlo-sim: simulated Tarlo units for rehearsal, training and the console's integration tests.

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "sim/sim_command_line.h"
#include "sim/sim_server.h"

namespace {

using orvanta::sim::SimOptions;

void PrintLine(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

int Serve(SimOptions options) {
    // Blocked before the server thread starts, so that the thread inherits the mask and the
    // signals reach sigwait() below instead of ending the process mid-reply.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGINT);
    sigaddset(&endSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

    if (options.verbose) {
        options.config.commandLog = PrintLine;
    }
    orvanta::sim::SteadyClock clock;
    orvanta::sim::SimServer server(options.config, clock);
    if (!server.start()) {
        std::fprintf(stderr, "tarlo-sim: %s\n", server.startError().c_str());
        return 1;
    }
    std::printf("tarlo-sim: %d units listening on %s:%u\n", options.config.units,
                options.config.bindAddress.c_str(), unsigned{server.port()});
    std::fflush(stdout);

    int received = 0;
    sigwait(&endSignals, &received);
    server.stop();
    PrintLine("tarlo-sim: stopped");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const orvanta::sim::SimOptionsResult parsed = orvanta::sim::ParseSimOptions(args);
    if (!parsed.ok()) {
        std::fprintf(stderr, "tarlo-sim: %s\nTry 'tarlo-sim --help'.\n", parsed.error.c_str());
        return 2;
    }
    if (parsed.options.showHelp) {
        std::fputs(orvanta::sim::SimHelpText().c_str(), stdout);
        return 0;
    }
    if (parsed.options.showVersion) {
        std::fputs(orvanta::sim::SimVersionText().c_str(), stdout);
        return 0;
    }
    return Serve(parsed.options);
}
