/*
 * Runs the web manager against a real HTTP server in the same process, with completions driven by
 * stepping a virtual frame driver. A test sends through the manager, pumps the driver until a task
 * or condition is met, then compares what the server recorded, which hooks ran and which errors
 * reached the host. The tests pin down the completion step for a failed request: the after hook,
 * the request's own callback or task, the error hook, disposal, and last the report to the host.
 * They also cover resending stored descriptions, converting bodies to types, and managers
 * destroyed while requests are in flight. Several hooks are process-wide, so the fixture restores
 * them after each test.
 */
#include "toolbox/web/web_net_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include <unistd.h>

#include "platform/core/exceptions.h"
#include "platform/engine/frame_driver.h"
#include "platform/engine/unhandled_error.h"
#include "platform/log/engine_log.h"
#include "support/host_pump.h"
#include "support/test_http_server.h"
#include "toolbox/log/norq_log.h"
#include "toolbox/web/web_net_manager_exended.h"

namespace Norq::Game {
namespace {

using Platform::HttpClient;
using Platform::HttpResult;
using Platform::UnhandledError;
using Testing::HttpRoute;
using Testing::PumpUntil;
using Testing::TestHttpServer;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Counts entries into the Sample reader. It is raised before any field is read, so a reader that
// then throws still counts.
int gFromJsonCalls = 0;
struct Sample {
    std::string name;
    int level = 0;
};
// nlohmann finds this by argument-dependent lookup. A missing field makes at() throw, and a field
// of the wrong type makes get_to() throw; the JSON table test relies on both.
void from_json(const nlohmann::json& j, Sample& s) {
    ++gFromJsonCalls;
    j.at("name").get_to(s.name);
    j.at("level").get_to(s.level);
}

// Derives from System::Object so that the byte hook can return it as an ObjectPtr. Because the
// base is virtual, getting back to this type takes a dynamic cast.
class SampleObject : public virtual System::Object {
public:
    explicit SampleObject(std::string text) : text(std::move(text)) {}
    std::string text;
};

// GoogleTest builds a new fixture for each test, so the driver, server and manager start fresh.
// The client, the error hook, the byte hook and the log are shared by the whole process and have
// to be put back by the destructor.
class WebNetManagerTest : public ::testing::Test {
protected:
    WebNetManagerTest() {
        // Collects errors that reach the host. The hook captures this fixture, so it must not
        // outlive it; some tests replace it with their own.
        UnhandledError::SetHook([this](std::exception_ptr e) { reports.push_back(System::ExceptionMessage(e)); });
        // Registered with an empty method, so the one route answers the GET, POST, PUT, DELETE and
        // HEAD requests the tests send to it.
        server.Route("", "/ok", {.body = "{\"name\":\"松鼠\",\"level\":3}"});
    }
    // This body runs before any member is destroyed, so the client drops its requests and the hook
    // is removed while the driver, server and report list still exist.
    ~WebNetManagerTest() override {
        HttpClient::Reset();
        UnhandledError::ResetHook();
        IWebNetManagerExended::OnByteArrayToObject = nullptr;
        NorqLog::Reset();
        gFromJsonCalls = 0;
    }

    // Completions arrive only as the driver is stepped, so waiting means pumping. A faulted task
    // throws its error from Result(), which fails the test unless the caller expects it.
    template <class T>
    T Await(const ValueTask<T>& task) {
        EXPECT_TRUE(PumpUntil(driver, [&] { return task.IsCompleted(); }));
        return task.Result();
    }
    // The form for tasks without a value; GetResult() is still called so that a fault comes out
    // instead of passing unseen.
    void Await(const ValueTask<>& task) {
        EXPECT_TRUE(PumpUntil(driver, [&] { return task.IsCompleted(); }));
        task.GetResult();
    }
    template <class T>
    std::string FaultOf(const ValueTask<T>& task) {
        EXPECT_TRUE(PumpUntil(driver, [&] { return task.IsCompleted(); }));
        EXPECT_EQ(task.AwaiterState(), AwaiterState::Faulted);
        try {
            (void)task.Result();
        } catch (const std::exception& e) {
            // The text starts with the exception's type name, so one substring can check both type
            // and message, as in "System.FormatException: [json.exception".
            return System::ExceptionText(e);
        }
        return "no error";
    }
    // Waits until the server has `n` requests and the client nothing in flight.
    void Settle(size_t n) {
        // Both conditions count: the server can have a request on record while the client is still
        // waiting for the answer. A failed assertion here leaves only this function, so a caller
        // that depends on the count checks it again.
        ASSERT_TRUE(PumpUntil(driver, [&] { return server.RequestCount() >= n && HttpClient::InFlight() == 0; }));
    }

