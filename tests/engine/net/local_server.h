// A tiny HTTP server for tests: listens on 127.0.0.1 on a free port, answers each request
// from a table of routes on its own thread, and stops (joining the thread) when destroyed.
// Every wait is bounded, so a test that goes wrong still ends.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>

namespace test {

struct Route {
    int status = 200;
    std::string body;
    int delayMs = 0;         // before the answer
    size_t declaredSize = 0; // Content-Length when more than the body (the connection closes early)
};

// The constructor fills the routes, socket and port before the thread starts, and they stay
// unchanged while it runs. Only mStop is written with both threads alive, hence the atomic.
// Requests are answered one at a time.
class LocalServer {
  public:
    explicit LocalServer(std::map<std::string, Route> routes) : mRoutes(std::move(routes)) {
        mListen = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(mListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port; getsockname() below finds out which one for
        // url().
        a.sin_port = 0;
        ::bind(mListen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(mListen, reinterpret_cast<sockaddr*>(&a), &len);
        mPort = ntohs(a.sin_port);
        ::listen(mListen, 8);
        // Started last, with the socket already listening, so a client may connect as soon as the
        // constructor returns.
        mThread = std::thread([this] { serve(); });
    }
    ~LocalServer() {
        // The order matters: the flag ends the loop, the join waits until the thread is done with
        // the socket, and then it can be closed.
        mStop = true;
        mThread.join();
        ::close(mListen);
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(mPort) + path;
    }

  private:
    void serve() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!mStop && std::chrono::steady_clock::now() < end) {
            pollfd p{mListen, POLLIN, 0};
            // Waking every 50 ms lets the loop notice mStop even when no client connects.
            if (::poll(&p, 1, 50) <= 0) continue;
            int c = ::accept(mListen, nullptr, nullptr);
            if (c < 0) continue;
            answer(c);
            ::close(c);
        }
    }
    void answer(int c) {
        std::string request;
        char buf[2048];
        // A request may arrive in pieces, so read on until the blank line that ends the headers. A
        // client that closes or stays silent for 2 s gets no answer.
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) return;
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            request.append(buf, size_t(n));
        }
        // In "GET /ok.png HTTP/1.1" the path lies between the first two spaces.
        size_t a = request.find(' '), b = request.find(' ', a + 1);
        std::string path = request.substr(a + 1, b - a - 1);
        auto it = mRoutes.find(path);
        Route r = it == mRoutes.end() ? Route{404, "not found"} : it->second;
        // Sleeping in 10 ms slices keeps a long delay from holding up the destructor.
        for (int waited = 0; waited < r.delayMs && !mStop; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::string head = "HTTP/1.1 " + std::to_string(r.status) + " X\r\nContent-Length: " +
                           std::to_string(std::max(r.declaredSize, r.body.size())) +
                           "\r\nConnection: close\r\n\r\n";
        // MSG_NOSIGNAL matters when the client has already timed out: writing to its closed
        // connection would otherwise raise SIGPIPE and end the test process.
        std::string all = head + r.body;
        ::send(c, all.data(), all.size(), MSG_NOSIGNAL);
    }

    std::map<std::string, Route> mRoutes;
    int mListen = -1;
    int mPort = 0;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

} // namespace test
