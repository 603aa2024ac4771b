#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

/** A minimal HTTP/1.1 server on 127.0.0.1 (ephemeral port) that records each request and answers the
    n-th connection with the n-th scripted answer (the last one repeats). Every wait is bounded.

    Thread contract: one server thread serves connections one after another; the test thread reads
    what was recorded through the waiting accessors. */
class LoopbackHttpServer
{
public:
    struct Answer
    {
        enum class Kind
        {
            reply,       // status line, headers, `body`, then wait for the client to close
            endlessBody, // status line, headers announcing 1 GiB, then body bytes until the client closes
            silent,      // read the request, never answer, wait for the client to close
        };

        Kind kind = Kind::reply;
        int status = 200;
        std::string body;
        std::string extraHeaders; // whole lines, each ended by CRLF

        static Answer reply(int status, std::string body, std::string extraHeaders = {});
        static Answer endless(int status);
        static Answer silent();
    };

    struct Request
    {
        std::string method, path, version;
        std::vector<std::pair<std::string, std::string>> headers; // in the order received
        std::string body;
    };

    explicit LoopbackHttpServer(std::vector<Answer> script);
    ~LoopbackHttpServer();

    int port() const { return listeningPort; }
    std::string url(const std::string& path = "/api/check-for-updates") const;

    bool waitForRequests(size_t count, int timeoutMs);
    std::vector<Request> requests() const;

    /** Waits until `count` connections have been accepted, whatever came over them. */
    bool waitForConnections(size_t count, int timeoutMs);

    /** Waits until the client has closed (or reset) `count` connections. */
    bool waitForClientCloses(size_t count, int timeoutMs);

    /** Body bytes the endless answer managed to hand to the socket before the client went away. */
    size_t endlessBytesSent() const { return bytesSent; }

private:
    void serve();
    void handle(int connection, const Answer& answer);
    bool readRequest(int connection, Request& request);
    void waitForClose(int connection);
    void noteClosed();

    int listener = -1;
    int listeningPort = 0;
    std::vector<Answer> script;
    std::atomic<bool> stopping{false};
    std::atomic<size_t> bytesSent{0};

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<Request> received;
    size_t closes = 0;
    size_t connections = 0;

    std::thread thread;
};