    // Members are destroyed in reverse order, so the manager goes before the server, and the
    // driver goes last.
    Platform::VirtualFrameDriver driver;
    Platform::ScopedLogCapture log;
    TestHttpServer server;
    std::shared_ptr<WebNetManager> manager = std::make_shared<WebNetManager>();
    std::vector<std::string> reports;
};

// What the server sees of each form, and the description each form makes.
TEST_F(WebNetManagerTest, EachFormSendsItsMethodAddressAndBody) {
    // The server flag says whether the manager gets an address through SetServer. The fields after
    // the send function are what must arrive at the server and in the description.
    struct Case {
        const char* name;
        bool server;
        // Receives the server's address for the cases that supply it themselves.
        std::function<void(WebNetManager&, const std::string& url)> send;
        const char* target;
        const char* method;
        std::string body;
        // 30 is expected wherever the case gives no time-out of its own; an explicit 0 must stay 0
        // and not turn into that default.
        int32_t timeout;
    };
    const Case cases[] = {
        {"no server", false, [](WebNetManager& m, const std::string& u) { m.Http_Get_RequestAsync(u + "/ok"); }, "/ok",
         "GET", "", 30},
        {"server, url and query", true, [](WebNetManager& m, auto&) { m.Http_Get_RequestAsync("/ok", "a=1&b=中"); },
         "/ok?a=1&b=中", "GET", "", 30},
        {"empty query", true, [](WebNetManager& m, auto&) { m.Http_Get_RequestAsync("/ok", std::string()); }, "/ok",
         "GET", "", 30},
        {"headers and body never add a query", true,
         [](WebNetManager& m, auto&) { m.Http_Get_RequestAsync("/ok", WebHeaders{{"X-Token", "t"}}, Bytes("raw")); },
         "/ok", "GET", "raw", 30},
        {"query and body", true, [](WebNetManager& m, auto&) { m.Http_Get_RequestAsync("/ok", "q=1", Bytes("raw")); },
         "/ok?q=1", "GET", "raw", 30},
        {"body only", true, [](WebNetManager& m, auto&) { m.Http_Get_RequestAsync("/ok", Bytes("d")); }, "/ok", "GET",
         "d", 30},
        {"get by callback", true,
         [](WebNetManager& m, auto&) { m.Http_Get_Request("/ok", nullptr, WebHeaders(), Bytes("cb")); }, "/ok", "GET",
         "cb", 30},
        {"post text", true, [](WebNetManager& m, auto&) { m.Http_Post_RequestAsync("/ok", "a=1"); }, "/ok", "POST",
         "a=1", 30},
        {"post bytes", true, [](WebNetManager& m, auto&) { m.Http_Post_RequestAsync("/ok", Bytes("\x01\x02")); }, "/ok",
         "POST", "\x01\x02", 30},
        {"post zero-length bytes", true,
         [](WebNetManager& m, auto&) { m.Http_Post_RequestAsync("/ok", std::vector<uint8_t>()); }, "/ok", "POST", "", 30},
        {"post by callback", true, [](WebNetManager& m, auto&) { m.Http_Post_Request("/ok", "p", nullptr); }, "/ok",
         "POST", "p", 30},
        {"put text", true,
         [](WebNetManager& m, auto&) { m.HTTP_Request("/ok", WebRequestType::Put, nullptr, "t", {}, {}, 4); }, "/ok",
         "PUT", "t", 4},
        {"put bytes replace text", true,
         [](WebNetManager& m, auto&) { m.HTTP_Request("/ok", WebRequestType::Put, nullptr, "t", {}, Bytes("b"), 4); },
         "/ok", "PUT", "b", 4},
        {"delete ignores the text", true,
         [](WebNetManager& m, auto&) { m.HTTP_Request("/ok", WebRequestType::Delete, nullptr, "t", {}, {}, 0); }, "/ok",
         "DELETE", "", 0},
        {"a description of its own", true,
         [](WebNetManager& m, const std::string& u) {
             // Sets nothing but the two address parts, so the expected GET and 30 come from the
             // description's defaults.
             WebRequestAction action;
             action.Url = "/ok";
             action.ServerAddress = u;
             m.HTTP_Request(action);
         },
         "/ok", "GET", "", 30},
        {"head", true,
         [](WebNetManager& m, auto&) { m.HTTP_Request("/ok", WebRequestType::Head, nullptr, "", {}, {}, 0); }, "/ok",
         "HEAD", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new manager for each case, so neither the server address nor a stored description
        // carries over to the next.
        auto m = std::make_shared<WebNetManager>();
        if (c.server) m->SetServer(server.Url());
        std::vector<WebRequestAction> begun;
        m->SetOnSendRequestBegin([&](const HttpRequestPtr& r, const WebRequestAction& a) {
            // The time-out must already be set on the request when this hook runs, before anything
            // is sent.
            EXPECT_EQ(r->Timeout(), a.Timeout);
            begun.push_back(a);
        });
        // The server's record grows over the whole table, so each case is measured from the count
        // before it.
        const size_t before = server.RequestCount();
        // Any task returned is dropped; the request goes out without being awaited, and Settle
        // does the waiting.
        c.send(*m, server.Url());
        Settle(before + 1);
        ASSERT_EQ(server.RequestCount(), before + 1);
        const auto seen = server.Requests().back();
        // The target includes the query exactly as it was given, with the non-ASCII character
        // unescaped.
        EXPECT_EQ(seen.target, c.target);
        EXPECT_EQ(seen.method, c.method);
        EXPECT_EQ(seen.body, c.body);
        ASSERT_EQ(begun.size(), 1u);
        EXPECT_EQ(begun[0].Timeout, c.timeout);
        // Without SetServer the description's server address stays empty and the whole address
        // sits in its URL.
        EXPECT_EQ(begun[0].ServerAddress, c.server ? server.Url() : "");
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(WebNetManagerTest, TheUntypedTaskCompletesWithTheRequestAndTheTypedOneWithItsBody) {
    manager->SetServer(server.Url());
    std::string text;
    // The text has to be taken in this hook, because the request is disposed by the time Await
    // returns, as checked below.
    manager->SetOnSendRequestAfter([&](const HttpRequestPtr& r, const WebRequestAction&) { text = r->Text(); });
    HttpRequestPtr request = Await(manager->Http_Get_RequestAsync("/ok"));
    EXPECT_EQ(text, "{\"name\":\"松鼠\",\"level\":3}");
    EXPECT_TRUE(request->IsDisposed());

    // Here the argument after the path is the query. The typed task hands out the converted body,
    // so its caller never deals with the disposed request.
    auto sample = Await(IWebNetManagerExended::Http_Get_RequestAsync<Sample>(manager, "/ok", "id=1",
                                                                             ResponseDataType::JsonData));
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->name, "松鼠");
    EXPECT_EQ(sample->level, 3);
    auto posted = Await(IWebNetManagerExended::Http_Post_RequestAsync<Sample>(manager, "/ok", std::string("x"),
                                                                              ResponseDataType::JsonData));
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->level, 3);
}

TEST_F(WebNetManagerTest, ThePostLineShowsTheAddressWithoutQueryAndTheBodyLengthOnly) {
    manager->SetServer(server.Url());
    // The body has 8 + 1 + 7 = 16 characters, which is the length the log line must show in its
    // place.
    Await(manager->Http_Post_RequestAsync("/ok?sign=secret", "password=hunter2"));
    Await(manager->Http_Post_RequestAsync("/ok", Bytes("abc")));
    std::vector<std::string> lines;
    for (const auto& t : log.Sink().Texts())
        if (t.find("Post  Data : ") != std::string::npos) lines.push_back(t);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0], HasSubstr("Post  Data : " + server.Url("/ok") + " , 16 bytes"));
    EXPECT_THAT(lines[1], HasSubstr("Post  Data : " + server.Url("/ok") + " , 3 bytes"));
    // Looks through every captured line, not just the two Post lines, so a query or body printed
    // by some other message fails as well.
    for (const auto& t : log.Sink().Texts()) {
        EXPECT_THAT(t, Not(HasSubstr("secret")));
        EXPECT_THAT(t, Not(HasSubstr("hunter2")));
    }
}

TEST_F(WebNetManagerTest, ResendingAnAddressSendsItsLastDescriptionAgain) {
    manager->SetServer(server.Url());
    int storedCalls = 0;
    auto counting = [&](const HttpRequestPtr&) { ++storedCalls; };
    // Two descriptions for one address: the second replaces the first as the stored one. Both
    // carry text and bytes, and the bytes are what gets sent.
    manager->HTTP_Request("/ok", WebRequestType::Post, counting, "first", {{"X-N", "1"}}, Bytes("one"), 5);
    manager->HTTP_Request("/ok", WebRequestType::Post, counting, "second", {{"X-N", "2"}, {"X-M", "m"}}, Bytes("two"), 7);
    // Both sends must be over before the hook below is set, so that it records only the resend,
    // and before the callback count is compared.
    Settle(2);
    std::vector<int32_t> timeouts;
    manager->SetOnSendRequestBegin([&](const HttpRequestPtr& r, const WebRequestAction&) { timeouts.push_back(r->Timeout()); });

    WebRequestAction lookup;
    lookup.Url = server.Url("/ok");  // the full address is the key
    // The lookup supplies only the key. Its text and default GET are not used; the stored POST
    // goes out with the body "two", both headers and the time-out 7.
    lookup.StringData = "ignored";
    HttpRequestPtr again = Await(manager->Http_RequestAsync(lookup));
    ASSERT_TRUE(again);
    ASSERT_EQ(server.RequestCount(), 3u);
    const auto seen = server.Requests().back();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.body, "two");
    EXPECT_EQ(seen.Header("X-N"), "2");
    EXPECT_EQ(seen.Header("X-M"), "m");
    EXPECT_EQ(timeouts, std::vector<int32_t>{7});
    EXPECT_EQ(storedCalls, 2);  // the resend completes its own task instead

