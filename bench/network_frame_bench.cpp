// Framing cost against bare libprotobuf: encode = mask + header + serialize, decode =
// unmask + registry lookup + New() + parse, for an empty, a 64-byte and a 4-KiB body.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "network/base/message.h"
#include "network/base/net_message_handle.h"
#include "network/base/opcode_type_map.h"
#include "network/frame/message_frame.h"
#include "network_frame_bench.pb.h"

NORQ_DECLARE_TYPE(BenchHotfix::G2C_Sample)
NORQ_MESSAGE_TYPE(BenchHotfix::G2C_Sample) {
    b.Interfaces<Main::Network::Base::IMessage>().Mark<Main::Network::Base::MessageAttribute>(2001);
}

namespace {

using Main::Network::MessageFrame;
constexpr uint16_t kOpcode = 2001;

// Body of exactly `size` bytes (0: nothing set).
BenchHotfix::G2C_Sample Sample(size_t size) {
    BenchHotfix::G2C_Sample m;
    if (size == 0) return m;
    m.set_rpcid(12345);
    m.set_id(9876543210);
    m.set_x(1.5f);
    m.set_y(-2.25f);
    m.set_name("玩家");
    const size_t fixed = m.ByteSizeLong() + 2;  // Data's tag and a 1-byte length
    size_t pad = size > fixed ? size - fixed : 0;
    if (pad >= 128) --pad;  // a 2-byte length
    m.mutable_data()->assign(pad, 'x');
    return m;
}

void Register() {
    static const bool done = [] {
        Main::Network::MessageHandleTables tables;
        tables.SetHandle(System::TypeOf<BenchHotfix::G2C_Sample>(), kOpcode);
        return true;
    }();
    (void)done;
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int size : {0, 64, 4096}) b->Arg(size);
}

void BM_FrameEncode(benchmark::State& state) {
    const auto m = Sample(static_cast<size_t>(state.range(0)));
    Norq::XRandom send(MessageFrame::DefaultMaskSeed);
    std::vector<uint8_t> frame;
    for (auto _ : state) {
        MessageFrame::Write(send, kOpcode, m, frame);
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetLabel(std::to_string(m.ByteSizeLong()) + " B body");
}
BENCHMARK(BM_FrameEncode)->Apply(Sizes);

// A fresh buffer per frame, as the session's frame writer makes one.
void BM_FrameEncodeFreshBuffer(benchmark::State& state) {
    const auto m = Sample(static_cast<size_t>(state.range(0)));
    Norq::XRandom send(MessageFrame::DefaultMaskSeed);
    for (auto _ : state) {
        auto frame = MessageFrame::Write(send, kOpcode, m);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_FrameEncodeFreshBuffer)->Apply(Sizes);

void BM_BareSerializeToArray(benchmark::State& state) {
    const auto m = Sample(static_cast<size_t>(state.range(0)));
    std::vector<uint8_t> buffer(m.ByteSizeLong() + 16);
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.SerializeToArray(buffer.data(), static_cast<int>(buffer.size())));
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_BareSerializeToArray)->Apply(Sizes);

void BM_FrameDecode(benchmark::State& state) {
    Register();
    const auto m = Sample(static_cast<size_t>(state.range(0)));
    Norq::XRandom send(MessageFrame::DefaultMaskSeed), receive(MessageFrame::DefaultMaskSeed);
    // One frame decoded over and over: rewind the receive stream to the mask it used.
    const auto frame = MessageFrame::Write(send, kOpcode, m);
    const Norq::XRandom start = receive;
    for (auto _ : state) {
        receive = start;
        auto got = MessageFrame::Read(frame, [&](uint16_t masked) { return MessageFrame::Unmask(receive, masked); });
        benchmark::DoNotOptimize(got.message.get());
    }
}
BENCHMARK(BM_FrameDecode)->Apply(Sizes);

// A new object per message, as any receive path needs one.
void BM_BareParseFromArray(benchmark::State& state) {
    const auto m = Sample(static_cast<size_t>(state.range(0)));
    std::string body = m.SerializeAsString();
    for (auto _ : state) {
        auto parsed = std::make_unique<BenchHotfix::G2C_Sample>();
        benchmark::DoNotOptimize(parsed->ParseFromArray(body.data(), static_cast<int>(body.size())));
        benchmark::DoNotOptimize(parsed.get());
    }
}
BENCHMARK(BM_BareParseFromArray)->Apply(Sizes);

// The same held by a shared_ptr, as message objects travel in the system.
void BM_BareParseFromArrayShared(benchmark::State& state) {
    const auto m = Sample(static_cast<size_t>(state.range(0)));
    std::string body = m.SerializeAsString();
    for (auto _ : state) {
        auto parsed = std::make_shared<BenchHotfix::G2C_Sample>();
        benchmark::DoNotOptimize(parsed->ParseFromArray(body.data(), static_cast<int>(body.size())));
        benchmark::DoNotOptimize(parsed.get());
    }
}
BENCHMARK(BM_BareParseFromArrayShared)->Apply(Sizes);

// The body where a frame has it, 2 bytes into the buffer: libprotobuf parses an
// unaligned body measurably slower, and the frame layout is fixed by the protocol.
void BM_BareParseFromArrayAfterHeader(benchmark::State& state) {
    const auto m = Sample(static_cast<size_t>(state.range(0)));
    std::string frame = "ab" + m.SerializeAsString();
    for (auto _ : state) {
        auto parsed = std::make_shared<BenchHotfix::G2C_Sample>();
        benchmark::DoNotOptimize(parsed->ParseFromArray(frame.data() + 2, static_cast<int>(frame.size() - 2)));
        benchmark::DoNotOptimize(parsed.get());
    }
}
BENCHMARK(BM_BareParseFromArrayAfterHeader)->Apply(Sizes);

}  // namespace
