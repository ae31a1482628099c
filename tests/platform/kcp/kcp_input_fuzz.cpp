// libFuzzer target for the core's Input: the data is a series of packets, each
// preceded by a two-byte length; the core receives, updates and replies as it goes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/kcp/kcp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Norq::Platform::Kcp::Kcp;
    if (size < 1) return 0;
    size_t sent = 0;
    Kcp k(0, [&](const uint8_t*, size_t n) { sent += n; });
    const uint8_t mode = data[0];
    k.SetNoDelay(mode & 1, 10, mode & 2 ? 2 : 0, (mode & 4) != 0);
    k.SetWindowSize(mode & 8 ? 256 : 4096, mode & 16 ? 32 : 4096);
    k.SetMtu(1199);
    // Something in flight, so acks and una have segments to act on.
    std::vector<uint8_t> message(3000, 0x42);
    k.Send(message);
    uint32_t now = 0;
    k.Update(now);
    std::vector<uint8_t> out(1 << 20);
    size_t at = 1;
    while (at + 2 <= size) {
        size_t length = data[at] | (data[at + 1] << 8);
        at += 2;
        if (length > size - at) length = size - at;
        k.Input(std::span<const uint8_t>(data + at, length));
        at += length;
        now += 10;
        k.Update(now);
        while (k.Receive(out) >= 0) {
        }
        (void)k.Check(now);
    }
    return 0;
}
