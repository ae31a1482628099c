// The WebSocket client: which addresses it takes, and what it reports when, against an
// in-process wss server on 127.0.0.1.
#include "platform/websocket/websocket_client.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/core/exceptions.h"
#include "support/test_websocket_server.h"

namespace {

using Norq::Platform::WebSocketClient;
using Norq::Platform::WebSocketSettings;
using Norq::Testing::TestWebSocketServer;

TEST(WebSocketAddress, TakesWssAddressesAndLogsThemWithoutTheQuery) {
    struct Case {
        const char* url;
        const char* forLog;
    };
    for (const Case& c :
         {Case{"wss://game.example.com", "wss://game.example.com:443/"},
          Case{"wss://game.example.com:9000", "wss://game.example.com:9000/"},
          Case{"wss://game.example.com:9000/ws?token=secret#part", "wss://game.example.com:9000/ws"},
          Case{"WSS://127.0.0.1:1?x=1", "wss://127.0.0.1:1/"}, Case{"wss://[::1]:9000/x", "wss://[::1]:9000/x"}}) {
        auto client = WebSocketClient::Create(c.url);
        EXPECT_EQ(client->UrlForLog(), c.forLog) << c.url;
        EXPECT_EQ(client->Url(), c.url);
        EXPECT_EQ(client->GetState(), WebSocketClient::State::Idle);
    }
}

TEST(WebSocketAddress, RefusesWhatIsNotAWssAddress) {
    for (const char* url :
         {"ws://game.example.com", "https://game.example.com", "wss://", "wss://:9000",
          "wss://user:secret@game.example.com", "wss://game.example.com:0", "wss://game.example.com:70000",
          "wss://game.example.com:9x", "wss://game.example.com:", "wss://game.example.com/a b",
          "wss://game.example.com\r\nX-Injected: 1", "wss://::1:9000", "wss://game%2eexample.com", "wss://[::1"}) {
        EXPECT_THROW(WebSocketClient::Create(url), System::FormatException) << url;
    }
}

TEST(WebSocketAddress, RefusesAnExtraAnchorThatIsNotACertificate) {
    WebSocketSettings settings;
    settings.extraTrustAnchorPem = "-----BEGIN CERTIFICATE-----\nnot one\n-----END CERTIFICATE-----\n";
    EXPECT_THROW(WebSocketClient::Create("wss://127.0.0.1:9000", settings), System::ArgumentException);
}

class WebSocketClientTest : public ::testing::Test {
protected:
    std::shared_ptr<WebSocketClient> Make() {
        WebSocketSettings settings;
        settings.extraTrustAnchorPem = server.CertificatePem();
        auto client = WebSocketClient::Create("wss://127.0.0.1:" + std::to_string(server.Port()), settings);
        WebSocketClient::Handlers handlers;
        handlers.onOpen = [this] { events.push_back("open"); };
        handlers.onBinary = [this](std::span<const uint8_t> m) {
            events.push_back("binary:" + std::to_string(m.size()));
        };
        handlers.onError = [this](Norq::Platform::WebSocketError, const std::string&) { events.push_back("error"); };
        handlers.onClose = [this](uint16_t code, const std::string& r) {
            events.push_back("close:" + std::to_string(code) + (code == 1000 ? "" : r));
        };
        client->SetHandlers(std::move(handlers));
        return client;
    }
    template <class P>
    bool PollUntil(WebSocketClient& client, P done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            client.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    TestWebSocketServer server;
    std::vector<std::string> events;
};

TEST_F(WebSocketClientTest, CloseWhileConnectingEndsAtTheNextPollWithoutAnError) {
    auto client = Make();
    client->Connect();
    client->Close();
    EXPECT_TRUE(events.empty()) << "nothing runs outside Poll";
    client->Poll();
    EXPECT_EQ(events, (std::vector<std::string>{"close:1000"}));
    for (int i = 0; i < 20; ++i) client->Poll();
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(client->GetState(), WebSocketClient::State::Closed);
}

TEST_F(WebSocketClientTest, MessagesGivenBeforeCloseGoOutBeforeTheCloseFrame) {
    auto client = Make();
    client->Connect();
    ASSERT_TRUE(PollUntil(*client, [&] { return client->GetState() == WebSocketClient::State::Open; }));
    EXPECT_TRUE(client->Send(std::vector<uint8_t>(200000, 0x5A)));
    EXPECT_TRUE(client->Send(std::vector<uint8_t>{1, 2, 3}));
    client->Close();
    EXPECT_FALSE(client->Send(std::vector<uint8_t>{4})) << "nothing after Close";
    ASSERT_TRUE(PollUntil(*client, [&] { return !events.empty() && events.back() == "close:1000"; }))
        << testing::PrintToString(events) << " " << server.Received().size() << " "
        << static_cast<int>(client->GetState());
    ASSERT_TRUE(PollUntil(*client, [&] { return server.Ended() == 1; }))
        << server.Received().size() << " " << server.Open() << " " << events.size();
    const auto received = server.Received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].size(), 200000u);
    EXPECT_EQ(received[1], (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(server.CloseCodes(), (std::vector<uint16_t>{1000}));
    EXPECT_EQ(events, (std::vector<std::string>{"open", "close:1000"}));
}

TEST_F(WebSocketClientTest, DetachedHandlersHearNothingMore) {
    auto client = Make();
    client->Connect();
    ASSERT_TRUE(PollUntil(*client, [&] { return events.size() == 1; }));
    client->SetHandlers({});
    server.Send({9, 9});
    server.CloseAll();
    ASSERT_TRUE(PollUntil(*client, [&] { return client->GetState() == WebSocketClient::State::Closed; }));
    EXPECT_EQ(events, (std::vector<std::string>{"open"}));
}

TEST_F(WebSocketClientTest, HandlerThatRaisesLeavesPollAndTheClientGoesOn) {
    auto client = Make();
    WebSocketClient::Handlers handlers;
    handlers.onBinary = [this](std::span<const uint8_t> m) {
        events.push_back("binary:" + std::to_string(m.size()));
        throw std::runtime_error("binary handler");
    };
    handlers.onError = [this](Norq::Platform::WebSocketError, const std::string&) {
        events.push_back("error");
        throw std::runtime_error("error handler");
    };
    handlers.onClose = [this](uint16_t, const std::string&) { events.push_back("close"); };
    client->SetHandlers(std::move(handlers));
    client->Connect();
    ASSERT_TRUE(PollUntil(*client, [&] { return server.Open() == 1; }));
    server.Send({1});
    server.Send({2, 2});
    size_t raised = 0;
    auto poll = [&] {
        try {
            client->Poll();
        } catch (const std::runtime_error&) {
            ++raised;
        }
    };
    const auto until = [&](auto done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < end) {
            poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    ASSERT_TRUE(until([&] { return events.size() == 2; })) << "it went on reading";
    EXPECT_EQ(raised, 2u);
    // A message over the limit fails the link: the error handler raises, the close
    // still follows.
    server.Send(std::vector<uint8_t>(WebSocketSettings{}.maxMessageSize + 1, 0));
    ASSERT_TRUE(until([&] { return client->GetState() == WebSocketClient::State::Closed && events.size() == 4; }));
    EXPECT_EQ(events, (std::vector<std::string>{"binary:1", "binary:2", "error", "close"}));
    EXPECT_EQ(raised, 3u);
}

// A peer that takes the connection and never answers the TLS hello: the open time-out
// ends the attempt instead of leaving it waiting for ever.
TEST_F(WebSocketClientTest, OpeningThatStallsTimesOut) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(listener, 4), 0);  // the kernel completes the handshake; nobody reads
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);

    WebSocketSettings settings;
    settings.openTimeout = std::chrono::milliseconds(50);
    auto client = WebSocketClient::Create("wss://127.0.0.1:" + std::to_string(ntohs(address.sin_port)), settings);
    std::vector<std::string> seen;
    WebSocketClient::Handlers handlers;
    handlers.onError = [&](Norq::Platform::WebSocketError kind, const std::string& text) {
        seen.push_back(kind == Norq::Platform::WebSocketError::Tls ? "error:tls" : "error:other");
        EXPECT_NE(text.find("timed out"), std::string::npos) << text;
    };
    handlers.onClose = [&](uint16_t, const std::string&) { seen.push_back("close"); };
    client->SetHandlers(std::move(handlers));
    client->Connect();
    EXPECT_TRUE(PollUntil(*client, [&] { return client->GetState() == WebSocketClient::State::Closed; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"error:tls", "close"}));
    ::close(listener);
}

}  // namespace
