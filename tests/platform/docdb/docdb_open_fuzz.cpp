// libFuzzer target: a store opened from arbitrary bytes. Opening either fails with an
// IOException or gives a database whose every document reads and which takes a
// change and opens again with it; anything else aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/core/exceptions.h"
#include "platform/docdb/document_database.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Norq::Platform::DocDb;
    auto stream = std::make_shared<System::IO::MemoryStream>();
    stream->Write(std::span<const uint8_t>(data, size));
    std::optional<DocumentDatabase> db;
    try {
        db.emplace(stream);
    } catch (const System::IOException&) {
        return 0;
    }
    // Opened: the rest must hold, a failed reopen included.
    try {
        size_t documents = 0;
        for (const std::string& name : db->GetCollectionNames()) documents += db->GetCollection(name).FindAll().size();
        db->GetCollection("fuzz").Upsert(BsonDocument{{"_id", 1}, {"seen", static_cast<int64_t>(documents)}});
        DocumentDatabase again(stream);
        if (!again.GetCollection("fuzz").FindById(BsonValue(1))) std::abort();  // a change was lost
    } catch (...) {
        std::abort();
    }
    return 0;
}
