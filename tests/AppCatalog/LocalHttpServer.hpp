/*
 * Handles clients one after another on a single background thread, one response per connection.
 * The socket is already listening when the constructor returns, so url() and port() can be used at
 * once and an early client waits in the backlog. The request log is shared between the server
 * thread and the test and is guarded by a mutex; status, body, delay and port are settled before
 * the thread starts.
 */
#pragma once

// A tiny HTTP/1.1 server on 127.0.0.1 for tests: answers every request with one canned
// response and remembers the request lines. Started by the constructor, stopped by the
// destructor; it serves only this machine.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gridmoor::test {

// The mutex member makes this neither copyable nor movable, which the thread relies on, as it
// holds a pointer to the object.
class LocalHttpServer {
public:
    /// Answers every request with `status` and `body`, each after `delay`.
    LocalHttpServer(int status, std::string body, std::chrono::milliseconds delay = {})
        : status_(status), body_(std::move(body)), delay_(delay) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port; getsockname below reads back which one it was.
        address.sin_port = 0;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 8);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Started in the body, not the initialiser list, because serve() uses the mutex and log,
        // which are declared after thread_ and constructed later.
        thread_ = std::thread([this] { serve(); });
    }

    ~LocalHttpServer() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        // Joining comes after the shutdown, which wakes a thread blocked in accept; in the other
        // order it would wait forever. A response in progress, delay included, is finished first.
        thread_.join();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int port() const { return port_; }

    std::vector<std::string> requestLines() const {
        const std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void serve() {
        for (;;) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) return;  // the listener was shut down
            std::string request;
            char buffer[4096];
            // Headers may arrive over several reads, so it reads on until the blank line that ends
            // them.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0) break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            {
                const std::lock_guard lock(mutex_);
                // Logged before the response goes out, so a client that has its answer will find
                // its request here.
                requests_.push_back(request.substr(0, request.find("\r\n")));
            }
            std::this_thread::sleep_for(delay_);
            const std::string response = "HTTP/1.1 " + std::to_string(status_) + " Status\r\nContent-Type: application/json\r\n"
                                         "Content-Length: " + std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
            std::size_t sent = 0;
            while (sent < response.size()) {
                // A write may take only part of the data, so the rest is sent from where it
                // stopped.
                const ssize_t n = ::write(client, response.data() + sent, response.size() - sent);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
            ::close(client);
        }
    }

    int status_;
    std::string body_;
    std::chrono::milliseconds delay_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

}  // namespace gridmoor::test
