/*
 * Exercises DBService over in-memory streams: how a Vector3 is stored and read back, and what
 * InitDBService does to the held database and to the mapping when it succeeds or fails. The
 * mapping lives in the shared BsonMapper::Global(), so the fixture clears it after each test, and
 * a test that reads vectors must first init a service or call RegisterVectorMapping. Stored data
 * is checked by opening a second service on a copy of the bytes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "container/marks/service_marks.h"
#include "content/database/db_service.h"
#include "platform/core/exceptions.h"
#include "platform/engine/math.h"

using namespace Norq::Platform::DocDb;
using Main::Services::DBService;
using MarletEngine::Vector3;
using System::IO::MemoryStream;

namespace {

class DBServiceTest : public ::testing::Test {
protected:
    void TearDown() override { BsonMapper::Global().Clear(); }
    // The copy shares nothing with the source stream. Writing leaves its position at the end, so a
    // service opened on it has to find the data from there.
    static std::shared_ptr<MemoryStream> Copy(const MemoryStream& s) {
        auto copy = std::make_shared<MemoryStream>();
        copy->Write(s.ToArray());
        return copy;
    }
};

TEST_F(DBServiceTest, NoDatabaseBeforeInit) {
    DBService service;
    EXPECT_EQ(service.Vellumbase(), nullptr);
}

TEST_F(DBServiceTest, AVectorIsStoredAsXYZDoublesInOrderAndReadsBackExactly) {
    auto stream = std::make_shared<MemoryStream>();
    {
        // This service is gone before the bytes are copied, so the second one sees just what
        // reached the stream.
        DBService service;
        service.InitDBService(stream);
        auto c = service.Vellumbase()->GetCollection("places");
        const BsonValue stored = BsonMapper::Global().Serialize(Vector3(1.5f, -2.0f, 0.25f));
        // The members are gathered in a list because a lookup by name would not show their order.
        // The three numbers are exact in binary, so comparing them as doubles is exact too.
        std::vector<std::pair<std::string, BsonValue>> members;
        for (const auto& e : stored.AsDocument()) members.emplace_back(e.name, e.value);
        ASSERT_EQ(members.size(), 3u);
        EXPECT_EQ(members[0], (std::pair<std::string, BsonValue>{"x", 1.5}));
        EXPECT_EQ(members[1], (std::pair<std::string, BsonValue>{"y", -2.0}));
        EXPECT_EQ(members[2], (std::pair<std::string, BsonValue>{"z", 0.25}));
        // Widened exactly, not through a decimal text.
        EXPECT_EQ(BsonMapper::Global().Serialize(Vector3(0.1f, 0, 0)).AsDocument()["x"].AsDouble(),
                  static_cast<double>(0.1f));
        // These values are the hard ones for a round trip: 0.1f has no exact decimal or binary
        // form, 3e38f is near the top of the float range, and -0.0f differs from zero only in its
        // sign.
        c.Insert(BsonDocument{{"_id", "home"}, {"pos", stored}, {"odd", BsonMapper::Global().Serialize(Vector3(0.1f, 3e38f, -0.0f))}});
    }
    DBService reopened;
    reopened.InitDBService(Copy(*stream));
    const BsonDocument home = *reopened.Vellumbase()->GetCollection("places").FindById(BsonValue("home"));
    const Vector3 pos = BsonMapper::Global().Deserialize<Vector3>(home["pos"]);
    EXPECT_EQ(pos.x, 1.5f);
    EXPECT_EQ(pos.y, -2.0f);
    EXPECT_EQ(pos.z, 0.25f);
    const Vector3 odd = BsonMapper::Global().Deserialize<Vector3>(home["odd"]);
    EXPECT_EQ(odd.x, 0.1f);
    EXPECT_EQ(odd.y, 3e38f);
    // Negative zero compares equal to zero, so the sign bit is tested instead.
    EXPECT_TRUE(std::signbit(odd.z));
}

TEST_F(DBServiceTest, MissingMembersReadAsZeroAndNonNumbersAreRefused) {
    DBService::RegisterVectorMapping();
    const BsonMapper& m = BsonMapper::Global();
    // The integer 1 is accepted as x, the members may come in any order, and the absent z reads as
    // 0.
    const Vector3 v = m.Deserialize<Vector3>(BsonValue(BsonDocument{{"y", 2.0}, {"x", 1}}));
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_EQ(m.Deserialize<Vector3>(BsonValue(BsonDocument{})).x, 0.0f);
    // A double narrows to the nearest float.
    EXPECT_EQ(m.Deserialize<Vector3>(BsonValue(BsonDocument{{"z", 0.1}})).z, 0.1f);
    // Text is not parsed, even when it spells a number, and a bare number is no vector.
    EXPECT_THROW(m.Deserialize<Vector3>(BsonValue(BsonDocument{{"x", "1"}})), System::InvalidCastException);
    EXPECT_THROW(m.Deserialize<Vector3>(BsonValue(5)), System::InvalidCastException);
}

TEST_F(DBServiceTest, InitReplacesAnEarlierVectorMapping) {
    BsonMapper::Global().RegisterType<Vector3>([](const Vector3&) { return BsonValue("mine"); },
                                               [](const BsonValue&) { return Vector3(); });
    DBService service;
    service.InitDBService(std::make_shared<MemoryStream>());
    // The earlier mapping would have given a string, so the Document type shows that init
    // registered its own over it.
    EXPECT_EQ(BsonMapper::Global().Serialize(Vector3(1, 2, 3)).Type(), BsonType::Document);
}

TEST_F(DBServiceTest, EachInitOpensAnotherDatabase) {
    DBService service;
    auto first = std::make_shared<MemoryStream>();
    auto second = std::make_shared<MemoryStream>();
    service.InitDBService(first);
    auto db1 = service.Vellumbase();
    service.InitDBService(second);
    ASSERT_NE(service.Vellumbase(), db1);
    service.Vellumbase()->GetCollection("c").Insert(BsonDocument{{"_id", 1}});
    // A store that was opened but not written to holds 8 bytes, so this length means that the
    // insert went to the second stream alone.
    EXPECT_EQ(first->Length(), 8);
    EXPECT_GT(second->Length(), 8);
    // The first database still works for whoever kept it.
    db1->GetCollection("c").Insert(BsonDocument{{"_id", 2}});
    EXPECT_GT(first->Length(), 8);
}

TEST_F(DBServiceTest, AFailedInitKeepsTheEarlierDatabaseAndTheMapping) {
    DBService service;
    auto good = std::make_shared<MemoryStream>();
    service.InitDBService(good);
    service.Vellumbase()->GetCollection("c").Insert(BsonDocument{{"_id", 1}, {"v", "one"}});
    service.Vellumbase()->GetCollection("c").Insert(BsonDocument{{"_id", 2}, {"v", "two"}});
    const auto kept = service.Vellumbase();
    // Cleared so that the check below can tell that the failed init registered the mapping again.
    BsonMapper::Global().Clear();

    std::vector<uint8_t> damaged = good->ToArray();
    // Offset 12 is past the 8 bytes of an empty store, and the XOR flips a single bit.
    damaged[12] ^= 0x10;  // inside the first record, with another after it
    auto bad = std::make_shared<MemoryStream>();
    bad->Write(damaged);
    EXPECT_THROW(service.InitDBService(bad), System::IOException);
    EXPECT_EQ(service.Vellumbase(), kept);
    EXPECT_TRUE(BsonMapper::Global().IsRegistered<Vector3>());
    // A refused stream keeps its bytes as they were; init does not rewrite or shorten it.
    EXPECT_EQ(bad->ToArray(), damaged);
}

TEST_F(DBServiceTest, BytesWithoutTheMagicFailInit) {
    DBService service;
    auto stream = std::make_shared<MemoryStream>();
    // These 18 bytes are more than the 8 of an empty store, so the stream is not merely too short.
    const std::string text = "{\"not\": \"a store\"}";
    stream->Write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    EXPECT_THROW(service.InitDBService(stream), System::IOException);
    EXPECT_EQ(service.Vellumbase(), nullptr);
}

TEST_F(DBServiceTest, TheServiceRecordCarriesTheServiceMark) {
    const System::Type* type = System::TypeOf<DBService>();
    EXPECT_TRUE(type->IsDefined(System::TypeOf<Norq::ServiceAttribute>()));
    EXPECT_TRUE(System::TypeOf<Main::Services::IDBService>()->IsAssignableFrom(type));
    // The instance is made from the type record without arguments, and it has no database until
    // InitDBService is called.
    auto made = std::dynamic_pointer_cast<DBService>(type->CreateInstance());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Vellumbase(), nullptr);
}

}  // namespace