    // The resent copy is now the stored one, and is sent once more.
    Await(manager->Http_RequestAsync(lookup));
    // Sending the lookup a second time gives the same result, so a resend does not use up the
    // stored description.
    EXPECT_EQ(server.Requests().back().body, "two");
    EXPECT_EQ(storedCalls, 2);
}

TEST_F(WebNetManagerTest, ResendingAnAddressWithNothingStoredFaultsAtOnce) {
    manager->SetServer(server.Url());
    Await(manager->Http_Get_RequestAsync("/ok", "q=1"));
    WebRequestAction lookup;
    lookup.Url = "/ok?token=secret";  // the URL alone is not the full address
    auto task = manager->Http_RequestAsync(lookup);
    // No frame has been pumped since the call, so the task must come back already faulted.
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_THROW(task.Result(), System::InvalidOperationException);
    // The task was read just above too: a faulted task can be asked again and throws the same way.
    EXPECT_THAT(FaultOf(task), Not(HasSubstr("secret")));
    // The one request is the GET made at the start; the failed lookup sent nothing.
    EXPECT_EQ(server.RequestCount(), 1u);
}

// The manager and URL are taken by value because the coroutine keeps them across its suspension.
// The event list is only pointed to, so the caller's vector must outlive the task.
ValueTask<> AwaitAndRecord(std::shared_ptr<IWebNetManager> manager, std::string url, std::vector<std::string>* events) {
    HttpRequestPtr request = co_await manager->Http_Get_RequestAsync(std::move(url));
    // Reading the request works here because the coroutine resumes inside the completion step,
    // ahead of the disposal.
    events->push_back("completed " + std::to_string(request->ResponseCode()) + " " + Platform::ToText(request->Result()));
}

