/*
 * Checks the conversion between BsonDocument and BSON bytes, and the rules for values held in
 * memory. Documents are encoded with ToBson and read back with FromBson; what cannot be stored
 * raises an ArgumentException, and bytes that are not one valid document raise a FormatException.
 * Where the encoder cannot produce the bytes needed, the tests build them with libbson or alter a
 * good encoding by hand. The last test compares the byte check with libbson's own validation over
 * seeded random changes.
 */
#include <gtest/gtest.h>

#include <bson/bson.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "platform/core/exceptions.h"
#include "platform/docdb/bson_codec.h"
#include "platform/docdb/bson_value.h"

using namespace Norq::Platform::DocDb;

namespace {

// Bytes libbson builds, for kinds and shapes our encoder never writes.
std::vector<uint8_t> Raw(const bson_t* b) {
    // The pointer belongs to the bson_t, so the bytes are copied out and the caller may destroy
    // the document afterwards.
    const uint8_t* data = bson_get_data(b);
    return std::vector<uint8_t>(data, data + b->len);
}

TEST(BsonValue, EveryKindRoundTripsThroughBsonBytes) {
    ObjectId oid = ObjectId::NewObjectId();
    BsonDocument doc{
        {"null", nullptr},
        {"yes", true},
        {"i32", -7},
        {"i64", int64_t{1} << 40},
        {"dbl", 0.1},
        {"text", "小明 says \"hi\""},
        {"nested", BsonDocument{{"a", 1}, {"b", BsonArray{1, "two", 3.5}}}},
        {"list", BsonArray{BsonDocument{{"k", false}}, BsonArray{}}},
        {"bin", BsonBinary{0, {0, 1, 2, 255}}},
        {"oid", oid},
        {"when", BsonDateTime{1700000000123}},
        {"nul inside", std::string("a\0b", 3)},
    };
    BsonDocument back = BsonDocument::FromBson(doc.ToBson());
    EXPECT_EQ(back, doc);
    // The kind has to survive along with the number.
    EXPECT_EQ(back["i64"].Type(), BsonType::Int64);
    EXPECT_EQ(back["text"].AsString(), "小明 says \"hi\"");
    EXPECT_EQ(back["nested"].AsDocument()["b"].AsArray()[1].AsString(), "two");
    EXPECT_EQ(back["oid"].AsObjectId(), oid);
    // The value was built with an explicit length of 3, and the NUL in its middle must not cut it
    // short. In a name, a NUL is refused.
    EXPECT_EQ(back["nul inside"].AsString().size(), 3u);
}

TEST(BsonValue, MembersKeepTheirOrderAndNamesStayUnique) {
    BsonDocument doc{{"b", 1}, {"a", 2}, {"b", 3}};
    // The repeated "b" keeps the place of the first and takes the value of the last, giving b=3,
    // a=2.
    ASSERT_EQ(doc.Count(), 2u);
    EXPECT_EQ(doc.begin()->name, "b");
    EXPECT_EQ(doc["b"].AsInt32(), 3);
    doc.Set("c", 4);
    // "c" already exists, so it is moved to the front and not added a second time.
    doc.SetFirst("c", 5);
    std::vector<std::string> names;
    for (const auto& e : doc) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_TRUE(doc.Remove("b"));
    EXPECT_FALSE(doc.Remove("b"));
    // Reading a missing name gives a null value and does not throw.
    EXPECT_TRUE(doc["missing"].IsNull());

    // The same members in another order are another document.
    EXPECT_FALSE((BsonDocument{{"x", 1}, {"y", 2}} == BsonDocument{{"y", 2}, {"x", 1}}));
}

TEST(BsonValue, LargeDocumentsWithRepeatedNamesDecodeInOnePass) {
    bson_t b = BSON_INITIALIZER;
    for (int i = 0; i < 50000; ++i) BSON_APPEND_INT32(&b, i % 2 ? "odd" : std::to_string(i).c_str(), i);
    BsonDocument doc = BsonDocument::FromBson(Raw(&b));
    bson_destroy(&b);
    // The 25000 even numbers each have their own name, and the odd ones share "odd", which makes
    // 25001. The last odd number, 49999, is the value that stays.
    EXPECT_EQ(doc.Count(), 25001u);
    EXPECT_EQ(doc["odd"].AsInt32(), 49999);
    EXPECT_EQ(doc.begin()->name, "0");
    EXPECT_EQ(std::next(doc.begin())->name, "odd");  // at the place of its first
}

TEST(BsonValue, ReadingTheWrongKindIsAnInvalidCast) {
    BsonValue text("5");
    EXPECT_THROW(text.AsInt32(), System::InvalidCastException);
    EXPECT_THROW(BsonValue().AsDocument(), System::InvalidCastException);
    // Narrowing is refused by kind, even though 5 would fit.
    EXPECT_THROW(BsonValue(int64_t{5}).AsInt32(), System::InvalidCastException);
    // Widening reads.
    EXPECT_EQ(BsonValue(5).AsInt64(), 5);
    EXPECT_EQ(BsonValue(5).AsDouble(), 5.0);
    // 1.5 is exact in a float, so widening it gives the same double.
    EXPECT_EQ(BsonValue(1.5f).AsDouble(), 1.5);
    EXPECT_FALSE(BsonValue(std::nan("")) == BsonValue(std::nan("")));
}

TEST(BsonValue, ObjectIdText) {
    ObjectId a = ObjectId::NewObjectId();
    ObjectId parsed;
    ASSERT_TRUE(ObjectId::TryParse(a.ToString(), parsed));
    EXPECT_EQ(parsed, a);
    EXPECT_NE(ObjectId::NewObjectId(), a);
    EXPECT_FALSE(ObjectId::TryParse("not an id", parsed));
    // This has 23 hex digits, one fewer than the 24 an ObjectId needs.
    EXPECT_FALSE(ObjectId::TryParse("0123456789abcdef0123456", parsed));
}

// Adds the given number of documents inside parent, each within the last. The child writes into
// the parent's buffer, so each begin needs its end before the parent is used again.
void AppendNested(bson_t* parent, int levels) {
    if (levels == 0) return;
    bson_t child;
    bson_append_document_begin(parent, "d", 1, &child);
    AppendNested(&child, levels - 1);
    bson_append_document_end(parent, &child);
}

// The depth includes the outermost document: 1 gives just the leaf document, and 3 gives two
// wrappers around it.
BsonDocument Nested(int depth) {
    BsonDocument doc{{"leaf", 1}};
    for (int i = 1; i < depth; ++i) doc = BsonDocument{{"d", std::move(doc)}};
    return doc;
}

TEST(BsonValue, DocumentsThatCannotBeStoredAreRefused) {
    struct Case {
        const char* what;
        BsonDocument doc;
    };
    // In the last row the text alone is as long as the size limit, so the name and length fields
    // push the document over it.
    const Case cases[] = {
        {"NUL in a name", BsonDocument{{std::string("a\0b", 3), 1}}},
        {"text that is not UTF-8", BsonDocument{{"t", std::string("\xC3\x28")}}},
        {"text with a surrogate", BsonDocument{{"t", std::string("\xED\xB0\x80")}}},
        {"name that is not UTF-8", BsonDocument{{std::string("\xFF"), 1}}},
        {"too deep", Nested(kMaxDocumentDepth + 1)},
        {"too large", BsonDocument{{"big", std::string(kMaxDocumentSize, 'x')}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(c.doc.ToBson(), System::ArgumentException);
    }
    // Exactly the greatest depth works in both directions, while the table above has one level
    // more refused.
    EXPECT_EQ(BsonDocument::FromBson(Nested(kMaxDocumentDepth).ToBson()), Nested(kMaxDocumentDepth));
}

TEST(BsonValue, BytesThatAreNotOneValidDocumentAreAFormatError) {
    const std::vector<uint8_t> good = BsonDocument{{"a", "text"}, {"n", 1}}.ToBson();

    bson_t regex = BSON_INITIALIZER;
    // A regular expression is valid BSON, but it is a kind the decoder does not support.
    BSON_APPEND_REGEX(&regex, "r", "^a", "i");
    // Goes through libbson because ToBson would refuse such text. Lengths are passed explicitly,
    // so the bytes are written just as given.
    auto withText = [](const std::string& name, const std::string& text) {
        bson_t b = BSON_INITIALIZER;
        bson_append_utf8(&b, name.data(), static_cast<int>(name.size()), text.data(), static_cast<int>(text.size()));
        std::vector<uint8_t> bytes = Raw(&b);
        bson_destroy(&b);
        return bytes;
    };
    // 200 levels deep: libbson's own validation would follow it all the way down.
    bson_t deepDoc = BSON_INITIALIZER;
    AppendNested(&deepDoc, 200);
    const std::vector<uint8_t> deep = Raw(&deepDoc);
    bson_destroy(&deepDoc);

    std::vector<uint8_t> shortLength = good;
    // The length is a little-endian number in the first four bytes. This document has 24 bytes, so
    // changing the lowest byte is enough to make it claim 23.
    shortLength[0] = static_cast<uint8_t>(good.size() - 1);
    std::vector<uint8_t> noTerminator = good;
    noTerminator.back() = 1;
    std::vector<uint8_t> innerOverrun = BsonDocument{{"d", BsonDocument{{"x", 1}}}}.ToBson();
    // Four length bytes, one kind byte and "d" with its NUL come first, so index 7 is the low byte
    // of the nested length. 0x7F claims 127 bytes, far more than the whole document has.
    innerOverrun[7] = 0x7F;  // the nested document's length

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"trailing byte", [&] { auto b = good; b.push_back(0); return b; }()},
        {"length disagrees", shortLength},
        {"no terminator", noTerminator},
        {"nested length overruns", innerOverrun},
        {"unsupported kind", Raw(&regex)},
        {"text: broken sequence", withText("t", "\xC3\x28")},
        {"text: overlong NUL", withText("t", "\xC0\x80")},
        {"text: surrogate", withText("t", "\xED\xA0\x80")},
        {"text: past U+10FFFF", withText("t", "\xF4\x90\x80\x80")},
        {"text: cut sequence", withText("t", "a\xE4\xB8")},
        {"name: not UTF-8", withText("\xFF", "t")},
        {"too deep", deep},
    };
    bson_destroy(&regex);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(BsonDocument::FromBson(c.bytes), System::FormatException);
    }
}

