#pragma once
// An HTTP/1.1 server for tests, on 127.0.0.1 with a port of its own (bound to port 0),
// running in a thread of its own. Routes are scripted per method and path; every
// request is recorded (method, target, headers in order, body) before it is answered.
//
//   TestHttpServer server;
//   server.Route("GET", "/Api/Ping", {.status = 200, .body = "pong"});
//   auto request = HttpRequest::Get(server.Url("/Api/Ping?x=1"));
//
// A request with no route gets a 404 with the body "no route".

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Norq::Testing {

using HttpHeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRoute {
    int status = 200;
    HttpHeaderList headers{};
    std::string body{};
    // Before the status line.
    std::chrono::milliseconds delay{0};
    // A pause inside the body, after `pauseAfter` bytes.
    size_t pauseAfter = 0;
    std::chrono::milliseconds pause{0};
    // Paces the body at about this many bytes per second (0: all at once).
    size_t bytesPerSecond = 0;
    // Closes the connection after this many body bytes (the head announces them all).
    std::optional<size_t> dropAfter{};
    // Transfer-Encoding: chunked instead of Content-Length.
    bool chunked = false;
};

struct RecordedRequest {
    std::string method;
    std::string target;
    HttpHeaderList headers;
    std::string body;

    // The first value of a header (any case), or empty.
    std::optional<std::string> Header(std::string_view name) const;
    // The target without its query.
    std::string Path() const;
};

class TestHttpServer {
public:
    // SelfSignedTls speaks https with a certificate no client trusts.
    enum class Transport { Plain, SelfSignedTls };

    explicit TestHttpServer(Transport transport = Transport::Plain);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    uint16_t Port() const;
    // "http://127.0.0.1:<port>" (or "https://...") followed by `target`.
    std::string Url(std::string_view target = "") const;

    // Answers `method` (empty: any method) on `path` (the target without its query);
    // a later route for the same method and path replaces the earlier one.
    void Route(std::string method, std::string path, HttpRoute response);

    std::vector<RecordedRequest> Requests() const;
    size_t RequestCount() const;

    // A port on 127.0.0.1 that nothing listens on (a refused connection).
    static uint16_t ClosedPort();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Norq::Testing
