// A TCP forwarder for the network benches: listens on loopback and forwards every connection to
// one target with a fixed delay each way, so local servers look as far away as a player's site.
// Usage: quillarn-bench-forward --target HOST:PORT [--listen HOST:PORT] [--delay-ms MS] [--buffer-mib N]
//   --delay-ms is the delay each way (default 25: a 50 ms round trip); --listen defaults to
//   127.0.0.1:0 (a free port). Prints "listening on HOST:PORT" once it accepts connections, then
//   "connection <n>" for each connection it forwards, so a bench can count a client's connections.
#include <arpa/inet.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "DelayForwarder.h"

namespace {

sockaddr_in ParseAddress(const std::string& text) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos) throw std::invalid_argument("\"" + text + "\" is not HOST:PORT");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    const std::string host = text.substr(0, colon);
    if (::inet_pton(AF_INET, host == "localhost" ? "127.0.0.1" : host.c_str(), &address.sin_addr) != 1)
        throw std::invalid_argument("\"" + host + "\" is not an IPv4 address");
    const int port = std::stoi(text.substr(colon + 1));
    if (port < 0 || port > 65535) throw std::invalid_argument("the port " + std::to_string(port) + " is out of range");
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

DelayForwarder::Options ParseOptions(int argc, char** argv) {
    DelayForwarder::Options options;
    options.listen = ParseAddress("127.0.0.1:0");
    double delayMs = 25;
    double bufferMib = 64;
    bool haveTarget = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (i + 1 >= argc) throw std::invalid_argument(std::string(option) + " needs a value");
        const std::string value = argv[++i];
        if (option == "--target") {
            options.target = ParseAddress(value);
            haveTarget = true;
        } else if (option == "--listen") {
            options.listen = ParseAddress(value);
        } else if (option == "--delay-ms") {
            delayMs = std::stod(value);
        } else if (option == "--buffer-mib") {
            bufferMib = std::stod(value);
        } else {
            throw std::invalid_argument("unknown option " + std::string(option));
        }
    }
    if (!haveTarget) throw std::invalid_argument("--target HOST:PORT is needed");
    if (delayMs < 0 || bufferMib <= 0) throw std::invalid_argument("the delay and the buffer cannot be negative");
    options.delay = std::chrono::duration_cast<ForwardClock::duration>(std::chrono::duration<double, std::milli>(delayMs));
    options.bufferLimit = static_cast<std::size_t>(bufferMib * 1024 * 1024);
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    DelayForwarder::Options options;
    try {
        options = ParseOptions(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "quillarn-bench-forward: " << error.what()
                  << "\nusage: quillarn-bench-forward --target HOST:PORT [--listen HOST:PORT] [--delay-ms MS]"
                     " [--buffer-mib N]\n";
        return 2;
    }
    try {
        options.connectionLog = &std::cout;
        DelayForwarder forwarder(options);
        std::cout << "listening on " << forwarder.ListenAddress() << std::endl;
        forwarder.Run();
    } catch (const std::exception& error) {
        std::cerr << "quillarn-bench-forward: " << error.what() << "\n";
        return 1;
    }
}
