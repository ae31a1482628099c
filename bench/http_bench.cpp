// HTTP GETs against the in-process test server: through WebNetManager (request
// descriptions, the platform client, its frame poll and the completion step) and
// through a bare libcurl multi loop, both with 50 requests in flight and both polling
// without waiting. The idle frame poll counts heap allocations ("allocs") per call.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/http/http_client.h"
#include "support/test_http_server.h"
#include "toolbox/web/web_net_manager.h"

namespace {
// Fetches the same 256-byte body 1000 times per iteration through each of two clients, then
// measures a poll with nothing to do. Both GET benchmarks use one shared server and the same loop:
// fill a window of requests, then let each completion start the next until all are sent. The
// replaced operator new feeds this counter, which only the idle poll reads.
std::atomic<int64_t> gAllocations{0};
}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// Replaces plain new for the whole program, so allocations in linked C++ code count too. A size of
// 0 becomes 1, because malloc(0) may return null and that would throw here.
void* operator new(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using Norq::Game::HttpRequestPtr;
using Norq::Game::WebNetManager;
using Norq::Platform::HttpClient;
using Norq::Testing::TestHttpServer;

constexpr int kRequests = 1000;
constexpr int kInFlight = 50;

// Built on the first call and kept until the process ends; both GET benchmarks call it before
// their timed loop, so starting the server is not measured.
TestHttpServer& Server() {
    static TestHttpServer* server = [] {
        auto* s = new TestHttpServer;
        s->Route("GET", "/item", {.body = std::string(256, 'i')});
        return s;
    }();
    return *server;
}

void WebNetManagerGets(benchmark::State& state) {
    auto manager = std::make_shared<WebNetManager>();
    manager->SetServer(Server().Url());
    for (auto _ : state) {
        int sent = 0;
        int done = 0;
        size_t bytes = 0;
        // Declared ahead of sendOne because the two refer to each other; it must be assigned
        // before the first send, which passes it on.
        std::function<void(const HttpRequestPtr&)> onCompleted;
        auto sendOne = [&] {
            ++sent;
            manager->Http_Get_Request("/item", onCompleted, {}, {});
        };
        onCompleted = [&](const HttpRequestPtr& request) {
            ++done;
            bytes += request->Bytes().size();
            // Completions 1 to 950 each send one more request, the last 50 send none.
            if (sent < kRequests) sendOne();
        };
        for (int i = 0; i < kInFlight; ++i) sendOne();
        while (done < kRequests) HttpClient::Poll();
        if (bytes != 256u * kRequests) state.SkipWithError("short body");
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(WebNetManagerGets)->Unit(benchmark::kMillisecond)->UseRealTime();

// libcurl may hand over a body in several pieces, so each is appended. Returning anything but the
// full byte count would make it abort the transfer.
size_t Append(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

void BareCurlMultiGets(benchmark::State& state) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURLM* multi = curl_multi_init();
    const std::string url = Server().Url("/item");
    std::vector<CURL*> handles(kInFlight);
    std::vector<std::string> bodies(kInFlight);
    for (auto _ : state) {
        int sent = 0;
        int done = 0;
        size_t bytes = 0;
        auto start = [&](int slot) {
            if (!handles[slot]) handles[slot] = curl_easy_init();
            CURL* e = handles[slot];
            bodies[slot].clear();
            curl_easy_setopt(e, CURLOPT_URL, url.c_str());
            curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Append);
            curl_easy_setopt(e, CURLOPT_WRITEDATA, &bodies[slot]);
            // The slot number itself is stored in the pointer, so a finished handle leads back to
            // its body without a search.
            curl_easy_setopt(e, CURLOPT_PRIVATE, reinterpret_cast<void*>(static_cast<intptr_t>(slot)));
            curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
            curl_multi_add_handle(multi, e);
            ++sent;
        };
        for (int i = 0; i < kInFlight; ++i) start(i);
        while (done < kRequests) {
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
                if (m->msg != CURLMSG_DONE) continue;
                // The handle is copied out of m first, since removing it from the multi handle
                // invalidates the message.
                CURL* e = m->easy_handle;
                void* slot = nullptr;
                curl_easy_getinfo(e, CURLINFO_PRIVATE, &slot);
                curl_multi_remove_handle(multi, e);
                ++done;
                const int s = static_cast<int>(reinterpret_cast<intptr_t>(slot));
                bytes += bodies[s].size();
                if (sent < kRequests) start(s);
            }
        }
        // A failed transfer also ends with CURLMSG_DONE and counts as done, so a missing body
        // shows only in this total: 1000 times 256 is 256000 bytes.
        if (bytes != 256u * kRequests) state.SkipWithError("short body");
    }
    for (CURL* e : handles) curl_easy_cleanup(e);
    curl_multi_cleanup(multi);
    state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BareCurlMultiGets)->Unit(benchmark::kMillisecond)->UseRealTime();

void IdlePoll(benchmark::State& state) {
    HttpClient::Reset();
    const int64_t before = gAllocations.load();
    for (auto _ : state) HttpClient::Poll();
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(gAllocations.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(IdlePoll);

}  // namespace