// The check is one walk: it never lets through what libbson's own validation
// refuses, and names (the part of that validation the walk repeats) are refused
// exactly when libbson refuses them. Seeded byte changes of a valid document.
TEST(BsonValue, CheckRefusesWhatLibbsonValidationRefuses) {
    const std::vector<uint8_t> good =
        BsonDocument{{"name", "小明"}, {"n", 1}, {"yes", true}, {"pos", BsonDocument{{"x", 0.5}, {"list", BsonArray{1, "a"}}}}}
            .ToBson();
    // bson_init_static reads the bytes in place without copying, so doc must not outlive them.
    const auto libbsonAccepts = [](const std::vector<uint8_t>& bytes) {
        bson_t doc;
        size_t offset = 0;
        return bson_init_static(&doc, bytes.data(), bytes.size()) && bson_validate(&doc, BSON_VALIDATE_NONE, &offset);
    };
    const auto weAccept = [](const std::vector<uint8_t>& bytes) {
        // A null result means the bytes were accepted.
        return detail::CheckDocument(std::span<const uint8_t>(bytes), nullptr) == nullptr;
    };
    ASSERT_TRUE(weAccept(good));
    // Where the names' bytes sit ("name", "n", "yes", "pos", "x", "list" and the
    // array's "0", "1"), found by their text.
    std::vector<size_t> nameBytes;
    for (const std::string key : {"name", "yes", "pos", "list"}) {
        const auto at = std::search(good.begin(), good.end(), key.begin(), key.end()) - good.begin();
        for (size_t k = 0; k < key.size(); ++k) nameBytes.push_back(static_cast<size_t>(at) + k);
    }
    // The fixed seed repeats the same changes in each run, so a round number in a failure can be
    // reproduced.
    std::mt19937 random(41);
    for (int round = 0; round < 20000; ++round) {
        std::vector<uint8_t> bytes = good;
        // Even rounds change only name bytes and odd rounds change any byte, including lengths and
        // kinds.
        const bool namesOnly = round % 2 == 0;
        const int changes = 1 + static_cast<int>(random() % 3);
        for (int k = 0; k < changes; ++k) {
            const size_t at = namesOnly ? nameBytes[random() % nameBytes.size()] : random() % bytes.size();
            // Name bytes take values from the UTF-8 lead and continuation ranges.
            bytes[at] = namesOnly ? static_cast<uint8_t>(0x80 + random() % 0x7F) : static_cast<uint8_t>(random());
        }
        const bool ours = weAccept(bytes);
        const bool theirs = libbsonAccepts(bytes);
        // Only this direction is required here, because our check may be stricter, for instance
        // about supported kinds.
        if (ours) {
            EXPECT_TRUE(theirs) << "round " << round;
        }
        // With only names changed, UTF-8 validity alone decides, so both sides have to agree in
        // both directions.
        if (namesOnly) {
            EXPECT_EQ(ours, theirs) << "round " << round;
        }
    }
}

}  // namespace
