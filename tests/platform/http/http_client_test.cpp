/*
 * Runs HttpClient and HttpRequest against a local test server, with frames stepped by the tests
 * themselves. A typical test defines routes, builds a request on the server's address, sends it,
 * pumps until it is done, and then checks both the request and what the server recorded. Tests
 * that need two requests to finish in the same poll use local files instead of the server. The
 * requests in flight, the default time-out and the hook for unhandled errors are shared by the
 * whole process, so the fixture resets them after each test.
 */
#include "platform/http/http_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <thread>

#include "platform/core/exceptions.h"
#include "platform/engine/frame_driver.h"
#include "platform/engine/host.h"
#include "platform/engine/unhandled_error.h"
#include "support/host_pump.h"
#include "support/test_http_server.h"

namespace Norq::Platform {
namespace {

using Norq::Testing::HttpRoute;
using Norq::Testing::PumpUntil;
using Norq::Testing::TestHttpServer;
using ::testing::HasSubstr;
using ::testing::Not;
using RequestPtr = std::shared_ptr<HttpRequest>;

// A string literal passed here ends at its first zero byte, so callers with binary data pass a
// std::string built with an explicit length.
std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

class HttpClientTest : public ::testing::Test {
protected:
    // This runs after the test body has returned, when the locals that callbacks captured by
    // reference are gone. Reset cancels without running callbacks, so none of them is touched.
    void TearDown() override {
        HttpClient::Reset();
        UnhandledError::ResetHook();
    }

    // Sends and pumps until the callback ran.
    RequestPtr Run(RequestPtr request) {
        // Waits for the callback instead of IsDone, so whatever the callback does has happened on
        // return. The request must not have been sent yet, as Run supplies the callback itself.
        // The check below is an EXPECT because gtest's ASSERT macros work only in functions that
        // return void.
        bool done = false;
        request->Send([&](const RequestPtr&) { done = true; });
        EXPECT_TRUE(PumpUntil(driver, [&] { return done; }));
        return request;
    }

