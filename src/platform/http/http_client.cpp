#include "platform/http/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>

#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"
#include "platform/engine/host.h"
#include "platform/engine/host_internal.h"
#include "platform/engine/unhandled_error.h"

NORQ_TYPE(Norq::Platform::HttpRequest) {
    b.Interfaces<System::IDisposable>();
}

namespace Norq::Platform {

std::string ToText(HttpMethod method) {
    switch (method) {
        case HttpMethod::Get: return "Get";
        case HttpMethod::Post: return "Post";
        case HttpMethod::Delete: return "Delete";
        case HttpMethod::Head: return "Head";
        case HttpMethod::Put: return "Put";
    }
    return std::to_string(static_cast<int32_t>(method));
}

std::string ToText(HttpResult result) {
    switch (result) {
        case HttpResult::InProgress: return "InProgress";
        case HttpResult::Success: return "Success";
        case HttpResult::ConnectionError: return "ConnectionError";
        case HttpResult::HttpError: return "HttpError";
    }
    return std::to_string(static_cast<int32_t>(result));
}

// libcurl's side of a request in flight.
struct HttpRequest::Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    size_t slot = 0;  // index in the client's in-flight list
    std::FILE* file = nullptr;
    bool wroteFile = false;  // the body goes to the download file
    bool bodyStarted = false;
    bool errorBody = false;  // a download's error body: capped, then cut
    bool errorCut = false;   // cut at that cap, a complete HTTP error all the same
    std::string statusLine;
    std::string writeError;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

namespace {

constexpr size_t kSpareHandles = 64;
// A body buffer grows with what arrives; an announced length is believed only this far.
constexpr curl_off_t kMaxReserve = 1 << 20;
constexpr int32_t kDefaultTimeout = 30;

struct ClientState {
    CURLM* multi = nullptr;
    std::vector<std::shared_ptr<HttpRequest>> inFlight;
    std::vector<std::shared_ptr<HttpRequest>> finished;  // one Poll's completions, reused
    std::vector<CURL*> spare;                            // reset easy handles, reused
    uint64_t epoch = 0;                                  // bumped by Reset
    bool polling = false;
    int32_t defaultTimeout = kDefaultTimeout;
    FrameHook pump;  // registered with the first request after each host reset
};

// Never destroyed: a request released at exit must not find the state gone.
ClientState& State() {
    static ClientState* state = new ClientState;
    return *state;
}

// A host reset drops every frame pump and starts afresh: so does the client.
void OnHostReset() {
    HttpClient::Reset();
    State().pump.Release();
}
[[maybe_unused]] const bool registered = (detail::AddResetHook(&OnHostReset), true);

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURL* TakeEasy() {
    ClientState& s = State();
    if (!s.spare.empty()) {
        CURL* easy = s.spare.back();
        s.spare.pop_back();
        return easy;
    }
    return curl_easy_init();
}

void GiveBackEasy(CURL* easy) {
    if (!easy) return;
    ClientState& s = State();
    if (s.spare.size() < kSpareHandles) {
        curl_easy_reset(easy);
        s.spare.push_back(easy);
    } else {
        curl_easy_cleanup(easy);
    }
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool IEquals(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

bool IsTokenChar(unsigned char c) {
    if (c <= 32 || c >= 127) return false;
    return std::strchr("()<>@,;:\\\"/[]?={}", c) == nullptr;
}

std::string_view TrimLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
    return line;
}

}  // namespace

// ---------------------------------------------------------------------------
// Request

HttpRequest::HttpRequest(HttpMethod method, std::string url)
    : method_(method), url_(std::move(url)), timeout_(State().defaultTimeout) {
    GlobalInit();
    if (static_cast<uint32_t>(method) > static_cast<uint32_t>(HttpMethod::Put))
        throw System::ArgumentOutOfRangeException("method");
    CURLU* parsed = curl_url();
    if (!parsed) throw System::InvalidOperationException("Out of memory");
    CURLUcode rc = curl_url_set(parsed, CURLUPART_URL, url_.c_str(), 0);
    char* scheme = nullptr;
    if (rc == CURLUE_OK) rc = curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0);
    const bool supported =
        scheme && (std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0 || std::strcmp(scheme, "file") == 0);
    curl_free(scheme);
    curl_url_cleanup(parsed);
    // The address is not repeated in the text: its query may carry signed user data.
    if (rc != CURLUE_OK) throw System::FormatException(std::string("Invalid URI: ") + curl_url_strerror(rc));
    if (!supported) throw System::FormatException("Invalid URI: the scheme must be http, https or file");
}

HttpRequest::~HttpRequest() {
    if (transfer_) {
        // Only reachable for a request that never got into flight.
        GiveBackEasy(transfer_->easy);
        curl_slist_free_all(transfer_->headers);
    }
}

std::shared_ptr<HttpRequest> HttpRequest::Get(std::string url) {
    return std::make_shared<HttpRequest>(HttpMethod::Get, std::move(url));
}
std::shared_ptr<HttpRequest> HttpRequest::Post(std::string url, std::string body) {
    auto request = std::make_shared<HttpRequest>(HttpMethod::Post, std::move(url));
    request->body_.assign(body.begin(), body.end());
    return request;
}
std::shared_ptr<HttpRequest> HttpRequest::Delete(std::string url) {
    return std::make_shared<HttpRequest>(HttpMethod::Delete, std::move(url));
}
std::shared_ptr<HttpRequest> HttpRequest::Head(std::string url) {
    return std::make_shared<HttpRequest>(HttpMethod::Head, std::move(url));
}
std::shared_ptr<HttpRequest> HttpRequest::Put(std::string url, std::string body) {
    auto request = std::make_shared<HttpRequest>(HttpMethod::Put, std::move(url));
    request->body_.assign(body.begin(), body.end());
    return request;
}

void HttpRequest::CheckLive() const {
    if (disposed_) throw System::ObjectDisposedException("Cannot access a disposed object.\nObject name: 'HttpRequest'.");
}
void HttpRequest::CheckUnsent() const {
    CheckLive();
    if (sent_) throw System::InvalidOperationException("The request has already been sent.");
}

HttpMethod HttpRequest::Method() const {
    CheckLive();
    return method_;
}
const std::string& HttpRequest::Url() const {
    CheckLive();
    return url_;
}

void HttpRequest::SetTimeout(int32_t seconds) {
    CheckUnsent();
    timeout_ = std::max<int32_t>(seconds, 0);
}
int32_t HttpRequest::Timeout() const {
    CheckLive();
    return timeout_;
}

void HttpRequest::SetRequestHeader(std::string_view name, std::string_view value) {
    CheckUnsent();
    // Outside text must not add headers or end the block.
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return IsTokenChar(static_cast<unsigned char>(c)); }))
        throw System::ArgumentException("The header name is not a valid token.", "name");
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        throw System::ArgumentException("The header value must not contain line breaks.", "value");
    for (auto& [n, v] : headers_) {
        if (IEquals(n, name)) {
            v.assign(value);
            return;
        }
    }
    headers_.emplace_back(std::string(name), std::string(value));
}
const std::vector<std::pair<std::string, std::string>>& HttpRequest::RequestHeaders() const {
    CheckLive();
    return headers_;
}

