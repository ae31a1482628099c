#include "startup/aksodjflk.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/core/exceptions.h"
#include "platform/core/text.h"
#include "platform/core/type_builder.h"
#include "platform/engine/application.h"

NORQ_TYPE(aksodjflk) { b.Interfaces<Norq::Platform::IAssetStreamConverter>().Ctor<>(); }

namespace {

constexpr size_t kBlock = 16;

[[noreturn]] void CipherFailed(const char* what) {
    throw System::CryptographicException(std::string("The cipher failed: ") + what);
}

struct ContextFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

Context NewContext() {
    Context ctx(EVP_CIPHER_CTX_new());
    if (!ctx) CipherFailed("no context");
    return ctx;
}

// A stream that enciphers what is written to its target, or deciphers what it reads
// from its source, one 16-byte block at a time.
class CipherStream final : public System::IO::Stream {
public:
    using Stream::Dispose;

    CipherStream(std::shared_ptr<System::IO::Stream> inner, Context ctx, bool writing)
        : inner_(std::move(inner)),
          memory_(dynamic_cast<System::IO::MemoryStream*>(inner_.get())),
          ctx_(std::move(ctx)),
          writing_(writing) {}
    ~CipherStream() override { OPENSSL_cleanse(carry_.data(), carry_.size()); }

    bool CanRead() const override { return ctx_ && !writing_; }
    bool CanSeek() const override { return false; }
    bool CanWrite() const override { return ctx_ && writing_; }
    int64_t Length() const override { throw System::NotSupportedException("Stream does not support seeking."); }
    int64_t Position() const override { throw System::NotSupportedException("Stream does not support seeking."); }
    void SetPosition(int64_t) override { throw System::NotSupportedException("Stream does not support seeking."); }
    int64_t Seek(int64_t, System::IO::SeekOrigin) override {
        throw System::NotSupportedException("Stream does not support seeking.");
    }
    void SetLength(int64_t) override { throw System::NotSupportedException("Stream does not support seeking."); }
    void Flush() override {
        Check(writing_);
        inner_->Flush();
    }

    void Write(std::span<const uint8_t> data) override {
        Check(true);
        if (carryLength_ > 0) {
            const size_t n = std::min(kBlock - carryLength_, data.size());
            std::memcpy(carry_.data() + carryLength_, data.data(), n);
            carryLength_ += n;
            data = data.subspan(n);
            if (carryLength_ < kBlock) return;
            WriteBlocks(std::span<const uint8_t>(carry_.data(), kBlock));
            carryLength_ = 0;
        }
        const size_t whole = data.size() - data.size() % kBlock;
        if (whole > 0) WriteBlocks(data.first(whole));
        const size_t rest = data.size() - whole;
        std::memcpy(carry_.data(), data.data() + whole, rest);
        carryLength_ = rest;
    }

    size_t Read(std::span<uint8_t> out) override {
        Check(false);
        size_t total = 0;
        // Plain bytes left over from the last block deciphered for a short read.
        if (plainAt_ < plainLength_) {
            const size_t n = std::min(out.size(), plainLength_ - plainAt_);
            std::memcpy(out.data(), plain_.data() + plainAt_, n);
            plainAt_ += n;
            total += n;
        }
        // Whole blocks go straight into the caller's buffer and are deciphered there; a
        // source in memory is deciphered where it lies, without a copy.
        while (out.size() - total >= kBlock && !sourceEnded_) {
            std::span<uint8_t> room = out.subspan(total, (out.size() - total) / kBlock * kBlock);
            if (memory_ && carryLength_ == 0) {
                const std::span<const uint8_t> bytes = memory_->GetBuffer();
                const auto at = static_cast<size_t>(std::min<int64_t>(memory_->Position(), static_cast<int64_t>(bytes.size())));
                const size_t whole = std::min(bytes.size() - at, room.size()) / kBlock * kBlock;
                if (whole > 0) {
                    Decipher(bytes.subspan(at, whole), room.data());
                    memory_->Seek(static_cast<int64_t>(whole), System::IO::SeekOrigin::Current);
                    total += whole;
                    continue;
                }
            }
            std::memcpy(room.data(), carry_.data(), carryLength_);
            size_t got = carryLength_ + Fill(room.subspan(carryLength_));
            const size_t whole = got - got % kBlock;
            carryLength_ = got - whole;
            std::memcpy(carry_.data(), room.data() + whole, carryLength_);
            Decipher(room.first(whole), room.data());
            total += whole;
        }
        // A request shorter than a block: one block into the leftover buffer.
        if (total < out.size() && !sourceEnded_) {
            size_t got = carryLength_ + Fill(std::span<uint8_t>(carry_.data() + carryLength_, kBlock - carryLength_));
            carryLength_ = got;
            if (got == kBlock) {
                Decipher(std::span<const uint8_t>(carry_.data(), kBlock), plain_.data());
                carryLength_ = 0;
                plainLength_ = kBlock;
                const size_t n = std::min(out.size() - total, kBlock);
                std::memcpy(out.data() + total, plain_.data(), n);
                plainAt_ = n;
                total += n;
            }
        }
        // What is left at the end is not a whole block: the last block cannot be read.
        if (total == 0 && sourceEnded_ && carryLength_ > 0)
            throw System::CryptographicException("The input data is not a complete block.");
        return total;
    }

protected:
    // Closing writes the last partial block zero-filled, then closes the target.
    void Dispose(bool) override {
        if (!ctx_) return;
        std::exception_ptr error;
        try {
            if (writing_) {
                if (carryLength_ > 0) {
                    std::fill(carry_.begin() + static_cast<std::ptrdiff_t>(carryLength_), carry_.end(), uint8_t{0});
                    WriteBlocks(std::span<const uint8_t>(carry_.data(), kBlock));
                    carryLength_ = 0;
                }
                uint8_t tail[kBlock];
                int length = 0;
                if (EVP_CipherFinal_ex(ctx_.get(), tail, &length) != 1) CipherFailed("final block");
            }
        } catch (...) {
            error = std::current_exception();
        }
        ctx_.reset();
        OPENSSL_cleanse(plain_.data(), plain_.size());
        inner_->Dispose();
        if (error) std::rethrow_exception(error);
    }

private:
    void Check(bool forWriting) const {
        if (!ctx_) throw System::ObjectDisposedException("Cannot access a closed Stream.");
        if (forWriting != writing_)
            throw System::NotSupportedException(forWriting ? "Stream does not support writing."
                                                           : "Stream does not support reading.");
    }

