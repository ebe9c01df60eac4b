// The simulated receiver's terminal served over raw TCP, as a serial device
// server would serve a real one: one client at a time, its bytes to and from
// the terminal unchanged. Another client is turned away while one is
// connected, and so is a client while a program holds the terminal itself.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "text/Status.h"

namespace zuvo::sim {

class TcpBridge {
public:
    // address is "[HOST:]PORT": HOST a name, an IPv4 address or an IPv6
    // address in brackets, 127.0.0.1 when left out; PORT 0 takes a free one.
    // Failed, with the reason, when it cannot listen there.
    static Result<std::unique_ptr<TcpBridge>> Start(const std::string& address, const std::string& terminal);
    ~TcpBridge();
    TcpBridge(const TcpBridge&) = delete;
    TcpBridge& operator=(const TcpBridge&) = delete;

    // tcp://HOST:PORT, the port a client names.
    const std::string& Url() const { return url_; }

private:
    TcpBridge(int listenFd, int wakeFd, std::string terminal, std::string url);
    void Run();

    const int listenFd_;
    const int wakeFd_;
    const std::string terminal_;
    const std::string url_;
    std::thread thread_;
};

}  // namespace zuvo::sim