void HttpRequest::SetBody(std::vector<uint8_t> body) {
    CheckUnsent();
    body_ = std::move(body);
}

void HttpRequest::SetDownloadFile(std::filesystem::path path) {
    CheckUnsent();
    downloadFile_ = std::move(path);
}

void HttpRequest::SetMaxBodySize(uint64_t bytes) {
    CheckUnsent();
    maxBody_ = bytes;
}

void HttpRequest::Send(Completion onCompleted) {
    CheckUnsent();
    std::shared_ptr<HttpRequest> self;
    try {
        self = System::SharedFrom(this);
    } catch (const std::bad_weak_ptr&) {
        throw System::InvalidOperationException("A request is sent from a shared_ptr that owns it.");
    }
    completion_ = std::move(onCompleted);
    sent_ = true;
    try {
        HttpClient::Start(self);
    } catch (...) {
        sent_ = false;
        completion_ = nullptr;
        throw;
    }
}

bool HttpRequest::IsDone() const {
    CheckLive();
    return result_ != HttpResult::InProgress;
}
HttpResult HttpRequest::Result() const {
    CheckLive();
    return result_;
}
const std::string& HttpRequest::Error() const {
    CheckLive();
    return error_;
}
int64_t HttpRequest::ResponseCode() const {
    CheckLive();
    return status_;
}
const std::vector<uint8_t>& HttpRequest::Bytes() const {
    CheckLive();
    return response_;
}
std::string HttpRequest::Text() const {
    CheckLive();
    return std::string(response_.begin(), response_.end());
}
uint64_t HttpRequest::DownloadedBytes() const {
    CheckLive();
    return downloaded_;
}
int64_t HttpRequest::ExpectedBytes() const {
    CheckLive();
    return expected_;
}
float HttpRequest::DownloadProgress() const {
    CheckLive();
    if (result_ != HttpResult::InProgress) return 1.0f;
    if (expected_ <= 0) return 0.0f;
    return std::min(1.0f, static_cast<float>(static_cast<double>(downloaded_) / static_cast<double>(expected_)));
}

