// 10^5 messages, both ways, over a wire that loses, duplicates, reorders and cuts
// datagrams, on the virtual clock: each arrives exactly once, in order and intact.
#include <gtest/gtest.h>

#include <algorithm>

#include "tessel_rig.h"

namespace Tessel::Transport::Testing {
namespace {

constexpr uint32_t kPerDirection = 50000;
constexpr size_t kLargest = 297434;

// Mostly small (every 10th of one to three bytes), every 10th two to five segments, a
// few of the largest size.
size_t SizeOf(uint32_t index) {
    if (index % 5000 == 4999) return kLargest;
    if (index % 10 == 0) return 1172 + (index * 2654435761u) % (4 * 1171);
    if (index % 10 == 5) return 1 + index % 3;
    return 4 + (index * 40503u) % 60;
}

// The index leads the message, as far as it fits.
void Fill(uint32_t index, Bytes& out) {
    out.resize(SizeOf(index));
    for (size_t j = 0; j < out.size(); ++j) out[j] = static_cast<uint8_t>(index * 31 + j);
    for (size_t k = 0; k < 4 && k < out.size(); ++k) out[k] = static_cast<uint8_t>(index >> (8 * k));
}

// One direction: what was sent, what arrived, and whether it all checked out.
struct Stream {
    uint32_t sent = 0;
    uint32_t received = 0;
    size_t bytesInFlight = 0;
    std::string fault;
    Bytes scratch;

    void Check(std::span<const uint8_t> got) {
        if (!fault.empty()) return;
        if (received == kPerDirection) {
            fault = "a message after the last";
            return;
        }
        Fill(received, scratch);
        if (got.size() != scratch.size() || !std::equal(got.begin(), got.end(), scratch.begin())) {
            fault = "message " + std::to_string(received) + " wrong (size " + std::to_string(got.size()) + ")";
            return;
        }
        bytesInFlight -= got.size();
        ++received;
    }
    // Keeps the core's queue well under its 10,001-segment limit.
    void TopUp(KService& service, uint32_t channel) {
        while (sent < kPerDirection && sent - received < 4000 && bytesInFlight < (1u << 20)) {
            Fill(sent, scratch);
            service.Send(channel, scratch, 1);
            bytesInFlight += scratch.size();
            ++sent;
        }
    }
};

class TesselReliability : public ::testing::TestWithParam<double> {};

TEST_P(TesselReliability, EveryMessageArrivesOnceInOrderAndIntact) {
    const double loss = GetParam();
    Pair pair(11, MemoryWire::Faults{.loss = loss, .duplicate = 0.05, .reorder = 0.1, .truncate = 0.01, .maxDelay = 30});
    Stream up, down;
    uint32_t serverChannel = 0;
    std::vector<std::string> ends;
    pair.server->AcceptCallback = [&](uint32_t id) { serverChannel = id; };
    pair.server->DataCallback = [&](uint32_t, std::span<const uint8_t> m) { up.Check(m); };
    pair.client->DataCallback = [&](uint32_t, std::span<const uint8_t> m) { down.Check(m); };
    pair.server->DisconnectedCallback = [&](uint32_t) { ends.push_back("server"); };
    pair.client->DisconnectedCallback = [&](uint32_t) { ends.push_back("client"); };
    const uint32_t clientChannel = pair.client->Connect(kServerAt);

    int passes = 0;
    while ((up.received < kPerDirection || down.received < kPerDirection) && passes < 400000 && ends.empty() &&
           up.fault.empty() && down.fault.empty()) {
        up.TopUp(*pair.client, clientChannel);
        if (serverChannel) down.TopUp(*pair.server, serverChannel);
        pair.Pass(10);
        ++passes;
    }
    EXPECT_EQ(up.fault, "");
    EXPECT_EQ(down.fault, "");
    EXPECT_TRUE(ends.empty());
    EXPECT_EQ(up.received, kPerDirection);
    EXPECT_EQ(down.received, kPerDirection);
    if (loss > 0) {
        EXPECT_GT(pair.wire.DroppedCount(), 0u);
    }
    // Nothing more arrives: no message twice.
    for (int i = 0; i < 100; ++i) pair.Pass(10);
    EXPECT_EQ(up.received, kPerDirection);
    EXPECT_EQ(down.received, kPerDirection);
    EXPECT_EQ(up.fault + down.fault, "");
}

INSTANTIATE_TEST_SUITE_P(Loss, TesselReliability, ::testing::Values(0.0, 0.1, 0.3),
                         [](const auto& info) { return "Loss" + std::to_string(static_cast<int>(info.param * 100)); });

}  // namespace
}  // namespace Tessel::Transport::Testing
