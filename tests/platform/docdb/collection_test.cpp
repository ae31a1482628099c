/*
 * Runs a document collection through inserts, lookups, updates, deletes and walks over a store
 * kept in a memory stream. Several tests then open a second database on a copy of the stream's
 * bytes, so that what the live collection answers is compared with what was written. Others change
 * or drop the collection from inside a predicate, because Find calls back into test code while it
 * walks. The last test goes through a mapper with typed items instead of documents.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/core/exceptions.h"
#include "platform/docdb/document_database.h"
#include "store_fixture.h"

using namespace Norq::Platform::DocDb;
using DocDbTests::StreamOf;
using System::IO::MemoryStream;

namespace {

// The members initialise in the order they are declared: the database needs the stream, and the
// collection comes from the database. Moving one above what it uses would read a member that is
// not built yet.
struct Rig {
    std::shared_ptr<MemoryStream> stream = std::make_shared<MemoryStream>();
    std::shared_ptr<DocumentDatabase> db = std::make_shared<DocumentDatabase>(stream);
    DocumentCollection c = db->GetCollection("items");
    std::vector<int32_t> Ids() const {
        std::vector<int32_t> ids;
        for (const auto& d : c.FindAll()) ids.push_back(d["_id"].AsInt32());
        return ids;
    }
};

TEST(DocDbCollection, InsertMakesAnObjectIdFirstOrKeepsTheGivenOne) {
    Rig r;
    BsonValue made = r.c.Insert(BsonDocument{{"name", "a"}});
    ASSERT_EQ(made.Type(), BsonType::ObjectId);
    const BsonDocument stored = *r.c.FindById(made);
    // The made id goes in front of the caller's fields; a given id, as below, may stand anywhere
    // and comes back unchanged.
    EXPECT_EQ(stored.begin()->name, "_id");
    EXPECT_EQ(stored["name"].AsString(), "a");
    EXPECT_EQ(r.c.Insert(BsonDocument{{"name", "b"}, {"_id", "given"}}), BsonValue("given"));
    EXPECT_EQ(r.c.Count(), 2);
}

TEST(DocDbCollection, IdsAreObjectIdsTextsOrWholeNumbers) {
    Rig r;
    // A fraction, null, a boolean, a document and an array. Insert throws on them, while lookup
    // and delete answer that nothing was found.
    for (const BsonValue& bad : {BsonValue(1.5), BsonValue(), BsonValue(true), BsonValue(BsonDocument{{"a", 1}}),
                                 BsonValue(BsonArray{1})}) {
        SCOPED_TRACE(ToText(bad.Type()));
        EXPECT_THROW(r.c.Insert(BsonDocument{{"_id", bad}}), System::ArgumentException);
        EXPECT_FALSE(r.c.FindById(bad));
        EXPECT_FALSE(r.c.Delete(bad));
    }
    // Eight bytes are the header of a new store, so the refusal comes before anything is appended.
    EXPECT_EQ(r.stream->Length(), 8);  // nothing was written

    // One whole number is one id, whatever its width.
    r.c.Insert(BsonDocument{{"_id", 7}});
    EXPECT_TRUE(r.c.FindById(BsonValue(int64_t{7})));
    EXPECT_THROW(r.c.Insert(BsonDocument{{"_id", int64_t{7}}}), System::ArgumentException);
    EXPECT_THROW(r.c.Insert(BsonDocument{{"_id", 7}}), System::ArgumentException);
    EXPECT_TRUE(r.c.Delete(BsonValue(int64_t{7})));
}

TEST(DocDbCollection, UpdateUpsertAndDelete) {
    Rig r;
    EXPECT_FALSE(r.c.Update(BsonDocument{{"_id", 1}, {"v", 1}}));
    EXPECT_THROW(r.c.Update(BsonDocument{{"v", 1}}), System::ArgumentException);
    // Upsert returns true when it added a document and false when it replaced one, so id 1 gives
    // true here and false the second time.
    EXPECT_TRUE(r.c.Upsert(BsonDocument{{"_id", 1}, {"v", 1}}));
    EXPECT_TRUE(r.c.Upsert(BsonDocument{{"_id", 2}, {"v", 2}}));
    EXPECT_FALSE(r.c.Upsert(BsonDocument{{"_id", 1}, {"v", 10}}));
    EXPECT_TRUE(r.c.Update(BsonDocument{{"_id", 2}, {"v", 20}}));
    EXPECT_TRUE(r.c.Upsert(BsonDocument{{"v", 3}}));  // a new id is made
    EXPECT_EQ(r.c.Count(), 3);
    EXPECT_EQ((*r.c.FindById(BsonValue(1)))["v"].AsInt32(), 10);
    EXPECT_TRUE(r.c.Delete(BsonValue(1)));
    EXPECT_FALSE(r.c.Delete(BsonValue(1)));
    EXPECT_FALSE(r.c.FindById(BsonValue(1)));
    EXPECT_EQ(r.c.Count(), 2);
}

TEST(DocDbCollection, FindAllIsInInsertionOrderAcrossUpdatesDeletesAndReopen) {
    Rig r;
    for (int32_t i = 0; i < 300; ++i) r.c.Insert(BsonDocument{{"_id", i}});
    for (int32_t i = 0; i < 300; ++i) {
        if (i % 3 != 0) r.c.Delete(BsonValue(i));  // enough holes to compact
    }
    // An updated document keeps its place, so 0 stays at the front. Id 1 was deleted, so inserting
    // it again puts it at the end: the expected order is 0, 3, 6 and so on to 297, then 1, which
    // makes 101 documents.
    r.c.Update(BsonDocument{{"_id", 0}, {"v", "updated"}});
    r.c.Insert(BsonDocument{{"_id", 1}});
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < 300; i += 3) expected.push_back(i);
    expected.push_back(1);
    EXPECT_EQ(r.Ids(), expected);
    EXPECT_EQ((*r.c.FindById(BsonValue(0)))["v"].AsString(), "updated");
    EXPECT_TRUE(r.c.FindById(BsonValue(297)));

    DocumentDatabase reopened(StreamOf(r.stream->ToArray()));
    std::vector<int32_t> ids;
    for (const auto& d : reopened.GetCollection("items").FindAll()) ids.push_back(d["_id"].AsInt32());
    EXPECT_EQ(ids, expected);
}

TEST(DocDbCollection, APredicateSeesTheDocumentsPresentWhenTheWalkBegan) {
    Rig r;
    for (int32_t i = 0; i < 5; ++i) r.c.Insert(BsonDocument{{"_id", i}, {"even", i % 2 == 0}});
    int calls = 0;
    // The walk covers ids 0 to 4 as they stood at the start. The first call deletes 4, which is
    // still visited and returned, and the five calls insert 101 to 105, which are not visited. So
    // 0, 2 and 4 are found, and 5 - 1 + 5 = 9 documents remain.
    const auto found = r.c.Find([&](const BsonDocument& d) {
        ++calls;
        r.c.Delete(BsonValue(4));
        r.c.Insert(BsonDocument{{"_id", 100 + calls}, {"even", true}});
        return d["even"].AsBoolean();
    });
    EXPECT_EQ(calls, 5);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[2]["_id"].AsInt32(), 4);
    EXPECT_EQ(r.c.Count(), 9);
}

TEST(DocDbCollection, APredicateMayDropTheDatabaseAndTheCollection) {
    auto db = std::make_shared<DocumentDatabase>(std::make_shared<MemoryStream>());
    auto handle = std::make_unique<DocumentCollection>(db->GetCollection("c"));
    handle->Insert(BsonDocument{{"_id", 1}});
    handle->Insert(BsonDocument{{"_id", 2}});
    // The walk's own reference is then the last one.
    auto found = handle->Find([&](const BsonDocument&) {
        // These resets destroy the collection handle while its own Find is running. Find must not
        // reach back into the handle after a call, and the second document must still be read.
        handle.reset();
        db.reset();
        return true;
    });
    EXPECT_EQ(found.size(), 2u);
}

TEST(DocDbCollection, NamesAreShortUtf8WithoutNul) {
    Rig r;
    // Empty, one byte too long, not UTF-8, and holding a NUL. The last needs its length given,
    // since a string built from the bare literal would stop at the NUL.
    for (const std::string& bad : {std::string(), std::string(256, 'n'), std::string("\xFF"), std::string("a\0b", 3)}) {
        EXPECT_THROW(r.db->GetCollection(bad), System::ArgumentException);
    }
    // 255 bytes is the longest name, the most that a one-byte name length can hold.
    auto ok = r.db->GetCollection(std::string(255, 'n'));
    ok.Insert(BsonDocument{{"_id", 1}});
    auto cn = r.db->GetCollection("玩家");
    cn.Insert(BsonDocument{{"_id", 1}});
    DocumentDatabase reopened(StreamOf(r.stream->ToArray()));
    EXPECT_EQ(reopened.GetCollection("玩家").Count(), 1);
    EXPECT_EQ(reopened.GetCollection(std::string(255, 'n')).Count(), 1);
}

TEST(DocDbCollection, ADocumentThatCannotBeStoredWritesNothing) {
    Rig r;
    // 0xC3 opens a two-byte UTF-8 sequence and 0x28 cannot continue it, so the text is refused
    // before a byte goes to the stream.
    EXPECT_THROW(r.c.Insert(BsonDocument{{"_id", 1}, {"t", std::string("\xC3\x28")}}), System::ArgumentException);
    EXPECT_EQ(r.stream->Length(), 8);
    EXPECT_EQ(r.c.Count(), 0);
}

TEST(DocDbCollection, RandomChangesAgreeWithAPlainModel) {
    Rig r;
    std::mt19937 rng(77);
    std::vector<std::pair<int32_t, int32_t>> model;  // (id, value) in insertion order
    auto find = [&](int32_t id) {
        return std::find_if(model.begin(), model.end(), [&](const auto& e) { return e.first == id; });
    };
    for (int step = 0; step < 3000; ++step) {
        // With 3000 steps over 400 ids, an id comes up 7.5 times on average, so steps meet both
        // present and absent ids, and deleted ids return.
        const int32_t id = static_cast<int32_t>(rng() % 400);
        const int32_t value = static_cast<int32_t>(rng() % 1000);
        const BsonDocument doc{{"_id", id}, {"v", value}, {"pad", std::string(rng() % 200, 'p')}};
        switch (rng() % 3) {
            case 0:
                if (find(id) == model.end()) {
                    r.c.Insert(doc);
                    model.emplace_back(id, value);
                }
                break;
            case 1:
                // The answer is compared before the model changes; after the erase in the delete
                // case, find would report the id as absent.
                EXPECT_EQ(r.c.Update(doc), find(id) != model.end());
                if (auto it = find(id); it != model.end()) it->second = value;
                break;
            case 2:
                EXPECT_EQ(r.c.Delete(BsonValue(id)), find(id) != model.end());
                if (auto it = find(id); it != model.end()) model.erase(it);
                break;
        }
        const auto got = r.c.FindById(BsonValue(id));
        ASSERT_EQ(got.has_value(), find(id) != model.end()) << "step " << step;
        if (got) {
            ASSERT_EQ((*got)["v"].AsInt32(), find(id)->second);
        }
    }
    ASSERT_EQ(r.c.Count(), static_cast<int64_t>(model.size()));
    auto check = [&](const std::vector<BsonDocument>& docs) {
        ASSERT_EQ(docs.size(), model.size());
        for (size_t i = 0; i < docs.size(); ++i) {
            EXPECT_EQ(docs[i]["_id"].AsInt32(), model[i].first);
            EXPECT_EQ(docs[i]["v"].AsInt32(), model[i].second);
        }
    };
    check(r.c.FindAll());
    DocumentDatabase reopened(StreamOf(r.stream->ToArray()));
    check(reopened.GetCollection("items").FindAll());
}

TEST(DocDbCollection, AWalkKeepsItsDocumentsWhileChangesReclaimTheirSpace) {
    Rig r;
    for (int32_t i = 0; i < 3; ++i) r.c.Insert(BsonDocument{{"_id", i}, {"pad", std::string(1000, 'a' + i)}});
    std::vector<std::string> seen;
    // The first call already replaces all three documents, with 200 updates in turn. The walk must
    // still hand over the old b and c contents, so it cannot read them from space that has been
    // reclaimed.
    r.c.Find([&](const BsonDocument& d) {
        // Replacing documents over and over makes their old bytes garbage worth reclaiming.
        for (int32_t n = 0; n < 200; ++n) r.c.Update(BsonDocument{{"_id", n % 3}, {"pad", std::string(1000, 'z')}});
        seen.push_back(d["pad"].AsString().substr(0, 1));
        return false;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
    for (const auto& d : r.c.FindAll()) EXPECT_EQ(d["pad"].AsString(), std::string(1000, 'z'));
}

struct Item {
    std::string name;
    int32_t count = 0;
};

TEST(DocDbCollection, TypedCollectionsGoThroughTheDatabasesMapper) {
    BsonMapper mapper;
    mapper.RegisterType<Item>(
        [](const Item& i) { return BsonValue(BsonDocument{{"_id", i.name}, {"count", i.count}}); },
        [](const BsonValue& v) { return Item{v.AsDocument()["_id"].AsString(), v.AsDocument()["count"].AsInt32()}; });
    auto stream = std::make_shared<MemoryStream>();
    {
        // The mapper is passed by address and is declared before the databases, so it outlives
        // them.
        DocumentDatabase db(stream, &mapper);
        auto items = db.GetCollection<Item>("items");
        items.Insert(Item{"apple", 3});
        items.Insert(Item{"pear", 1});
        items.Upsert(Item{"apple", 5});
        EXPECT_EQ(items.Find([](const Item& i) { return i.count > 2; }).size(), 1u);
    }
    DocumentDatabase db(stream, &mapper);
    auto items = db.GetCollection<Item>("items");
    EXPECT_EQ(items.FindById(BsonValue("apple"))->count, 5);
    EXPECT_EQ(items.FindAll().size(), 2u);
    EXPECT_FALSE(items.FindById(BsonValue("plum")));
}

}  // namespace