    // Reads until `room` is full or the source ends.
    size_t Fill(std::span<uint8_t> room) {
        size_t got = 0;
        while (got < room.size()) {
            const size_t n = inner_->Read(room.subspan(got));
            if (n == 0) {
                sourceEnded_ = true;
                break;
            }
            got += n;
        }
        return got;
    }

    void Decipher(std::span<const uint8_t> in, uint8_t* out) {
        if (in.empty()) return;
        int length = 0;
        if (EVP_CipherUpdate(ctx_.get(), out, &length, in.data(), static_cast<int>(in.size())) != 1)
            CipherFailed("decipher");
    }

    void WriteBlocks(std::span<const uint8_t> in) {
        uint8_t chunk[16384];
        while (!in.empty()) {
            const size_t n = std::min(in.size(), sizeof chunk);
            int length = 0;
            if (EVP_CipherUpdate(ctx_.get(), chunk, &length, in.data(), static_cast<int>(n)) != 1)
                CipherFailed("encipher");
            inner_->Write(std::span<const uint8_t>(chunk, static_cast<size_t>(length)));
            in = in.subspan(n);
        }
    }

    std::shared_ptr<System::IO::Stream> inner_;
    System::IO::MemoryStream* memory_;  // inner_ when it is in memory
    Context ctx_;
    bool writing_;
    std::array<uint8_t, kBlock> carry_{};  // bytes short of a whole block
    size_t carryLength_ = 0;
    std::array<uint8_t, kBlock> plain_{};  // a deciphered block not yet read
    size_t plainLength_ = 0;
    size_t plainAt_ = 0;
    bool sourceEnded_ = false;
};

}  // namespace

struct aksodjflk::Cipher {
    Context encipher;
    Context decipher;
};

aksodjflk::aksodjflk()
    : keySource(MarletEngine::Application::CompanyName() + MarletEngine::Application::ProductName()) {}

aksodjflk::~aksodjflk() = default;

// Set up in full or not at all: a key source too short fails every creation, so the
// cipher is never used half configured.
const aksodjflk::Cipher& aksodjflk::CipherAlgorithm() {
    if (cipher) return *cipher;
    std::array<uint8_t, kBlock> key{};
    size_t units = 0;
    System::Text::ForEachUtf16Unit(keySource, [&](char16_t unit) {
        if (units < kBlock) key[units] = unit < 0x80 ? static_cast<uint8_t>(unit) : static_cast<uint8_t>('?');
        ++units;
    });
    struct Cleanse {
        std::array<uint8_t, kBlock>& bytes;
        ~Cleanse() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
    } cleanse{key};
    if (units < kBlock) throw System::ArgumentException("Specified key is not a valid size for this algorithm.", "value");

    auto made = std::make_unique<Cipher>();
    made->encipher = NewContext();
    made->decipher = NewContext();
    if (EVP_EncryptInit_ex(made->encipher.get(), EVP_aes_128_ecb(), nullptr, key.data(), nullptr) != 1 ||
        EVP_DecryptInit_ex(made->decipher.get(), EVP_aes_128_ecb(), nullptr, key.data(), nullptr) != 1)
        CipherFailed("key set-up");
    // Zero padding is written by the streams themselves; the cipher pads nothing.
    EVP_CIPHER_CTX_set_padding(made->encipher.get(), 0);
    EVP_CIPHER_CTX_set_padding(made->decipher.get(), 0);
    cipher = std::move(made);
    return *cipher;
}

std::shared_ptr<System::IO::Stream> aksodjflk::CreateWriteStream(std::shared_ptr<System::IO::Stream> target, std::string) {
    if (!target) throw System::ArgumentNullException("target");
    Context ctx = NewContext();
    if (EVP_CIPHER_CTX_copy(ctx.get(), CipherAlgorithm().encipher.get()) != 1) CipherFailed("transform");
    return std::make_shared<CipherStream>(std::move(target), std::move(ctx), true);
}

std::shared_ptr<System::IO::Stream> aksodjflk::CreateReadStream(std::shared_ptr<System::IO::Stream> source, std::string) {
    if (!source) throw System::ArgumentNullException("source");
    Context ctx = NewContext();
    if (EVP_CIPHER_CTX_copy(ctx.get(), CipherAlgorithm().decipher.get()) != 1) CipherFailed("transform");
    return std::make_shared<CipherStream>(std::move(source), std::move(ctx), false);
}