TEST_F(WebNetManagerTest, AFailedRequestRunsItsStepInOrderAndReportsAnAddressWithoutQuery) {
    server.Route("GET", "/missing", {.status = 404, .body = "{\"name\":\"error\",\"level\":404}"});
    manager->SetServer(server.Url());
    std::vector<std::string> events;
    // Holds the request past the end of the step, so that the report hook can ask whether it has
    // been disposed.
    HttpRequestPtr kept;
    manager->SetOnSendRequestAfter([&](const HttpRequestPtr& r, const WebRequestAction& a) {
        kept = r;
        // A GET without text has an empty StringData, hence the event "after " with its trailing
        // space.
        events.push_back("after " + a.StringData);
    });
    manager->SetOnHttpWebError([&](const HttpRequestPtr& r) {
        events.push_back(std::string("error ") + (r->IsDisposed() ? "disposed" : "live"));
    });
    // Replaces the fixture's hook so that the report takes its place in the event order, and still
    // fills the report list. It reads the kept request, which the after hook has set by then.
    UnhandledError::SetHook([&](std::exception_ptr e) {
        events.push_back("report " + std::string(kept->IsDisposed() ? "disposed" : "live"));
        reports.push_back(System::ExceptionMessage(e));
    });

    // The URL carries a query that must be missing from the expected report text.
    auto untyped = AwaitAndRecord(manager, "/missing?sign=secret", &events);
    Await(untyped);
    const std::string expected = "Address : " + server.Url("/missing") + "  ,  Error Data : HTTP/1.1 404 Not Found";
    // Awaiting code resumes between the two hooks and sees a live request. The error hook still
    // finds it live; only the report to the host comes after disposal.
    EXPECT_THAT(events, ElementsAre("after ", "completed 404 HttpError", "error live", "report disposed"));
    EXPECT_EQ(reports, std::vector<std::string>{expected});

    // The typed task gets the error body converted; the error still reaches the host.
    auto typed = IWebNetManagerExended::Http_Get_RequestAsync<Sample>(manager, "/missing", "sign=secret",
                                                                      ResponseDataType::JsonData);
    auto sample = Await(typed);
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->level, 404);
    // Two requests in all, the untyped one and the typed one. Waiting for the client to be idle
    // lets the second one finish before the reports are compared.
    Settle(2);
    EXPECT_EQ(reports, (std::vector<std::string>{expected, expected}));
}

struct ErrorBody {
    int code = 0;
    std::string msg;
};
void from_json(const nlohmann::json& j, ErrorBody& e) {
    j.at("code").get_to(e.code);
    j.at("msg").get_to(e.msg);
}

// Turns the outcome of a typed request into one event, so its place among the hook events can be
// checked. A fault is caught here and recorded, so this task itself ends normally.
ValueTask<> AwaitTyped(std::shared_ptr<IWebNetManager> manager, std::string url, std::vector<std::string>* events) {
    try {
        auto body = co_await IWebNetManagerExended::Http_Get_RequestAsync<ErrorBody>(std::move(manager), std::move(url),
                                                                                     ResponseDataType::JsonData);
        // A null pointer stands for an empty response body, which is a result and not a fault.
        events->push_back(body ? "result " + std::to_string(body->code) + " " + body->msg : "result empty");
    } catch (const std::exception& e) {
        // 40 characters is exactly "System.FormatException: [json.exception.", which cuts off the
        // parser's detailed message.
        events->push_back("fault " + System::ExceptionText(e).substr(0, 40));
    }
}

// The body of an HTTP error response converts like any other; the conversion decides the
// typed task, and the error hook and the host report come after it, as for any failure.
TEST_F(WebNetManagerTest, ATypedRequestConvertsTheBodyOfAnHttpErrorResponse) {
    struct Case {
        int status;
        const char* body;
        const char* outcome;
        const char* statusLine;
    };
    const Case cases[] = {
        {401, "{\"code\":401,\"msg\":\"token expired\"}", "result 401 token expired", "HTTP/1.1 401 Unauthorized"},
        {500, "", "result empty", "HTTP/1.1 500 Internal Server Error"},
        {403, "{\"code\":", "fault System.FormatException: [json.exception.", "HTTP/1.1 403 Forbidden"},
    };
    manager->SetServer(server.Url());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Gives the same path a new answer for each case.
        server.Route("GET", "/Api/User", {.status = c.status, .body = c.body});
        std::vector<std::string> events;
        // The event list belongs to this round of the loop, so both hooks are set again each time;
        // the earlier ones refer to a list that no longer exists.
        manager->SetOnHttpWebError([&](const HttpRequestPtr& r) {
            events.push_back("error " + std::to_string(r->ResponseCode()));
        });
        UnhandledError::SetHook([&](std::exception_ptr e) { events.push_back("report " + System::ExceptionMessage(e)); });
        auto task = AwaitTyped(manager, "/Api/User", &events);
        Await(task);
        // The conversion's outcome comes first in each case. Even when the body can't be
        // converted, the error hook and the report still follow, and the report names the HTTP
        // status, not the conversion error.
        EXPECT_THAT(events, ElementsAre(c.outcome, "error " + std::to_string(c.status),
                                        "report Address : " + server.Url("/Api/User") + "  ,  Error Data : " +
                                            c.statusLine));
    }
}

