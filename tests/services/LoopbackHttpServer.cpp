/*
 * Serves scripted HTTP answers on a loopback port that the kernel picks, for tests of an HTTP
 * client. One background thread accepts one connection at a time, reads one request, records it
 * and answers with the next scripted `Answer`; once the script runs out, its last answer repeats.
 * An answer is a reply, a body that never ends, or silence until the client closes. Connections,
 * requests and client closes are counted under one mutex, and each change wakes the `waitFor…`
 * calls through a condition variable.
 */
#include "LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;
// Time allowed to read one request before giving up on it.
constexpr auto requestTimeLimit = std::chrono::seconds(5);
// Time a connection is held open, waiting for a close or streaming an endless body.
constexpr auto connectionTimeLimit = std::chrono::seconds(10);
// Cap on the bytes an endless body sends, counted in the `bytesSent` member.
constexpr size_t endlessLimit = 256 * 1024 * 1024;

bool waitReadable(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    // Any ready event counts, hang-up included, so a closed peer is seen by the recv that follows;
    // a timeout or a poll error yields false.
    return ::poll(&p, 1, timeoutMs) > 0;
}

std::string lowerCase(std::string text)
{
    // The cast to unsigned char keeps bytes above 127 from reaching `tolower` as negative values.
    for (auto& c : text)
        c = (char)std::tolower((unsigned char)c);
    return text;
}

std::string reasonFor(int status)
{
    switch (status)
    {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}
} // namespace

LoopbackHttpServer::Answer LoopbackHttpServer::Answer::reply(int status, std::string body,
                                                             std::string extraHeaders)
{
    return {Kind::reply, status, std::move(body), std::move(extraHeaders)};
}

LoopbackHttpServer::Answer LoopbackHttpServer::Answer::endless(int status)
{
    return {Kind::endlessBody, status, {}, {}};
}

LoopbackHttpServer::Answer LoopbackHttpServer::Answer::silent()
{
    return {Kind::silent, 0, {}, {}};
}

LoopbackHttpServer::LoopbackHttpServer(std::vector<Answer> answers) : script(std::move(answers))
{
    // Close-on-exec, so processes started during a test do not inherit the listening socket.
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays zero, so bind takes any free port, and `getsockname` reads the chosen one
    // back into `address`.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);

    if (listener < 0 || ::bind(listener, (sockaddr*)&address, sizeof(address)) != 0 ||
        ::listen(listener, 8) != 0 || ::getsockname(listener, (sockaddr*)&address, &length) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");

    listeningPort = ntohs(address.sin_port);
    // Started last, once `listener`, `script` and the port are set, since `serve` reads them.
    thread = std::thread([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Each loop in the thread polls in 50 ms steps and checks this flag, so `join` returns soon
    // after.
    stopping = true;
    thread.join();
    ::close(listener);
}

std::string LoopbackHttpServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(listeningPort) + path;
}

bool LoopbackHttpServer::waitForRequests(size_t count, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex);
    // With a predicate, `wait_for` returns the predicate's value, so false means the count was not
    // reached in time.
    return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return received.size() >= count; });
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return received;
}

bool LoopbackHttpServer::waitForConnections(size_t count, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return connections >= count; });
}

bool LoopbackHttpServer::waitForClientCloses(size_t count, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return closes >= count; });
}

void LoopbackHttpServer::serve()
{
    size_t served = 0;
    while (!stopping)
    {
        // The short poll lets the loop recheck `stopping`.
        if (!waitReadable(listener, 50))
            continue;

        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            ++connections;
        }
        changed.notify_all();

        // `served` counts only accepted connections; with a two-answer script the third and later
        // connections all get the second answer.
        handle(connection, script[std::min(served++, script.size() - 1)]);
        ::close(connection);
    }
}

