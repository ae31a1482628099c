#pragma once
// The checks and codecs the store shares with BsonDocument (bson_value.cpp). Bytes from
// a store are untrusted: CheckDocument runs before anything reads them.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/docdb/bson_value.h"

namespace Norq::Platform::DocDb::detail {

// The top-level "_id" of a checked document.
struct IdInfo {
    bool found = false;
    bool indexable = false;  // of a kind an id may be (see IdKey)
    std::string key;         // its index key, when indexable
};

// Why document bytes are refused, or nullptr when they are one whole document within
// the limits, of the supported kinds only, and pass libbson's validation with UTF-8
// text. Fills `id` when given.
const char* CheckDocument(std::span<const uint8_t> bytes, IdInfo* id);

// Strict UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool ValidUtf8(std::string_view text, bool allowNul);

// Decodes bytes that passed CheckDocument.
BsonDocument DecodeChecked(std::span<const uint8_t> bytes);

// The index key of an id: object ids, texts and whole numbers (Int32 and Int64 of one
// value are the same id). False for any other kind.
bool IdKey(const BsonValue& id, std::string& key);

// "ObjectId(...)", a quoted text or the number, for messages.
std::string IdText(const BsonValue& id);

}  // namespace Norq::Platform::DocDb::detail