void HttpRequest::Dispose() {
    if (disposed_) return;
    disposed_ = true;
    // The client's reference to a request in flight may be the last one: it goes last.
    std::shared_ptr<HttpRequest> client;
    if (transfer_) client = HttpClient::Cancel(*this);
    // The callback may own what owns this request: let it go after the rest.
    Completion dropped = std::move(completion_);
    completion_ = nullptr;
    std::vector<uint8_t>().swap(response_);
    std::vector<uint8_t>().swap(body_);
    headers_.clear();
}

// ---------------------------------------------------------------------------
// libcurl callbacks: they only store bytes; no user code runs inside libcurl.

struct HttpClientAccess {
    // Keeps the last status line (after redirects and interim responses, the final one).
    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<HttpRequest::Transfer*>(user);
        const size_t length = size * count;
        std::string_view line = TrimLine(std::string_view(data, length));
        if (line.starts_with("HTTP/")) t->statusLine.assign(line);
        return length;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* request = static_cast<HttpRequest*>(user);
        HttpRequest::Transfer& t = *request->transfer_;
        const size_t length = size * count;
        if (!t.bodyStarted) {
            t.bodyStarted = true;
            long code = 0;
            curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &code);
            curl_off_t announced = -1;
            curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
            request->status_ = code;
            request->expected_ = announced >= 0 ? announced : -1;
            t.errorBody = !request->downloadFile_.empty() && code >= 400;
            if (!t.errorBody && announced >= 0 && static_cast<uint64_t>(announced) > request->maxBody_)
                return TooLong(*request);
            if (!request->downloadFile_.empty() && !t.errorBody) {
                t.file = std::fopen(request->downloadFile_.c_str(), "wb");
                if (!t.file) {
                    t.writeError = "Cannot write the download file: " + std::generic_category().message(errno);
                    return CURL_WRITEFUNC_ERROR;
                }
                t.wroteFile = true;
            } else if (announced > 0) {
                const curl_off_t cap = t.errorBody ? static_cast<curl_off_t>(HttpRequest::kErrorBodyKept) : kMaxReserve;
                request->response_.reserve(static_cast<size_t>(std::min(announced, cap)));
            }
        }
        if (t.errorBody) {
            // The start is enough for the message; the rest is not waited for.
            const size_t kept = std::min(length, HttpRequest::kErrorBodyKept - request->response_.size());
            request->response_.insert(request->response_.end(), data, data + kept);
            request->downloaded_ += kept;
            if (request->response_.size() < HttpRequest::kErrorBodyKept) return length;
            t.errorCut = true;
            return CURL_WRITEFUNC_ERROR;
        }
        if (length > request->maxBody_ - request->downloaded_) return TooLong(*request);
        if (t.file) {
            if (std::fwrite(data, 1, length, t.file) != length) {
                t.writeError = "Cannot write the download file: " + std::generic_category().message(errno);
                return CURL_WRITEFUNC_ERROR;
            }
        } else {
            request->response_.insert(request->response_.end(), data, data + length);
        }
        request->downloaded_ += length;
        return length;
    }

    static size_t TooLong(HttpRequest& request) {
        request.transfer_->writeError = "The response body is longer than " + std::to_string(request.maxBody_) + " bytes";
        return CURL_WRITEFUNC_ERROR;
    }

    // Moves the outcome into the request and gives libcurl's handles back.
    static void Finish(HttpRequest& request, CURLcode code) {
        HttpRequest::Transfer& t = *request.transfer_;
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        request.status_ = status;
        if (request.expected_ < 0) {
            curl_off_t announced = -1;
            curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
            if (announced >= 0) request.expected_ = announced;
        }
        if (t.file && std::fclose(std::exchange(t.file, nullptr)) != 0 && code == CURLE_OK && t.writeError.empty())
            t.writeError = "Cannot write the download file: " + std::generic_category().message(errno);
        if ((code != CURLE_OK && !t.errorCut) || !t.writeError.empty()) {
            request.result_ = HttpResult::ConnectionError;
            if (!t.writeError.empty()) request.error_ = std::move(t.writeError);
            else if (t.errorBuffer[0]) request.error_ = t.errorBuffer;
            else request.error_ = curl_easy_strerror(code);
            RemovePartialFile(request);
        } else if (status >= 400) {
            request.result_ = HttpResult::HttpError;
            request.error_ = t.statusLine.empty() ? "HTTP " + std::to_string(status) : t.statusLine;
        } else {
            request.result_ = HttpResult::Success;
            if (!request.downloadFile_.empty() && !t.wroteFile) {
                // A success without a body still leaves its (empty) file.
                if (std::FILE* f = std::fopen(request.downloadFile_.c_str(), "wb")) std::fclose(f);
            }
        }
        Release(request);
    }

    static void Abort(HttpRequest& request) {
        HttpRequest::Transfer& t = *request.transfer_;
        if (t.file) std::fclose(std::exchange(t.file, nullptr));
        RemovePartialFile(request);
        request.result_ = HttpResult::ConnectionError;
        request.error_ = "Request aborted";
        Release(request);
    }

    static void RemovePartialFile(HttpRequest& request) {
        if (!request.transfer_->wroteFile) return;
        std::error_code ignored;
        std::filesystem::remove(request.downloadFile_, ignored);
        request.transfer_->wroteFile = false;
    }

    static void Release(HttpRequest& request) {
        std::unique_ptr<HttpRequest::Transfer> t = std::move(request.transfer_);
        GiveBackEasy(t->easy);
        curl_slist_free_all(t->headers);
        std::vector<uint8_t>().swap(request.body_);
    }

    static HttpRequest::Transfer* TransferOf(HttpRequest& request) { return request.transfer_.get(); }
    static void SetTransfer(HttpRequest& request, std::unique_ptr<HttpRequest::Transfer> t) {
        request.transfer_ = std::move(t);
    }
    static HttpRequest::Completion TakeCompletion(HttpRequest& request) {
        HttpRequest::Completion c = std::move(request.completion_);
        request.completion_ = nullptr;
        return c;
    }
    static void Configure(HttpRequest& request, HttpRequest::Transfer& t);
};

