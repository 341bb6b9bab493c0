// quillarn-site: serves a folder read-only over HTTP or HTTPS on 127.0.0.1, for the demo and the tests.
#include <iostream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "platform/proc/Signals.h"

#include "tools/site/RequestLog.h"
#include "tools/site/SiteOptions.h"
#include "tools/site/SiteServer.h"

namespace {

constexpr int kStopped = 0;
constexpr int kFailed = 1;
constexpr int kBadUsage = 2;

// The steps documented to throw, the server's constructor and Bind, run before the thread exists,
// so their exceptions reach main cleanly. Destroying a std::thread that is still joinable would
// end the process through std::terminate.
int Serve(const site::SiteOptions& options) {
    // Before any other thread starts, so every thread blocks the stop signals.
    proc::IgnoreBrokenPipes();
    proc::TerminationRequests signals;
    site::RequestLog log(options.logFile);
    site::SiteServer server(options, log);
    const int port = server.Bind();

    // Declared before the thread because the lambda writes it by reference. It is read after join,
    // which orders the write before the read, so a plain bool is enough.
    bool served = true;
    std::thread serving([&] {
        served = server.Run();
        // Run can also return without Stop, when serving fails; this request then lets the main
        // thread leave Wait.
        proc::TerminationRequests::RequestOwnTermination();
    });
    server.WaitUntilServing();
    // Prints the port Bind returned, which differs from the option when that was 0; std::endl
    // flushes, so a reader on a pipe sees the line at once.
    std::cout << "listening on " << server.Scheme() << "://" << site::SiteServer::kHost << ':' << port << '/'
              << std::endl;
    signals.Wait();
    server.Stop();
    serving.join();
    return served ? kStopped : kFailed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::cout << "quillarn-site " << QUILLARN_VERSION << '\n';
        return kStopped;
    }
    std::string error;
    const auto options = site::SiteOptions::Parse(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::cerr << "quillarn-site: " << error
                  << "\nusage: quillarn-site <folder> [--port N] [--log FILE] "
                     "[--throttle-kbps N] [--cert PEM --key PEM]   (--help explains)\n";
        return kBadUsage;
    }
    if (options->help) {
        std::cout << site::SiteOptions::HelpText();
        return kStopped;
    }
    try {
        return Serve(*options);
    } catch (const std::exception& failure) {
        std::cerr << "quillarn-site: " << failure.what() << '\n';
        return kFailed;
    }
}
