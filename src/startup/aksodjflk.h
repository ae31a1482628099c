#pragma once
// The asset store's stream converter of the game's content: AES-128 in ECB mode with
// zero padding, under a key built at run time from the application's company and
// product names. The catalog names it ("aksodjflk") on the bundles it converts.
//
// The format fixes the key (the first 16 UTF-16 units of company + product name, each
// non-ASCII unit as "?"), the mode and the padding: written data is a whole number of
// blocks, the last partial block zero-filled when the write stream closes, and read data
// keeps those zeros. The key lives only in the cipher contexts.

#include <memory>
#include <string>

#include "platform/assets/asset_stream_converter.h"

class aksodjflk final : public Norq::Platform::IAssetStreamConverter {
    NORQ_OBJECT(aksodjflk)
public:
    // Reads the company and product names of the application settings.
    aksodjflk();
    ~aksodjflk() override;
    aksodjflk(const aksodjflk&) = delete;
    aksodjflk& operator=(const aksodjflk&) = delete;

    // ArgumentException when the key source is shorter than 16 units (every time).
    std::shared_ptr<System::IO::Stream> CreateWriteStream(std::shared_ptr<System::IO::Stream> target,
                                                          std::string id) override;
    // A source whose length is not a whole number of blocks fails at its last block
    // (CryptographicException).
    std::shared_ptr<System::IO::Stream> CreateReadStream(std::shared_ptr<System::IO::Stream> source,
                                                         std::string id) override;

    // The cipher: contexts set up once with the key, copied for every stream.
    struct Cipher;

private:
    const Cipher& CipherAlgorithm();

    std::string keySource;
    std::unique_ptr<Cipher> cipher;
};