void LoopbackHttpServer::handle(int connection, const Answer& answer)
{
    Request request;
    // An incomplete or closed request records nothing and is answered with nothing; `serve` still
    // closes the connection.
    if (!readRequest(connection, request))
        return;

    {
        const std::lock_guard<std::mutex> lock(mutex);
        received.push_back(request);
    }
    changed.notify_all();

    if (answer.kind == Answer::Kind::silent)
    {
        waitForClose(connection);
        return;
    }

    const bool endless = answer.kind == Answer::Kind::endlessBody;
    // For an endless body the Content-Length is far above `endlessLimit`, so the client never sees
    // the body end.
    const std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " " + reasonFor(answer.status) +
                             "\r\nConnection: close\r\nContent-Type: application/json\r\nContent-Length: " +
                             (endless ? std::string("1073741824") : std::to_string(answer.body.size())) +
                             "\r\n" + answer.extraHeaders + "\r\n";
    // An endless answer sends only the head here; the body follows in chunks below.
    const std::string whole = endless ? head : head + answer.body;
    ::send(connection, whole.data(), whole.size(), MSG_NOSIGNAL);

    if (!endless)
    {
        waitForClose(connection);
        return;
    }

    const std::string chunk(16 * 1024, 'x');
    const auto deadline = Clock::now() + connectionTimeLimit;
    // Streaming stops on shutdown, at the byte cap or at the deadline, whichever comes first.
    while (!stopping && bytesSent < endlessLimit && Clock::now() < deadline)
    {
        pollfd p{connection, POLLOUT, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;

        // Non-blocking, so a full socket buffer returns EAGAIN and the loop waits on the next poll
        // instead of hanging past `stopping`.
        const auto sent = ::send(connection, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (sent <= 0)
        {
            noteClosed(); // the client went away in the middle of the body
            return;
        }
        bytesSent += (size_t)sent;
    }
}

bool LoopbackHttpServer::readRequest(int connection, Request& request)
{
    std::string data;
    size_t headerEnd = std::string::npos;
    size_t contentLength = 0;
    const auto deadline = Clock::now() + requestTimeLimit;

    while (Clock::now() < deadline && !stopping)
    {
        // The request is complete once the data covers the head, the four-byte blank line and the
        // body: head ending at 100 with Content-Length 10 needs 114 bytes.
        if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + contentLength)
            break;
        if (!waitReadable(connection, 50))
            continue;

        char buffer[4096];
        const auto got = ::recv(connection, buffer, sizeof(buffer), 0);
        if (got <= 0)
            return false;
        data.append(buffer, (size_t)got);

        // Headers are parsed once, when the blank line first appears.
        if (headerEnd == std::string::npos && (headerEnd = data.find("\r\n\r\n")) != std::string::npos)
        {
            size_t lineStart = 0;
            for (bool first = true; lineStart < headerEnd; first = false)
            {
                const auto lineEnd = data.find("\r\n", lineStart);
                const auto line = data.substr(lineStart, lineEnd - lineStart);
                lineStart = lineEnd + 2;

                if (first)
                {
                    // Splits the request line at the first and last space, so "GET /a b HTTP/1.1"
                    // gives the path "/a b".
                    const auto a = line.find(' '), b = line.rfind(' ');
                    request.method = line.substr(0, a);
                    request.path = line.substr(a + 1, b - a - 1);
                    request.version = line.substr(b + 1);
                    continue;
                }

                const auto colon = line.find(':');
                auto value = line.substr(colon + 1);
                // Only leading spaces are trimmed from a header value.
                value.erase(0, value.find_first_not_of(' '));
                request.headers.emplace_back(line.substr(0, colon), value);
                // Header names compare case-insensitively for the body length.
                if (lowerCase(line.substr(0, colon)) == "content-length")
                    contentLength = std::stoul(value);
            }
        }
    }

    // Timed out or stopped before the head and body were all in.
    if (headerEnd == std::string::npos || data.size() < headerEnd + 4 + contentLength)
        return false;

    request.body = data.substr(headerEnd + 4, contentLength);
    return true;
}

// Reads and discards anything the client sends until it closes or the connection time runs out;
// only a close is counted.
void LoopbackHttpServer::waitForClose(int connection)
{
    const auto deadline = Clock::now() + connectionTimeLimit;
    while (!stopping && Clock::now() < deadline)
    {
        if (!waitReadable(connection, 50))
            continue;

        char buffer[256];
        if (::recv(connection, buffer, sizeof(buffer), 0) <= 0)
        {
            noteClosed();
            return;
        }
    }
}

void LoopbackHttpServer::noteClosed()
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ++closes;
    }
    changed.notify_all();
}
