#pragma once
// The platform's HTTP client, on the libcurl multi interface. Everything runs on the
// main thread: requests are sent there, and HttpClient::Poll (a host frame pump,
// registered with the first request, once per frame) moves every transfer on without
// blocking and runs the completion callbacks of those that ended. There is no worker
// thread and no lock. A host reset cancels everything in flight.
//
//   auto request = HttpRequest::Get("http://127.0.0.1:5143/Api/Ping");
//   request->SetTimeout(30);
//   request->Send([](const std::shared_ptr<HttpRequest>& r) {
//       if (r->Result() == HttpResult::Success) Use(r->Text());
//       r->Dispose();
//   });
//
// A request in flight is kept alive by the client until its callback has run. After
// Dispose every reader raises ObjectDisposedException. https keeps libcurl's peer and
// host-name verification.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/system.h"

namespace Norq::Platform {

enum class HttpMethod : int32_t { Get = 0, Post = 1, Delete = 2, Head = 3, Put = 4 };
std::string ToText(HttpMethod method);

enum class HttpResult : int32_t {
    InProgress = 0,
    Success = 1,
    ConnectionError = 2,  // no complete response: refused, timed out, cut off, write failure, aborted
    HttpError = 3,        // a response with a status of 400 or more
};
std::string ToText(HttpResult result);

class HttpClient;

class HttpRequest final : public System::IDisposable {
    NORQ_OBJECT(HttpRequest)
public:
    using Completion = std::function<void(const std::shared_ptr<HttpRequest>&)>;

    // Raises FormatException when `url` is not an absolute http, https or file URL.
    HttpRequest(HttpMethod method, std::string url);
    ~HttpRequest() override;
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    static std::shared_ptr<HttpRequest> Get(std::string url);
    static std::shared_ptr<HttpRequest> Post(std::string url, std::string body);
    static std::shared_ptr<HttpRequest> Delete(std::string url);
    static std::shared_ptr<HttpRequest> Head(std::string url);
    static std::shared_ptr<HttpRequest> Put(std::string url, std::string body);

    HttpMethod Method() const;
    const std::string& Url() const;

    // Seconds for the whole transfer; a new request has HttpClient::DefaultTimeout()
    // (30 s). 0 (or less) lifts the limit on the whole transfer (a long download), yet a
    // transfer that moves no byte for DefaultTimeout() seconds (connecting included)
    // still ends: no request waits for ever. Either way the outcome is a ConnectionError
    // with libcurl's time-out text ("Operation timed out ...", "Operation too slow ...").
    void SetTimeout(int32_t seconds);
    int32_t Timeout() const;
    // Sent in the order set; setting a name again (any case) replaces its value in
    // place. A name or value that would break the header block is an argument error.
    void SetRequestHeader(std::string_view name, std::string_view value);
    const std::vector<std::pair<std::string, std::string>>& RequestHeaders() const;
    // The raw body, in place of a text body. GET, DELETE and PUT send it under their
    // own method; a HEAD carries no body.
    void SetBody(std::vector<uint8_t> body);
    // Streams the body of a successful response into `path` (created or truncated)
    // instead of memory. An error response leaves the file alone and keeps the first
    // kErrorBodyKept bytes of its body in memory, for the message; the transfer is cut
    // there. A transfer that fails part-way removes what it wrote.
    void SetDownloadFile(std::filesystem::path path);
    static constexpr uint64_t kErrorBodyKept = 4096;
    // A body longer than `bytes` (announced, or as it arrives) ends the transfer at once
    // as a ConnectionError, "The response body is longer than <bytes> bytes": no byte
    // beyond it is kept or written. No limit unless set (an error body of a download
    // keeps its own cap).
    void SetMaxBodySize(uint64_t bytes);

    // Hands the request to the client. The callback runs inside a later Poll (never
    // inside Send). Sending twice is an invalid-operation error.
    void Send(Completion onCompleted = {});

    bool IsDone() const;
    HttpResult Result() const;
    // Empty on success; for an HTTP error its status line ("HTTP/1.1 404 Not Found").
    const std::string& Error() const;
    // 0 until a status line arrived (and for file URLs).
    int64_t ResponseCode() const;
    // The body received so far (empty when streamed to a file).
    const std::vector<uint8_t>& Bytes() const;
    std::string Text() const;
    // Body bytes taken in so far (kept or written), the announced length (-1 when not
    // known), and their ratio: 0 while unknown, 1 once done.
    uint64_t DownloadedBytes() const;
    int64_t ExpectedBytes() const;
    float DownloadProgress() const;

    // Cancels a transfer in flight (its callback never runs) and frees the response.
    void Dispose() override;
    bool IsDisposed() const { return disposed_; }

private:
    friend class HttpClient;
    friend struct HttpClientAccess;
    struct Transfer;
    void CheckLive() const;
    void CheckUnsent() const;

    HttpMethod method_;
    std::string url_;
    int32_t timeout_;
    uint64_t maxBody_ = UINT64_MAX;
    bool disposed_ = false;
    bool sent_ = false;
    HttpResult result_ = HttpResult::InProgress;
    int64_t status_ = 0;
    std::string error_;
    std::vector<std::pair<std::string, std::string>> headers_;
    std::vector<uint8_t> body_;
    std::vector<uint8_t> response_;
    std::filesystem::path downloadFile_;
    uint64_t downloaded_ = 0;
    int64_t expected_ = -1;
    Completion completion_;
    // libcurl state while in flight.
    std::unique_ptr<Transfer> transfer_;
};

// The process-wide client.
class HttpClient {
public:
    // The client's frame pump: moves the transfers on without blocking, then runs the
    // callbacks of the ones that ended, in the order they ended. A callback's error
    // goes to UnhandledError::Report and the other callbacks still run. With nothing
    // in flight it returns at once (no system call, no allocation). A Poll inside a
    // callback does nothing.
    static void Poll();
    static size_t InFlight();
    // Tests: cancels everything in flight (no callback runs), closes every connection and
    // restores the default time-out.
    static void Reset();

    // The time-out of a new request and the stall limit of one without a time-out: 30 s.
    // Set for tests (at least 1 s); Reset restores it.
    static int32_t DefaultTimeout();
    static void SetDefaultTimeout(int32_t seconds);

    // `url` with its query, fragment and user information left out: scheme, host,
    // port and path, the form every log line and error text shows.
    static std::string UrlForLog(std::string_view url);

private:
    friend class HttpRequest;
    static void Start(const std::shared_ptr<HttpRequest>& request);
    // Gives back the client's reference, for the caller to drop last.
    static std::shared_ptr<HttpRequest> Cancel(HttpRequest& request);
};

}  // namespace Norq::Platform