void HttpClientAccess::Configure(HttpRequest& request, HttpRequest::Transfer& t) {
    CURL* e = t.easy;
    curl_easy_setopt(e, CURLOPT_URL, request.url_.c_str());
    curl_easy_setopt(e, CURLOPT_PRIVATE, &request);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpClientAccess::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &request);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpClientAccess::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    if (request.timeout_ > 0) {
        curl_easy_setopt(e, CURLOPT_TIMEOUT, static_cast<long>(request.timeout_));
    } else {
        // No limit on the whole transfer, but on silence: less than a byte a second
        // over the stall limit ends it.
        const long stall = State().defaultTimeout;
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, stall);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, stall);
    }
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // A server's redirect may not lead to a local file.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 32L);
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");

    const bool hasBody = !request.body_.empty();
    auto setBody = [&] {
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body_.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body_.empty() ? "" : reinterpret_cast<const char*>(request.body_.data()));
    };
    switch (request.method_) {
        case HttpMethod::Get:
            if (hasBody) {
                setBody();
                curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "GET");
            } else {
                curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
            }
            break;
        case HttpMethod::Post: setBody(); break;
        case HttpMethod::Put:
            setBody();
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "PUT");
            break;
        case HttpMethod::Delete:
            if (hasBody) setBody();
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "DELETE");
            break;
        case HttpMethod::Head: curl_easy_setopt(e, CURLOPT_NOBODY, 1L); break;
    }

    bool expectSet = false;
    std::string line;
    for (const auto& [name, value] : request.headers_) {
        line.assign(name);
        // "Name;" is libcurl's form of a header with an empty value.
        if (value.empty()) {
            line += ';';
        } else {
            line += ": ";
            line += value;
        }
        curl_slist* next = curl_slist_append(t.headers, line.c_str());
        if (!next) throw System::InvalidOperationException("Out of memory");
        t.headers = next;
        if (IEquals(name, "Expect")) expectSet = true;
    }
    // libcurl would wait up to a second for "100 Continue" before a large body.
    if (!expectSet && request.method_ != HttpMethod::Head && (hasBody || request.method_ == HttpMethod::Post)) {
        curl_slist* next = curl_slist_append(t.headers, "Expect:");
        if (!next) throw System::InvalidOperationException("Out of memory");
        t.headers = next;
    }
    if (t.headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
}

// ---------------------------------------------------------------------------
// Client

void HttpClient::Start(const std::shared_ptr<HttpRequest>& request) {
    ClientState& s = State();
    if (!s.pump) s.pump = EngineHost::AddFramePump("HttpClient", [] { HttpClient::Poll(); });
    if (!s.multi) {
        s.multi = curl_multi_init();
        if (!s.multi) throw System::InvalidOperationException("Cannot start the HTTP client");
    }
    auto transfer = std::make_unique<HttpRequest::Transfer>();
    transfer->easy = TakeEasy();
    if (!transfer->easy) throw System::InvalidOperationException("Cannot start an HTTP transfer");
    HttpRequest::Transfer& t = *transfer;
    HttpClientAccess::SetTransfer(*request, std::move(transfer));
    try {
        HttpClientAccess::Configure(*request, t);
        if (curl_multi_add_handle(s.multi, t.easy) != CURLM_OK)
            throw System::InvalidOperationException("Cannot start an HTTP transfer");
    } catch (...) {
        HttpClientAccess::Release(*request);
        throw;
    }
    t.slot = s.inFlight.size();
    s.inFlight.push_back(request);
}