    std::filesystem::path TempFile(const std::string& name) {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        auto dir = std::filesystem::temp_directory_path() / ("norq_http_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        // The same folder is added at every call. That does no harm: remove_all on a path that no
        // longer exists removes nothing and reports no error.
        dirs_.push_back(dir);
        return dir / name;
    }
    ~HttpClientTest() override {
        for (const auto& d : dirs_) std::filesystem::remove_all(d);
    }

    VirtualFrameDriver driver;
    TestHttpServer server;
    std::vector<std::filesystem::path> dirs_;
};

TEST_F(HttpClientTest, GetCompletesInsideALaterPollWithStatusAndBody) {
    server.Route("GET", "/hello", {.status = 200, .headers = {{"X-Kind", "greeting"}}, .body = "你好"});
    auto request = HttpRequest::Get(server.Url("/hello?a=1"));
    int calls = 0;
    RequestPtr seen;
    request->Send([&](const RequestPtr& r) {
        ++calls;
        seen = r;
    });
    // Send only starts the transfer. The callback must wait for a later poll, so a caller can
    // finish its own setup after Send.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(HttpClient::InFlight(), 1u);
    EXPECT_EQ(request->Result(), HttpResult::InProgress);
    ASSERT_TRUE(PumpUntil(driver, [&] { return calls > 0; }));

    EXPECT_EQ(calls, 1);
    // The callback receives the very object that was sent, not a copy of it.
    EXPECT_EQ(seen, request);
    EXPECT_EQ(HttpClient::InFlight(), 0u);
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->Result(), HttpResult::Success);
    EXPECT_EQ(request->ResponseCode(), 200);
    EXPECT_EQ(request->Error(), "");
    EXPECT_EQ(request->Text(), "你好");
    EXPECT_EQ(request->Bytes(), Bytes("你好"));
    EXPECT_EQ(request->DownloadProgress(), 1.0f);
    // Each of the two characters takes three bytes in UTF-8, so the length is 6.
    EXPECT_EQ(request->ExpectedBytes(), 6);
    EXPECT_EQ(server.Requests().at(0).target, "/hello?a=1");
}

TEST_F(HttpClientTest, TheClientIsAFramePumpAndAHostResetCancelsWhatIsInFlight) {
    server.Route("GET", "/x", {.body = "x"});
    // The five-second delay keeps this request in flight while the fast one completes, so the
    // reset has something to cancel.
    server.Route("GET", "/slow", {.body = "late", .delay = std::chrono::seconds(5)});
    bool slowCalled = false;
    auto slow = HttpRequest::Get(server.Url("/slow"));
    slow->Send([&](const RequestPtr&) { slowCalled = true; });
    auto fast = HttpRequest::Get(server.Url("/x"));
    fast->Send();
    // Frames alone move the transfers: nothing here calls Poll.
    ASSERT_TRUE(driver.RunUntil([&] {
        // The server needs real time to answer, so each round sleeps a little between frames.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return fast->IsDone();
    }, 5000));
    EXPECT_EQ(fast->Text(), "x");

    EngineHost::Reset();
    // Resetting the host reaches the client as well: the slow request leaves the list and ends
    // with an error.
    EXPECT_EQ(HttpClient::InFlight(), 0u);
    EXPECT_EQ(slow->Error(), "Request aborted");
    // The first request after the reset registers the pump again.
    auto again = Run(HttpRequest::Get(server.Url("/x")));
    EXPECT_EQ(again->Text(), "x");
    // Checked only now, because the request above pumped further frames in which a late callback
    // could have run.
    EXPECT_FALSE(slowCalled);
}

// What the server sees of each method and body.
TEST_F(HttpClientTest, MethodsAndBodiesAsTheServerSeesThem) {
    struct Case {
        const char* name;
        // Builds an unsent request for the given address; the loop below sends it through Run.
        std::function<RequestPtr(const std::string&)> make;
        const char* method;
        const char* body;
    };
    const Case cases[] = {
        {"get", [](const std::string& u) { return HttpRequest::Get(u); }, "GET", ""},
        {"get with body",
         [](const std::string& u) {
             auto r = HttpRequest::Get(u);
             r->SetBody(Bytes("raw"));
             return r;
         },
         "GET", "raw"},
        {"post text", [](const std::string& u) { return HttpRequest::Post(u, "a=1&b=2"); }, "POST", "a=1&b=2"},
        {"post empty", [](const std::string& u) { return HttpRequest::Post(u, ""); }, "POST", ""},
        {"post bytes replace text",
         [](const std::string& u) {
             // The text goes in first, to show that SetBody replaces it and does not append to it.
             auto r = HttpRequest::Post(u, "text");
             r->SetBody(Bytes(std::string("\0\x01\xff", 3)));
             return r;
         },
         "POST", "\0\x01\xff"},
        {"put", [](const std::string& u) { return HttpRequest::Put(u, "{\"k\":1}"); }, "PUT", "{\"k\":1}"},
        {"put empty", [](const std::string& u) { return HttpRequest::Put(u, ""); }, "PUT", ""},
        {"delete", [](const std::string& u) { return HttpRequest::Delete(u); }, "DELETE", ""},
        {"delete with body",
         [](const std::string& u) {
             auto r = HttpRequest::Delete(u);
             r->SetBody(Bytes("gone"));
             return r;
         },
         "DELETE", "gone"},
        {"head ignores a body",
         [](const std::string& u) {
             // A HEAD request accepts a body without complaint, but the server must not receive
             // it.
             auto r = HttpRequest::Head(u);
             r->SetBody(Bytes("never"));
             return r;
         },
         "HEAD", ""},
    };
    // With an empty method the one route answers every case, from GET to HEAD.
    server.Route("", "/m", {.body = "ok"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one server, so the count is taken relative to the requests of earlier
        // cases.
        const size_t before = server.RequestCount();
        auto request = Run(c.make(server.Url("/m")));
        EXPECT_EQ(request->Result(), HttpResult::Success);
        // The route has the body "ok" for HEAD too, but a response to HEAD carries none.
        EXPECT_EQ(request->Text(), std::string(c.method) == "HEAD" ? "" : "ok");
        ASSERT_EQ(server.RequestCount(), before + 1);
        const auto seen = server.Requests().back();
        EXPECT_EQ(seen.method, c.method);
        // The expected bytes start with a zero, so the C string in the table would read as empty.
        // This case gets its three bytes with an explicit length.
        const std::string body = std::string(c.name) == "post bytes replace text" ? std::string("\0\x01\xff", 3) : c.body;
        EXPECT_EQ(seen.body, body);
        // With an Expect header a client may hold back the body until the server sends an interim
        // reply, which costs time.
        EXPECT_FALSE(seen.Header("Expect").has_value());
    }
}

TEST_F(HttpClientTest, HeadersGoInTheOrderSetAndARepeatedNameKeepsItsPlace) {
    server.Route("GET", "/h", {});
    auto request = HttpRequest::Get(server.Url("/h"));
    request->SetRequestHeader("X-B", "1");
    request->SetRequestHeader("X-A", "2");
    // Names are compared without regard to case, so this changes the value of X-B from 1 to 3. The
    // header keeps its first place and its first spelling.
    request->SetRequestHeader("x-b", "3");
    // An empty value is still a header and must reach the server, not be dropped.
    request->SetRequestHeader("X-Empty", "");
    Run(request);

    const auto seen = server.Requests().at(0);
    std::vector<std::pair<std::string, std::string>> ours;
    // Leaves out the headers the client adds by itself. The prefix is case-sensitive, so a header
    // sent as "x-b" would be missing here and fail the comparison.
    for (const auto& h : seen.headers)
        if (h.first.starts_with("X-")) ours.push_back(h);
    EXPECT_EQ(ours, (std::vector<std::pair<std::string, std::string>>{{"X-B", "3"}, {"X-A", "2"}, {"X-Empty", ""}}));
}

TEST_F(HttpClientTest, HeaderTextThatWouldBreakTheHeaderBlockIsRefused) {
    auto request = HttpRequest::Get(server.Url("/h"));
    // An empty name, a space or a colon breaks the name. A line break in the value would end the
    // header, and "X-Injected: 1" would go out as a header of its own. The zero byte needs the
    // explicit length to survive in the string.
    const std::pair<std::string, std::string> bad[] = {
        {"", "v"}, {"Bad Name", "v"}, {"Bad:Name", "v"}, {"X-A", "v\r\nX-Injected: 1"}, {"X-A", "v\nw"},
        {"X-A", std::string("v\0w", 3)},
    };
    for (const auto& [name, value] : bad) {
        SCOPED_TRACE(name);
        EXPECT_THROW(request->SetRequestHeader(name, value), System::ArgumentException);
    }
    // A refused header is not stored, so the request keeps no part of it.
    EXPECT_TRUE(request->RequestHeaders().empty());
}

TEST_F(HttpClientTest, AnAddressThatIsNotAnAbsoluteWebOrFileUrlIsAFormatErrorWithoutTheQuery) {
    // Get itself raises, before anything is sent. Two of the addresses carry "secret" in their
    // query, which must not turn up in the message, since messages tend to end in logs.
    for (const char* url : {"", "/Api/Ping", "ftp://127.0.0.1/x", "127.0.0.1:80/x?token=secret", "http://bad host/?token=secret"}) {
        SCOPED_TRACE(url);
        try {
            HttpRequest::Get(url);
            ADD_FAILURE() << "accepted";
        } catch (const System::FormatException& e) {
            EXPECT_THAT(e.Message(), HasSubstr("Invalid URI"));
            EXPECT_THAT(e.Message(), Not(HasSubstr("secret")));
        }
    }
}

TEST_F(HttpClientTest, UrlForLogKeepsSchemeHostPortAndPathOnly) {
    // The text ends at the first '?' or '#', whichever comes first. User and password before the
    // host are dropped, while an '@' inside the path stays. Relative and empty addresses are
    // accepted here, although Get refuses them.
    const std::pair<const char*, const char*> cases[] = {
        {"http://127.0.0.1:5143/Api/AdReward?user_id=42&sign=abc", "http://127.0.0.1:5143/Api/AdReward"},
        {"https://user:pw@example.com/a/b?x#frag", "https://example.com/a/b"},
        {"https://example.com/a#frag?x", "https://example.com/a"},
        {"http://example.com?q=1", "http://example.com"},
        {"http://example.com/mail@home?q", "http://example.com/mail@home"},
        {"/Api/Login?name=x", "/Api/Login"},
        {"", ""},
    };
    for (const auto& [url, shown] : cases) EXPECT_EQ(HttpClient::UrlForLog(url), shown) << url;
}

TEST_F(HttpClientTest, SendingTwiceOrChangingASentRequestIsRefused) {
    server.Route("GET", "/x", {});
    auto request = HttpRequest::Get(server.Url("/x"));
    request->Send();
    // From Send onwards the request is fixed: a second Send and each of the three setters tried
    // here raise, and the transfer goes on undisturbed.
    EXPECT_THROW(request->Send(), System::InvalidOperationException);
    EXPECT_THROW(request->SetTimeout(3), System::InvalidOperationException);
    EXPECT_THROW(request->SetRequestHeader("A", "b"), System::InvalidOperationException);
    EXPECT_THROW(request->SetBody(Bytes("x")), System::InvalidOperationException);
    // A request sent without a callback still finishes.
    ASSERT_TRUE(PumpUntil(driver, [&] { return request->IsDone(); }));
    EXPECT_EQ(request->Result(), HttpResult::Success);

    // The client holds a shared reference to a request while it is in flight. An object on the
    // stack has no shared owner to take that reference from, so Send refuses it.
    HttpRequest unowned(HttpMethod::Get, server.Url("/x"));
    EXPECT_THROW(unowned.Send(), System::InvalidOperationException);
}

TEST_F(HttpClientTest, FailuresEndAsConnectionOrHttpErrors) {
    server.Route("GET", "/missing", {.status = 404, .body = "{\"error\":\"none\"}"});
    // Answers after five seconds, well beyond the one-second time-out its case sets.
    server.Route("GET", "/slow", {.body = "late", .delay = std::chrono::seconds(5)});
    // Announces 1000 bytes but closes after 100. The chunked route below announces no length, so
    // there only the missing end of the chunks shows that the body is incomplete.
    server.Route("GET", "/cut", {.body = std::string(1000, 'x'), .dropAfter = 100});
    server.Route("GET", "/cut-chunked", {.body = std::string(1000, 'x'), .dropAfter = 100, .chunked = true});
    struct Case {
        std::string url;
        int32_t timeout;
        HttpResult result;
        int64_t status;
        const char* error;
    };
    // The status is what arrived before the failure: 200 for the cut bodies, whose headers came
    // through, and 0 where no response came at all. A status of 200 therefore does not mean
    // success; the result decides.
    const Case cases[] = {
        {server.Url("/missing"), 0, HttpResult::HttpError, 404, "HTTP/1.1 404 Not Found"},
        {server.Url("/slow"), 1, HttpResult::ConnectionError, 0, "timed out"},
        {server.Url("/cut"), 0, HttpResult::ConnectionError, 200, "transfer closed"},
        {server.Url("/cut-chunked"), 0, HttpResult::ConnectionError, 200, ""},
        {"http://127.0.0.1:" + std::to_string(TestHttpServer::ClosedPort()) + "/x", 0, HttpResult::ConnectionError, 0,
         "Couldn't connect"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto request = HttpRequest::Get(c.url);
        request->SetTimeout(c.timeout);
        Run(request);
        EXPECT_EQ(request->Result(), c.result);
        EXPECT_EQ(request->ResponseCode(), c.status);
        EXPECT_THAT(request->Error(), HasSubstr(c.error));
        // Needed for the case with an empty expected text, because every string contains the empty
        // one.
        EXPECT_FALSE(request->Error().empty());
    }
}

TEST_F(HttpClientTest, HttpsRefusesAPeerItCannotVerify) {
    TestHttpServer tls(TestHttpServer::Transport::SelfSignedTls);
    tls.Route("GET", "/x", {.body = "secret"});
    auto request = Run(HttpRequest::Get(tls.Url("/x")));
    EXPECT_EQ(request->Result(), HttpResult::ConnectionError);
    EXPECT_THAT(request->Error(), HasSubstr("certificate"));
    EXPECT_TRUE(request->Bytes().empty());
    // The handshake fails before any HTTP is spoken, so the server records no request and none of
    // its body reaches the client.
    EXPECT_EQ(tls.RequestCount(), 0u);
}

TEST_F(HttpClientTest, AnHttpErrorKeepsItsBody) {
    server.Route("GET", "/missing", {.status = 404, .body = "{\"error\":\"none\"}"});
    auto request = Run(HttpRequest::Get(server.Url("/missing")));
    EXPECT_EQ(request->Text(), "{\"error\":\"none\"}");
}

TEST_F(HttpClientTest, ChunkedBodiesAndRedirectsArriveWhole) {
    const std::string big(200000, 'z');
    server.Route("GET", "/chunked", {.body = big, .pauseAfter = 1000, .pause = std::chrono::milliseconds(5), .chunked = true});
    // The request follows the redirect by itself, so the status, text and byte count below belong
    // to the final response, not to the 302.
    server.Route("GET", "/old", {.status = 302, .headers = {{"Location", "/chunked"}}});
    auto request = Run(HttpRequest::Get(server.Url("/old")));
    EXPECT_EQ(request->Result(), HttpResult::Success);
    EXPECT_EQ(request->ResponseCode(), 200);
    EXPECT_EQ(request->Text(), big);
    EXPECT_EQ(request->DownloadedBytes(), big.size());
}

TEST_F(HttpClientTest, APacedBodyShowsProgressOverSeveralPolls) {
    // Eight pieces 50 ms apart: a poll now and then, even on a busy machine, sees a few.
    server.Route("GET", "/paced", {.body = std::string(8000, 'p'), .bytesPerSecond = 20000});
    // At 20000 bytes a second the 8000 bytes take about 0.4 seconds, long enough for several polls
    // to see a part of them.
    auto request = HttpRequest::Get(server.Url("/paced"));
    request->Send();
    std::vector<float> progress;
    ASSERT_TRUE(PumpUntil(driver, [&] {
        // Taken before the check for the end, so the last sample is that of the finished request.
        progress.push_back(request->DownloadProgress());
        return request->IsDone();
    }));
    EXPECT_EQ(request->ExpectedBytes(), 8000);
    EXPECT_EQ(request->DownloadedBytes(), 8000u);
    // Some values strictly between nothing and done, never going back.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // Keeps the values from the first one above 0 up to, but without, the first 1. The set drops
    // repeats, so polls between which nothing arrived do not count twice.
    const std::set<float> between(std::find_if(progress.begin(), progress.end(), [](float p) { return p > 0; }),
                                  std::find(progress.begin(), progress.end(), 1.0f));
    EXPECT_GE(between.size(), 2u);
}

TEST_F(HttpClientTest, ADownloadFileGetsOnlyASuccessfulBody) {
    const std::string content(50000, 'd');
    server.Route("GET", "/bundle", {.body = content});
    server.Route("GET", "/empty", {.body = ""});
    server.Route("GET", "/missing", {.status = 404, .body = "not here"});
    server.Route("GET", "/cut", {.body = content, .dropAfter = 20000});
    auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    auto file = TempFile("bundle.bin");
    auto ok = HttpRequest::Get(server.Url("/bundle"));
    ok->SetDownloadFile(file);
    Run(ok);
    EXPECT_EQ(ok->Result(), HttpResult::Success);
    EXPECT_EQ(read(file), content);
    // A body that goes to a file is not kept in memory as well, though its bytes are still
    // counted.
    EXPECT_TRUE(ok->Bytes().empty());
    EXPECT_EQ(ok->DownloadedBytes(), content.size());

    auto emptyFile = TempFile("empty.bin");
    auto empty = HttpRequest::Get(server.Url("/empty"));
    empty->SetDownloadFile(emptyFile);
    Run(empty);
    // An empty body is still a success, so the file must exist, with no content.
    EXPECT_TRUE(std::filesystem::exists(emptyFile));
    EXPECT_EQ(std::filesystem::file_size(emptyFile), 0u);

    auto missingFile = TempFile("missing.bin");
    auto missing = HttpRequest::Get(server.Url("/missing"));
    missing->SetDownloadFile(missingFile);
    Run(missing);
    EXPECT_EQ(missing->Result(), HttpResult::HttpError);
    // The error body stays readable through the request and is kept out of the file, where it
    // could be taken for the content.
    EXPECT_EQ(missing->Text(), "not here");
    EXPECT_FALSE(std::filesystem::exists(missingFile));

    auto cutFile = TempFile("cut.bin");
    auto cut = HttpRequest::Get(server.Url("/cut"));
    cut->SetDownloadFile(cutFile);
    Run(cut);
    EXPECT_EQ(cut->Result(), HttpResult::ConnectionError);
    // 20000 of the 50000 bytes had arrived, yet no partial file is left under the chosen name.
    EXPECT_FALSE(std::filesystem::exists(cutFile));

    auto unwritable = HttpRequest::Get(server.Url("/bundle"));
    // The folder in between does not exist and is not created. The failure comes back as the
    // result of the request, not as an exception.
    unwritable->SetDownloadFile(TempFile("no-such-folder") / "x.bin");
    Run(unwritable);
    EXPECT_EQ(unwritable->Result(), HttpResult::ConnectionError);
    EXPECT_THAT(unwritable->Error(), HasSubstr("Cannot write the download file"));
}

// A request that sets no time-out gets the client's default; 0 lifts the limit on the
// whole transfer (a long download), yet a transfer on which nothing moves still ends.
// A silent server accepts the connection and never answers.
TEST_F(HttpClientTest, NoRequestWaitsForASilentServerForEver) {
    EXPECT_EQ(HttpClient::DefaultTimeout(), 30);
    EXPECT_EQ(HttpRequest::Get(server.Url("/x"))->Timeout(), 30);

    // Shortens the wait for the first case. Requests created from here on report 1 until they set
    // a time-out of their own.
    HttpClient::SetDefaultTimeout(1);
    server.Route("GET", "/silent", {.delay = std::chrono::hours(1)});
    server.Route("GET", "/stalls", {.body = std::string(1000, 's'), .pauseAfter = 100, .pause = std::chrono::hours(1)});
    server.Route("GET", "/long", {.body = std::string(6000, 'l'), .bytesPerSecond = 3000});
    struct Case {
        const char* target;
        // Empty and 0 mean different things: empty leaves the default in place, 0 removes the
        // limit on the whole transfer.
        std::optional<int32_t> timeout;  // none: the default
        HttpResult result;
        const char* error;
    };
    // The silent server is tried twice: with the default the total limit ends the request, with 0
    // only the check for a transfer that does not move can. The long body takes 6000 / 3000 = 2
    // seconds, twice the default, so its success shows that 0 really lifts the limit.
    const Case cases[] = {
        {"/silent", std::nullopt, HttpResult::ConnectionError, "timed out"},
        {"/silent", 0, HttpResult::ConnectionError, "too slow"},
        {"/stalls", 0, HttpResult::ConnectionError, "too slow"},
        {"/long", 0, HttpResult::Success, ""},  // two seconds, moving all along
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        auto request = HttpRequest::Get(server.Url(c.target));
        EXPECT_EQ(request->Timeout(), 1);
        if (c.timeout) request->SetTimeout(*c.timeout);
        Run(request);
        EXPECT_EQ(request->Result(), c.result);
        EXPECT_THAT(request->Error(), HasSubstr(c.error));
    }
    // Reset also restores the default time-out, so the shortened one does not reach the tests that
    // follow.
    HttpClient::Reset();
    EXPECT_EQ(HttpClient::DefaultTimeout(), 30);
}

// A download keeps a few KiB of an error body for the message and cuts the transfer
// there: the server below would stall after 64 KiB of its 8 MiB.
TEST_F(HttpClientTest, ADownloadKeepsTheStartOfAnErrorBodyAndCutsTheTransfer) {
    std::string body(8 << 20, 'e');
    // Marks the beginning, so the comparison below shows that the first bytes were kept and not
    // later ones.
    body.replace(0, 5, "start");
    server.Route("GET", "/broken", {.status = 500, .body = body, .pauseAfter = 64 << 10, .pause = std::chrono::hours(1)});
    auto file = TempFile("broken.bin");
    auto request = HttpRequest::Get(server.Url("/broken"));
    request->SetDownloadFile(file);
    Run(request);
    // The client itself cuts this transfer, yet the result must stay an HTTP error with its status
    // and not become a connection error.
    EXPECT_EQ(request->Result(), HttpResult::HttpError);
    EXPECT_EQ(request->ResponseCode(), 500);
    EXPECT_EQ(request->Error(), "HTTP/1.1 500 Internal Server Error");
    EXPECT_EQ(request->Text(), body.substr(0, HttpRequest::kErrorBodyKept));
    // Only the bytes kept are counted, not those that arrived before the cut and were dropped.
    EXPECT_EQ(request->DownloadedBytes(), HttpRequest::kErrorBodyKept);
    EXPECT_FALSE(std::filesystem::exists(file));
}

// No byte beyond the maximum body size is kept or written, announced or not; the
// transfer ends at the first byte over it.
TEST_F(HttpClientTest, AMaximumBodySizeCutsTheTransferBeforeAnyByteBeyondIt) {
    const std::string content(50000, 'm');
    server.Route("GET", "/announced", {.body = content});
    // The first 700 bytes fit the limit of 1000, and the pause lets polls see them before the rest
    // goes beyond it. No length is announced, so only counting can find the excess.
    server.Route("GET", "/chunked", {.body = content, .pauseAfter = 700, .pause = std::chrono::milliseconds(50), .chunked = true});
    server.Route("GET", "/paced", {.body = content.substr(0, 3000), .bytesPerSecond = 20000});
    // Exactly as long as the limit, which must still succeed.
    server.Route("GET", "/exact", {.body = content.substr(0, 1000)});
    struct Case {
        const char* target;
        bool toFile;
        HttpResult result;
    };
    const Case cases[] = {
        {"/announced", true, HttpResult::ConnectionError}, {"/announced", false, HttpResult::ConnectionError},
        {"/chunked", true, HttpResult::ConnectionError},   {"/chunked", false, HttpResult::ConnectionError},
        {"/paced", true, HttpResult::ConnectionError},     {"/exact", true, HttpResult::Success},
        {"/exact", false, HttpResult::Success},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + (c.toFile ? " to a file" : " to memory"));
        auto file = TempFile("limited.bin");
        auto request = HttpRequest::Get(server.Url(c.target));
        request->SetMaxBodySize(1000);
        if (c.toFile) request->SetDownloadFile(file);
        request->Send();
        // The largest size the file had at any poll. Looking only at the end would miss a file
        // that grew too long and was then removed.
        uint64_t largest = 0;
        ASSERT_TRUE(PumpUntil(driver, [&] {
            std::error_code ec;
            if (c.toFile) largest = std::max<uint64_t>(largest, std::filesystem::file_size(file, ec) * !ec);
            return request->IsDone();
        }));
        EXPECT_LE(largest, 1000u);
        EXPECT_LE(request->DownloadedBytes(), 1000u);
        EXPECT_LE(request->Bytes().size(), 1000u);
        EXPECT_EQ(request->Result(), c.result);
        if (c.result == HttpResult::Success) {
            EXPECT_EQ(request->DownloadedBytes(), 1000u);
        } else {
            EXPECT_EQ(request->Error(), "The response body is longer than 1000 bytes");
            EXPECT_FALSE(std::filesystem::exists(file));
        }
        // All cases use the same name, so a file left by a success could be taken for the output
        // of a later case.
        std::filesystem::remove(file);
    }
}

TEST_F(HttpClientTest, FileUrlsAreRead) {
    auto file = TempFile("local.txt");
    // The temporary stream is closed at the end of this statement, so the content is on disk
    // before the request reads it.
    std::ofstream(file) << "local content";
    auto request = Run(HttpRequest::Get("file://" + file.string()));
    EXPECT_EQ(request->Result(), HttpResult::Success);
    EXPECT_EQ(request->Text(), "local content");

    auto absent = Run(HttpRequest::Get("file://" + (file.parent_path() / "absent.txt").string()));
    // A file URL has no HTTP status to report, so a missing file counts as a connection error.
    EXPECT_EQ(absent->Result(), HttpResult::ConnectionError);
}

TEST_F(HttpClientTest, EveryReaderOfADisposedRequestRaises) {
    server.Route("GET", "/x", {.body = "x"});
    auto request = Run(HttpRequest::Get(server.Url("/x")));
    request->Dispose();
    request->Dispose();  // twice is fine
    EXPECT_TRUE(request->IsDisposed());
    // The list includes the address, method and time-out, which do not depend on a response, and
    // also Send and SetTimeout. IsDisposed, used above, still answers.
    const std::function<void()> readers[] = {
        [&] { (void)request->Result(); },        [&] { (void)request->Error(); },
        [&] { (void)request->ResponseCode(); },  [&] { (void)request->Bytes(); },
        [&] { (void)request->Text(); },          [&] { (void)request->DownloadProgress(); },
        [&] { (void)request->DownloadedBytes(); }, [&] { (void)request->ExpectedBytes(); },
        [&] { (void)request->IsDone(); },        [&] { (void)request->Url(); },
        [&] { (void)request->Method(); },        [&] { (void)request->Timeout(); },
        [&] { request->Send(); },                [&] { request->SetTimeout(1); },
    };
    for (const auto& read : readers) EXPECT_THROW(read(), System::ObjectDisposedException);
}

TEST_F(HttpClientTest, DisposingARequestInFlightCancelsItAndItsCallbackNeverRuns) {
    server.Route("GET", "/slow", {.delay = std::chrono::seconds(5)});
    server.Route("GET", "/fast", {.body = "f"});
    auto slow = HttpRequest::Get(server.Url("/slow"));
    bool slowCalled = false;
    slow->Send([&](const RequestPtr&) { slowCalled = true; });
    // Completes while the slow request is still waiting, so the Dispose below meets a transfer
    // that has been polled.
    auto fast = Run(HttpRequest::Get(server.Url("/fast")));
    slow->Dispose();
    EXPECT_EQ(HttpClient::InFlight(), 0u);
    // Gives a callback that was wrongly kept a few frames in which to run.
    driver.StepFrames(5);
    EXPECT_FALSE(slowCalled);
    EXPECT_EQ(fast->Text(), "f");
}

TEST_F(HttpClientTest, DisposingARequestThatOnlyTheClientStillHoldsTouchesNothingFreed) {
    server.Route("GET", "/slow", {.delay = std::chrono::seconds(5)});
    HttpRequest* unowned = nullptr;
    {
        auto request = HttpRequest::Get(server.Url("/slow"));
        // A raw pointer that owns nothing. After this block it is valid only as long as the client
        // holds its reference.
        unowned = request.get();
        request->Send([](const RequestPtr&) {});
    }
    driver.Step();
    // The client keeps a request in flight alive; cancelling drops that last reference.
    unowned->Dispose();
    // The object may be gone by now, so the test asks the client and no longer uses the pointer.
    EXPECT_EQ(HttpClient::InFlight(), 0u);
}

// Two requests that end in one poll: a local file is read whole inside the poll that
// first moves its transfer, so nothing races a server's timing.
class HttpClientBatchTest : public HttpClientTest {
protected:
    // Both files are written and closed before the first Send, and both members are set by then,
    // so a callback can tell the two requests apart. Callbacks run in a later poll, never inside
    // Send.
    void SendPair(HttpRequest::Completion first, HttpRequest::Completion second) {
        const auto fileA = TempFile("a.txt");
        const auto fileB = TempFile("b.txt");
        std::ofstream(fileA) << "a";
        std::ofstream(fileB) << "b";
        a = HttpRequest::Get("file://" + fileA.string());
        b = HttpRequest::Get("file://" + fileB.string());
        a->Send(std::move(first));
        b->Send(std::move(second));
    }
    // Inside a callback: whether the other request of the pair has ended in this poll too.
    bool OtherIsDone(const RequestPtr& r) const { return (r == a ? b : a)->IsDone(); }
    // Held by the fixture, so both requests outlive their callbacks and one callback can reach the
    // other request.
    RequestPtr a, b;
};

TEST_F(HttpClientBatchTest, ACallbackErrorGoesToTheHostReportAndTheOtherCallbacksStillRun) {
    std::vector<std::string> reports;
    // The hook writes to a local vector, so it must not outlive this test; TearDown takes it out.
    UnhandledError::SetHook([&](std::exception_ptr e) { reports.push_back(System::ExceptionMessage(e)); });
    int calls = 0;
    auto failing = [&](const RequestPtr&) {
        ++calls;
        throw System::InvalidOperationException("callback broke");
    };
    SendPair(failing, failing);
    driver.Step();
    EXPECT_EQ(calls, 2);
    // One report for each callback: the error of the first neither stops the second nor hides its
    // error.
    EXPECT_EQ(reports, (std::vector<std::string>{"callback broke", "callback broke"}));
    EXPECT_EQ(HttpClient::InFlight(), 0u);
}

TEST_F(HttpClientBatchTest, ACallbackMayDisposeAnotherFinishedRequestWhoseCallbackThenNeverRuns) {
    int calls = 0;
    bool otherDone = false;
    auto disposeOther = [&](const RequestPtr& r) {
        ++calls;
        // Must come before the Dispose below, because IsDone raises on a disposed request.
        otherDone = OtherIsDone(r);
        (r == a ? b : a)->Dispose();
    };
    SendPair(disposeOther, disposeOther);
    driver.Step();
    EXPECT_TRUE(otherDone);  // its callback was waiting in the same poll
    // Whichever callback runs first disposes the other request, so the count is 1 in either order.
    EXPECT_EQ(calls, 1);
}

TEST_F(HttpClientBatchTest, AResetInsideACallbackDropsTheRestAndTheClientWorksAgain) {
    server.Route("GET", "/a", {.body = "a"});
    int calls = 0;
    bool otherDone = false;
    auto resetting = [&](const RequestPtr& r) {
        ++calls;
        otherDone = OtherIsDone(r);
        // Called while the client is still going through the finished requests of this poll. The
        // callback that has not yet run must be dropped, not run after the reset.
        HttpClient::Reset();
    };
    SendPair(resetting, resetting);
    driver.Step();
    // Shows that the other request had already ended, so the reset alone kept its callback from
    // running.
    EXPECT_TRUE(otherDone);
    EXPECT_EQ(calls, 1);
    auto again = Run(HttpRequest::Get(server.Url("/a")));
    EXPECT_EQ(again->Text(), "a");
}

TEST_F(HttpClientTest, ACallbackMayDisposeItsRequestReleaseItAndSendAnother) {
    server.Route("GET", "/x", {.body = "x"});
    std::vector<std::string> bodies;
    // A named std::function, so that the lambda can pass itself on to the next request. It is
    // captured by reference and must live until the last callback has run.
    std::function<void(const RequestPtr&)> next = [&](const RequestPtr& r) {
        // Text has to be read before Dispose, since reading a disposed request raises.
        bodies.push_back(r->Text());
        r->Dispose();
        // Sends again at sizes 1 and 2 and stops at 3, so three requests run one after the other,
        // each started inside the callback of the one before.
        if (bodies.size() < 3) HttpRequest::Get(server.Url("/x"))->Send(next);
    };
    HttpRequest::Get(server.Url("/x"))->Send(next);  // the client alone keeps it
    ASSERT_TRUE(PumpUntil(driver, [&] { return bodies.size() == 3; }));
    EXPECT_EQ(bodies, (std::vector<std::string>{"x", "x", "x"}));
    EXPECT_EQ(HttpClient::InFlight(), 0u);
}

TEST_F(HttpClientTest, ResetCancelsEverythingInFlightWithoutCallbacks) {
    server.Route("GET", "/slow", {.delay = std::chrono::seconds(5)});
    bool called = false;
    auto first = HttpRequest::Get(server.Url("/slow"));
    first->Send([&](const RequestPtr&) { called = true; });
    // No variable holds this request, so the reset drops its last reference, while the first one
    // survives for the checks below.
    HttpRequest::Get(server.Url("/slow"))->Send([&](const RequestPtr&) { called = true; });
    driver.Step();
    HttpClient::Reset();
    EXPECT_EQ(HttpClient::InFlight(), 0u);
    // A cancelled request is finished, not disposed: its readers still work and report the abort.
    EXPECT_EQ(first->Result(), HttpResult::ConnectionError);
    EXPECT_EQ(first->Error(), "Request aborted");
    // One more frame after the reset, in which a callback left behind would show itself.
    driver.Step();
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace Norq::Platform