TEST_F(WebNetManagerTest, FailuresFaultTheTypedTaskWithTheAddressAndTheClientsText) {
    // The server stops after 10 of the 1000 bytes, so the client sees the connection end with the
    // body incomplete.
    server.Route("GET", "/cut", {.body = std::string(1000, 'x'), .dropAfter = 10});
    struct Case {
        std::string url;
        const char* error;
    };
    // The addresses are complete because no server is set on the manager. The second points to a
    // closed port, so no response ever begins.
    const Case cases[] = {
        {server.Url("/cut?sign=s"), "transfer closed"},
        {"http://127.0.0.1:" + std::to_string(TestHttpServer::ClosedPort()) + "/x?sign=s", "Couldn't connect"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        reports.clear();
        // An HTTP error status still brings a body to convert. Here there is no whole response, so
        // the typed task faults with the address error instead.
        auto typed = IWebNetManagerExended::Http_Get_RequestAsync<Sample>(manager, c.url, ResponseDataType::JsonData);
        const std::string fault = FaultOf(typed);
        EXPECT_THAT(fault, HasSubstr("Address : " + HttpClient::UrlForLog(c.url) + "  ,  Error Data : "));
        EXPECT_THAT(fault, HasSubstr(c.error));
        EXPECT_THAT(fault, Not(HasSubstr("sign")));
        // The same failure reaches both sides: the awaiting code through the fault, and the host
        // through a single report.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_THAT(reports[0], HasSubstr(c.error));
    }
}

TEST_F(WebNetManagerTest, ASlowResponseEndsAfterTheTimeOut) {
    // The delay of 5 seconds is well over the time-out of 1 given below, so the time-out is what
    // ends the request.
    server.Route("GET", "/slow", {.body = "late", .delay = std::chrono::seconds(5)});
    manager->SetServer(server.Url());
    // Doubles as the mark that the callback has not run yet; the wait below ends when it changes.
    HttpResult result = HttpResult::InProgress;
    std::string error;
    manager->HTTP_Request("/slow", WebRequestType::Get,
                          [&](const HttpRequestPtr& r) {
                              // The values are copied out because the request is disposed once the
                              // step ends.
                              result = r->Result();
                              error = r->Error();
                          },
                          "", {}, {}, 1);
    ASSERT_TRUE(PumpUntil(driver, [&] { return result != HttpResult::InProgress; }));
    EXPECT_EQ(result, HttpResult::ConnectionError);
    EXPECT_THAT(error, HasSubstr("timed out"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_THAT(reports[0], HasSubstr("Address : " + server.Url("/slow") + "  ,  Error Data : Operation timed out"));
}

TEST_F(WebNetManagerTest, JsonBodiesConvertOrFaultAsTable) {
    struct Case {
        const char* body;
        const char* fault;  // empty: converts
        bool empty;
        // 0 when the body is empty, is JSON null or does not parse, since the reader is then never
        // reached; 1 when the reader starts, even if it throws on a field.
        int readerCalls;
    };
    const Case cases[] = {
        {"{\"name\":\"a\",\"level\":1}", "", false, 1},
        {"", "", true, 0},
        {"null", "System.Exception:  DeserializeObject is null , JsonData is null", false, 0},
        {"  ", "System.Exception:  DeserializeObject is null , JsonData is   ", false, 0},
        {"{\"name\":", "System.FormatException: [json.exception.parse_error", false, 0},
        {"{\"name\":\"a\"}", "System.FormatException: [json.exception.out_of_range", false, 1},
        {"{\"name\":1,\"level\":1}", "System.FormatException: [json.exception.type_error", false, 1},
    };
    manager->SetServer(server.Url());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        server.Route("GET", "/json", {.body = c.body});
        gFromJsonCalls = 0;
        auto task = IWebNetManagerExended::Http_Get_RequestAsync<Sample>(manager, "/json", ResponseDataType::JsonData);
        // Tests the first character, so an empty string means that the body must convert.
        if (*c.fault) {
            EXPECT_THAT(FaultOf(task), HasSubstr(c.fault));
        } else {
            auto result = Await(task);
            EXPECT_EQ(!result, c.empty);
        }
        EXPECT_EQ(gFromJsonCalls, c.readerCalls);
    }
    // The requests themselves succeeded, so a conversion error stays with the typed task and the
    // host hears nothing.
    EXPECT_TRUE(reports.empty());
}

TEST_F(WebNetManagerTest, ByteBodiesGoThroughTheHook) {
    server.Route("GET", "/bytes", {.body = "abc"});
    server.Route("GET", "/nothing", {.body = ""});
    manager->SetServer(server.Url());
    auto get = [&](const char* url) {
        return IWebNetManagerExended::Http_Get_RequestAsync<SampleObject>(manager, url, ResponseDataType::ByteData);
    };

    // Must run before a hook is set below. The error arrives through the task and is not thrown by
    // the call.
    EXPECT_THAT(FaultOf(get("/bytes")), HasSubstr("System.NullReferenceException"));  // no hook

    std::vector<size_t> sizes;
    // The hook is static and shared by all managers. It captures a local list here, so the fixture
    // has to clear it before the next test.
    IWebNetManagerExended::OnByteArrayToObject = [&](const std::vector<uint8_t>& b) -> System::ObjectPtr {
        sizes.push_back(b.size());
        return std::make_shared<SampleObject>(std::string(b.begin(), b.end()));
    };
    auto object = Await(get("/bytes"));
    ASSERT_TRUE(object);
    EXPECT_EQ(object->text, "abc");
    EXPECT_FALSE(Await(get("/nothing")));  // the hook is not asked
    // The two requests led to a single hook call, with the 3 bytes of "abc".
    EXPECT_EQ(sizes, std::vector<size_t>{3});

    // A hook that returns null for a body with content is an error, unlike an empty body. The
    // message gives the length, 3.
    IWebNetManagerExended::OnByteArrayToObject = [](const std::vector<uint8_t>&) -> System::ObjectPtr { return nullptr; };
    EXPECT_THAT(FaultOf(get("/bytes")), HasSubstr("System.Exception:  DeserializeObject is null , bytes length is 3"));
    // A non-null object of another type fails on the cast to SampleObject.
    IWebNetManagerExended::OnByteArrayToObject = [](const std::vector<uint8_t>&) -> System::ObjectPtr {
        return System::Box(std::string("not a sample"));
    };
    EXPECT_THAT(FaultOf(get("/bytes")), HasSubstr("System.InvalidCastException"));

    // An enum value other than the two data kinds used here also faults the task instead of
    // throwing from the call.
    auto badType = IWebNetManagerExended::Http_Get_RequestAsync<SampleObject>(manager, "/bytes",
                                                                              static_cast<ResponseDataType>(7));
    EXPECT_THAT(FaultOf(badType), HasSubstr("System.ArgumentOutOfRangeException"));
}

TEST_F(WebNetManagerTest, AnUnknownMethodIsRefusedAndNothingIsSentOrStored) {
    manager->SetServer(server.Url());
    try {
        // The error must come out of the call itself; the next line is reached only if nothing was
        // thrown.
        manager->HTTP_Request("/ok", static_cast<WebRequestType>(9), nullptr, "", {}, {}, 30);
        ADD_FAILURE() << "sent";
    } catch (const System::ArgumentOutOfRangeException& e) {
        EXPECT_EQ(e.ParamName(), "WebRequestType");
        EXPECT_THAT(e.Message(), HasSubstr("Actual value was 9."));
    }
    // Looks up the full address the refused request would have been stored under. The fault shows
    // that the method is checked before anything is kept.
    WebRequestAction lookup;
    lookup.Url = server.Url("/ok");
    EXPECT_EQ(manager->Http_RequestAsync(lookup).AwaiterState(), AwaiterState::Faulted);  // nothing stored
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_EQ(HttpClient::InFlight(), 0u);
}

TEST_F(WebNetManagerTest, TheGetTaskFormLogsAnErrorOfSendingAndPassesItOn) {
    manager->SetServer("not a url");
    // Thrown by the call, so the caller never gets a task to await.
    EXPECT_THROW(manager->Http_Get_RequestAsync("/ok?sign=secret"), System::FormatException);
    EXPECT_TRUE(log.Sink().Contains("System.FormatException: Invalid URI"));
    // Empties the capture so that the next check sees only what the POST form logs.
    log.Sink().Clear();
    // The POST form raises the same error as the GET form but does not log it, which the next line
    // checks.
    EXPECT_THROW(manager->Http_Post_RequestAsync("/ok?sign=secret", "x"), System::FormatException);
    EXPECT_FALSE(log.Sink().Contains("System.FormatException"));
    for (const auto& t : log.Sink().Texts()) EXPECT_THAT(t, Not(HasSubstr("secret")));
}

ValueTask<> ReadAfterSuspending(std::shared_ptr<IWebNetManager> manager, std::string url,
                                std::shared_ptr<TaskCompletionSource<>> later, std::vector<std::string>* seen) {
    HttpRequestPtr request = co_await manager->Http_Get_RequestAsync(std::move(url));
    // The first read comes right after resuming, inside the completion step, so the text is still
    // there.
    seen->push_back(request->Text());
    // Suspending again gives control back to the step, which finishes and disposes the request
    // even though this coroutine still holds a pointer to it.
    co_await later->Task();
    try {
        seen->push_back(request->Text());
    } catch (const System::ObjectDisposedException&) {
        seen->push_back("disposed");
    }
}

TEST_F(WebNetManagerTest, AwaitingCodeThatSuspendsAgainFindsTheRequestDisposed) {
    manager->SetServer(server.Url());
    auto later = std::make_shared<TaskCompletionSource<>>();
    std::vector<std::string> seen;
    auto task = ReadAfterSuspending(manager, "/ok", later, &seen);
    ASSERT_TRUE(PumpUntil(driver, [&] { return !seen.empty(); }));
    // Setting the result resumes the coroutine within this call, so the task is complete on the
    // next line without another frame.
    later->SetResult();
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_THAT(seen, ElementsAre("{\"name\":\"松鼠\",\"level\":3}", "disposed"));
}

TEST_F(WebNetManagerTest, ACallbackMayReleaseTheManagerDuringTheStep) {
    server.Route("GET", "/missing", {.status = 404});
    manager->SetServer(server.Url());
    int errors = 0;
    manager->SetOnHttpWebError([&](const HttpRequestPtr&) { ++errors; });
    // The callback drops the fixture's pointer, the only lasting owner, between the after hook and
    // the error hook.
    manager->Http_Get_Request("/missing", [&](const HttpRequestPtr&) { manager.reset(); }, {}, {});
    ASSERT_TRUE(PumpUntil(driver, [&] { return !manager; }));
    EXPECT_EQ(errors, 1);  // the step kept it alive to the end
    EXPECT_EQ(reports.size(), 1u);

    // A manager gone before its request completes: the description's own callback still runs.
    auto gone = std::make_shared<WebNetManager>();
    gone->SetServer(server.Url());
    gone->SetOnHttpWebError([&](const HttpRequestPtr&) { ++errors; });
    bool completed = false;
    gone->Http_Get_Request("/missing", [&](const HttpRequestPtr&) { completed = true; }, {}, {});
    // Released while the request is still in flight, so no step of this manager has begun yet.
    gone.reset();
    ASSERT_TRUE(PumpUntil(driver, [&] { return completed; }));
    // Still 1: the error hook of the released manager did not run, though its failure is reported
    // to the host below.
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(reports.size(), 2u);
}

// A manager that no shared_ptr owns: destroying it detaches its requests in flight (they
// complete, their own callbacks and tasks run, the manager's hooks do not), and a hook may
// destroy it during a step.
TEST_F(WebNetManagerTest, DestroyingAManagerNotOwnedByASharedPtrDetachesItsRequests) {
    server.Route("GET", "/missing", {.status = 404});
    // Counts the after hook and the error hook together, so 0 means that neither ran.
    int hooks = 0;
    auto unique = std::make_unique<WebNetManager>();
    unique->SetServer(server.Url());
    unique->SetOnSendRequestAfter([&](const HttpRequestPtr&, const WebRequestAction&) { ++hooks; });
    unique->SetOnHttpWebError([&](const HttpRequestPtr&) { ++hooks; });
    bool completed = false;
    unique->Http_Get_Request("/missing", [&](const HttpRequestPtr& r) { completed = r->ResponseCode() == 404; }, {}, {});
    // One request with a callback and one with a task are both in flight when the manager goes.
    auto task = unique->Http_Get_RequestAsync("/ok");
    unique.reset();
    ASSERT_TRUE(PumpUntil(driver, [&] { return completed && task.IsCompleted() && HttpClient::InFlight() == 0; }));
    EXPECT_EQ(hooks, 0);
    EXPECT_EQ(reports.size(), 1u);  // the failure still reaches the host

    // Destroyed by its own hooks: before sending, and inside the completion step.
    unique = std::make_unique<WebNetManager>();
    unique->SetServer(server.Url());
    // The hook destroys the manager while its own call to send is still running. The request must
    // go out all the same, so sending can't rely on the manager after this hook.
    unique->SetOnSendRequestBegin([&](const HttpRequestPtr&, const WebRequestAction&) { unique.reset(); });
    completed = false;
    unique->Http_Get_Request("/ok", [&](const HttpRequestPtr&) { completed = true; }, {}, {});
    EXPECT_FALSE(unique);
    ASSERT_TRUE(PumpUntil(driver, [&] { return completed; }));

    unique = std::make_unique<WebNetManager>();
    unique->SetServer(server.Url());
    // The manager is gone from the first hook of the step onward, yet its callback, error hook and
    // report must still follow.
    unique->SetOnSendRequestAfter([&](const HttpRequestPtr&, const WebRequestAction&) { unique.reset(); });
    unique->SetOnHttpWebError([&](const HttpRequestPtr&) { ++hooks; });
    completed = false;
    unique->Http_Get_Request("/missing", [&](const HttpRequestPtr&) { completed = true; }, {}, {});
    ASSERT_TRUE(PumpUntil(driver, [&] { return completed; }));
    EXPECT_FALSE(unique);
    EXPECT_EQ(hooks, 1);  // the step it began keeps its hooks to the end
    // One more report than before, from the second missing page; the request to /ok in between
    // succeeded and added none.
    EXPECT_EQ(reports.size(), 2u);
}

// A hook of the step may dispose the request or reset the client: the step goes on in
// order and still raises the address error made of what it read before calling out.
TEST_F(WebNetManagerTest, AHookThatDisposesTheRequestOrResetsTheClientLeavesTheStepWhole) {
    server.Route("GET", "/missing", {.status = 404, .body = "{}"});
    manager->SetServer(server.Url());
    // One expected text serves all six cases, since neither disposing nor resetting may change the
    // report.
    const std::string expected = "Address : " + server.Url("/missing") + "  ,  Error Data : HTTP/1.1 404 Not Found";
    enum class Hook { After, Completed, Error };
    struct Case {
        const char* name;
        Hook hook;
        bool resetClient;
    };
    const Case cases[] = {
        {"after disposes", Hook::After, false},          {"completed disposes", Hook::Completed, false},
        {"error disposes", Hook::Error, false},          {"after resets the client", Hook::After, true},
        {"completed resets the client", Hook::Completed, true}, {"error resets the client", Hook::Error, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> events;
        // Each hook calls this with its own stage, and only the stage chosen by the case acts. The
        // others just record that they ran.
        auto act = [&](Hook at, const HttpRequestPtr& r) {
            if (at != c.hook) return;
            if (c.resetClient) HttpClient::Reset();
            else r->Dispose();
        };
        manager->SetOnSendRequestAfter([&](const HttpRequestPtr& r, const WebRequestAction&) {
            events.push_back("after");
            act(Hook::After, r);
        });
        manager->SetOnHttpWebError([&](const HttpRequestPtr& r) {
            events.push_back("error");
            act(Hook::Error, r);
        });
        reports.clear();
        manager->Http_Get_Request("/missing?sign=secret",
                                  [&](const HttpRequestPtr& r) {
                                      events.push_back("completed");
                                      act(Hook::Completed, r);
                                  },
                                  {}, {});
        // The report is the last thing the step does, so once it is there every hook has had its
        // turn.
        ASSERT_TRUE(PumpUntil(driver, [&] { return !reports.empty(); }));
        EXPECT_THAT(events, ElementsAre("after", "completed", "error"));
        EXPECT_EQ(reports, std::vector<std::string>{expected});
    }
}

// A hook's error leaves the step where it was raised and reaches the host; the request
// is disposed all the same.
TEST_F(WebNetManagerTest, AHookThatRaisesEndsTheStepThereAndTheRequestIsStillDisposed) {
    server.Route("GET", "/missing", {.status = 404});
    manager->SetServer(server.Url());
    struct Case {
        // Matched against the name each hook passes in; the list holds the hooks that run, up to
        // and including the one that throws.
        const char* raisingHook;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"after", {"after"}},
        {"completed", {"after", "completed"}},
        {"error", {"after", "completed", "error"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raisingHook);
        std::vector<std::string> events;
        HttpRequestPtr seen;
        auto hook = [&](const char* name, const HttpRequestPtr& r) {
            events.push_back(name);
            // Stored before the throw, so the request can still be examined afterwards, whichever
            // hook raised.
            seen = r;
            if (std::string(name) == c.raisingHook) throw System::InvalidOperationException(std::string(name) + " broke");
        };
        manager->SetOnSendRequestAfter([&](const HttpRequestPtr& r, const WebRequestAction&) { hook("after", r); });
        manager->SetOnHttpWebError([&](const HttpRequestPtr& r) { hook("error", r); });
        reports.clear();
        manager->Http_Get_Request("/missing", [&](const HttpRequestPtr& r) { hook("completed", r); }, {}, {});
        ASSERT_TRUE(PumpUntil(driver, [&] { return !reports.empty(); }));
        EXPECT_EQ(events, c.events);
        // Exactly one report, the hook's own error. The step ended early, so the address error for
        // the 404 is never raised.
        EXPECT_EQ(reports, std::vector<std::string>{std::string(c.raisingHook) + " broke"});
        ASSERT_TRUE(seen);
        EXPECT_TRUE(seen->IsDisposed());
    }
}

// Both requests end in one poll (a local file is read whole inside the poll that first
// moves its transfer), in either order of sending.
TEST_F(WebNetManagerTest, AStepErrorDoesNotCutOffTheOtherCompletionsOfThePoll) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("norq_web_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The temporary stream is closed at the end of this statement, so the content is on file
    // before any request reads it.
    std::ofstream(dir / "ok.json") << "{\"name\":\"b\",\"level\":2}";
    const std::string okUrl = "file://" + (dir / "ok.json").string();
    // This file is never created, so its transfer fails. Both addresses are complete because no
    // server is set.
    const std::string absentUrl = "file://" + (dir / "absent.json").string();
    for (const bool failingFirst : {true, false}) {
        SCOPED_TRACE(failingFirst ? "failing one sent first" : "failing one sent second");
        reports.clear();
        // Optional, because the order in which the two tasks are created depends on the loop
        // variable.
        std::optional<ValueTask<HttpRequestPtr>> failing;
        std::optional<ValueTask<std::shared_ptr<Sample>>> fine;
        if (!failingFirst)
            fine.emplace(IWebNetManagerExended::Http_Get_RequestAsync<Sample>(manager, okUrl, ResponseDataType::JsonData));
        failing.emplace(manager->Http_Get_RequestAsync(absentUrl));
        if (failingFirst)
            fine.emplace(IWebNetManagerExended::Http_Get_RequestAsync<Sample>(manager, okUrl, ResponseDataType::JsonData));
        // One step instead of pumping until done: both transfers must complete in this same poll,
        // or the test would not show that one error leaves the other alone.
        driver.Step();
        EXPECT_TRUE(failing->IsCompleted());
        ASSERT_TRUE(fine->IsCompleted());
        EXPECT_EQ(fine->Result()->level, 2);
        // The successful request adds nothing, and the failing one is reported once, whichever was
        // sent first.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_THAT(reports[0], HasSubstr("Address : " + absentUrl + "  ,  Error Data : "));
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace Norq::Game