namespace {
// Takes a request out of the in-flight list (the last one moves into its slot).
std::shared_ptr<HttpRequest> TakeInFlight(ClientState& s, size_t slot) {
    std::shared_ptr<HttpRequest> taken = std::move(s.inFlight[slot]);
    if (slot + 1 != s.inFlight.size()) {
        s.inFlight[slot] = std::move(s.inFlight.back());
        HttpClientAccess::TransferOf(*s.inFlight[slot])->slot = slot;
    }
    s.inFlight.pop_back();
    return taken;
}
}  // namespace

std::shared_ptr<HttpRequest> HttpClient::Cancel(HttpRequest& request) {
    ClientState& s = State();
    HttpRequest::Transfer* t = HttpClientAccess::TransferOf(request);
    curl_multi_remove_handle(s.multi, t->easy);
    std::shared_ptr<HttpRequest> reference = TakeInFlight(s, t->slot);
    HttpClientAccess::Abort(request);
    return reference;
}

void HttpClient::Poll() {
    ClientState& s = State();
    if (s.inFlight.empty() || s.polling) return;
    s.polling = true;
    struct Unmark {
        ClientState& s;
        ~Unmark() { s.polling = false; }
    } unmark{s};

    int running = 0;
    curl_multi_perform(s.multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(s.multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        CURL* easy = message->easy_handle;
        const CURLcode code = message->data.result;
        HttpRequest* raw = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
        curl_multi_remove_handle(s.multi, easy);
        std::shared_ptr<HttpRequest> request = TakeInFlight(s, HttpClientAccess::TransferOf(*raw)->slot);
        HttpClientAccess::Finish(*request, code);
        s.finished.push_back(std::move(request));
    }

    // A callback may dispose any request, send new ones or reset the client; the list
    // keeps each finished request alive until its turn.
    const uint64_t epoch = s.epoch;
    for (size_t i = 0; i < s.finished.size(); ++i) {
        std::shared_ptr<HttpRequest> request = std::move(s.finished[i]);
        HttpRequest::Completion completion = HttpClientAccess::TakeCompletion(*request);
        if (!completion || s.epoch != epoch) continue;
        try {
            completion(request);
        } catch (...) {
            UnhandledError::Report(std::current_exception());
        }
    }
    s.finished.clear();
}

size_t HttpClient::InFlight() { return State().inFlight.size(); }

int32_t HttpClient::DefaultTimeout() { return State().defaultTimeout; }

void HttpClient::SetDefaultTimeout(int32_t seconds) {
    if (seconds < 1) throw System::ArgumentOutOfRangeException("seconds");
    State().defaultTimeout = seconds;
}

void HttpClient::Reset() {
    ClientState& s = State();
    ++s.epoch;
    s.defaultTimeout = kDefaultTimeout;
    std::vector<std::shared_ptr<HttpRequest>> cancelled = std::move(s.inFlight);
    s.inFlight.clear();
    std::vector<HttpRequest::Completion> dropped;
    for (const auto& request : cancelled) {
        curl_multi_remove_handle(s.multi, HttpClientAccess::TransferOf(*request)->easy);
        HttpClientAccess::Abort(*request);
        dropped.push_back(HttpClientAccess::TakeCompletion(*request));
    }
    for (CURL* easy : s.spare) curl_easy_cleanup(easy);
    s.spare.clear();
    if (s.multi) curl_multi_cleanup(std::exchange(s.multi, nullptr));
    // Callbacks and requests are released last: their owners may come back to the client.
    dropped.clear();
    cancelled.clear();
}

std::string HttpClient::UrlForLog(std::string_view url) {
    url = url.substr(0, url.find_first_of("?#"));
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) return std::string(url);
    const size_t authority = schemeEnd + 3;
    const size_t authorityEnd = std::min(url.find('/', authority), url.size());
    const size_t at = url.substr(authority, authorityEnd - authority).rfind('@');
    if (at == std::string_view::npos) return std::string(url);
    std::string text(url.substr(0, authority));
    text += url.substr(authority + at + 1);
    return text;
}

}  // namespace Norq::Platform
