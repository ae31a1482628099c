// Asset keys and the content converter.
//   - The 64-bit FNV-1 key of 10^5 asset names walked straight from UTF-8, against the
//     same loop over names already converted to UTF-16 (the "allocs" counter is heap
//     allocations per pass: 0 expected).
//   - The converter deciphering 16 MiB, in 64 KiB reads, against one raw EVP
//     AES-128-ECB pass over the same bytes.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "platform/core/stream.h"
#include "platform/core/text.h"
#include "platform/engine/application.h"
#include "startup/aksodjflk.h"
#include "toolbox/assets/fnv_hash_code.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

[[gnu::noinline]] void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kNames = 100000;
constexpr size_t kCipherBytes = 16u << 20;

// Template and scene file names as the catalog holds them: mostly ASCII, some Chinese.
const std::vector<std::string>& Names() {
    static const std::vector<std::string> names = [] {
        const char* parts[] = {"Shop", "Main", "UI", "Bag", "Garden", "Flower", "Panel", "Loading", "Scene", "Icon"};
        const char* chinese[] = {"花园", "商店", "背包"};
        std::mt19937 rng(7);
        std::vector<std::string> out;
        out.reserve(kNames);
        for (int i = 0; i < kNames; ++i) {
            std::string name;
            for (int k = 0; k < 3; ++k) name += parts[rng() % 10];
            if (rng() % 10 == 0) name += chinese[rng() % 3];
            name += '_';
            name += std::to_string(i);
            out.push_back(std::move(name));
        }
        return out;
    }();
    return names;
}

void Fnv64FromUtf8(benchmark::State& state) {
    const auto& names = Names();
    for (auto _ : state) {
        const long before = g_allocations.load();
        uint64_t sum = 0;
        for (const auto& n : names) sum += Norq::FNVHashCode::GetStableHash64(n);
        benchmark::DoNotOptimize(sum);
        state.counters["allocs"] = static_cast<double>(g_allocations.load() - before);
    }
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(Fnv64FromUtf8)->Unit(benchmark::kMicrosecond);

// The baseline: the same FNV-1 loop over names converted to UTF-16 beforehand.
void Fnv64OverUtf16(benchmark::State& state) {
    std::vector<std::u16string> names;
    for (const auto& n : Names()) names.push_back(System::Text::ToUtf16(n));
    for (auto _ : state) {
        uint64_t sum = 0;
        for (const auto& n : names) {
            uint64_t h = Norq::FNVHashCode::FNV_offset_basis64;
            for (char16_t unit : n) h = (h * Norq::FNVHashCode::FNV_prime64) ^ unit;
            sum += h;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(Fnv64OverUtf16)->Unit(benchmark::kMicrosecond);

struct CipherData {
    std::vector<uint8_t> cipher;
    CipherData() {
        MarletEngine::ApplicationSettings s;
        s.companyName = "Marlet";
        s.productName = "GardenLife";
        MarletEngine::Application::Configure(s);
        std::vector<uint8_t> plain(kCipherBytes);
        std::mt19937 rng(3);
        for (auto& b : plain) b = static_cast<uint8_t>(rng());
        aksodjflk converter;
        auto target = std::make_shared<System::IO::MemoryStream>();
        auto writer = converter.CreateWriteStream(target, "bench.bundle");
        writer->Write(plain);
        writer->Close();
        cipher = target->ToArray();
    }
};
const CipherData& Data() {
    static const CipherData data;
    return data;
}

void ConverterRead16MiB(benchmark::State& state) {
    const auto& data = Data();
    aksodjflk converter;
    auto source = std::make_shared<System::IO::MemoryStream>(data.cipher, false);
    std::vector<uint8_t> out(kCipherBytes);
    for (auto _ : state) {
        source->SetPosition(0);
        auto reader = converter.CreateReadStream(source, "bench.bundle");
        size_t at = 0;
        while (at < out.size()) {
            const size_t n = reader->Read(std::span<uint8_t>(out.data() + at, std::min<size_t>(65536, out.size() - at)));
            if (n == 0) break;
            at += n;
        }
        benchmark::DoNotOptimize(out.data());
        // Not disposed: that would close the source, which the next pass reads again.
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kCipherBytes));
}
BENCHMARK(ConverterRead16MiB)->Unit(benchmark::kMillisecond);

// The baseline: one EVP pass, buffer to buffer, under the same key.
void RawEvpEcb16MiB(benchmark::State& state) {
    const auto& data = Data();
    const unsigned char key[] = "MarletGardenLife";
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    std::vector<uint8_t> out(kCipherBytes);
    for (auto _ : state) {
        EVP_DecryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr);
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        int length = 0;
        EVP_DecryptUpdate(ctx, out.data(), &length, data.cipher.data(), static_cast<int>(data.cipher.size()));
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kCipherBytes));
}
BENCHMARK(RawEvpEcb16MiB)->Unit(benchmark::kMillisecond);

}  // namespace
