/*
 * Checks how a mapper turns C++ values into BSON values and back through registered pairs of
 * functions. Point has a writer whose field name can be varied and one reader that accepts both
 * names, so a replaced mapping shows in the document it writes. Other tests cover kinds that need
 * no registration and mappings that call the mapper themselves.
 */
#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/docdb/bson_mapper.h"

using namespace Norq::Platform::DocDb;

namespace {

struct Point {
    int32_t x = 0, y = 0;
};

// The lambda keeps the pointer, not a copy of the text, so the name must outlive the mapping; the
// tests pass literals.
BsonMapper::Serializer<Point> PointAs(const char* xName) {
    return [xName](const Point& p) { return BsonValue(BsonDocument{{xName, p.x}, {"y", p.y}}); };
}
Point PointFrom(const BsonValue& v) {
    const BsonDocument& d = v.AsDocument();
    return Point{d.Contains("x") ? d["x"].AsInt32() : d["px"].AsInt32(), d["y"].AsInt32()};
}

TEST(BsonMapper, RegisteringAgainReplacesTheMapping) {
    BsonMapper mapper;
    EXPECT_FALSE(mapper.IsRegistered<Point>());
    EXPECT_THROW(mapper.Serialize(Point{}), System::NotSupportedException);
    EXPECT_THROW(mapper.Deserialize<Point>(BsonValue()), System::NotSupportedException);

    mapper.RegisterType<Point>(PointAs("x"), PointFrom);
    EXPECT_EQ(mapper.ToDocument(Point{1, 2}), (BsonDocument{{"x", 1}, {"y", 2}}));
    mapper.RegisterType<Point>(PointAs("px"), PointFrom);
    EXPECT_EQ(mapper.ToDocument(Point{1, 2}), (BsonDocument{{"px", 1}, {"y", 2}}));
    EXPECT_EQ(mapper.ToObject<Point>(BsonDocument{{"px", 3}, {"y", 4}}).x, 3);

    mapper.Unregister<Point>();
    EXPECT_FALSE(mapper.IsRegistered<Point>());
    mapper.RegisterType<Point>(PointAs("x"), PointFrom);
    mapper.Clear();
    EXPECT_FALSE(mapper.IsRegistered<Point>());
}

TEST(BsonMapper, KindsBsonHoldsNeedNoMappingAndAMappingWins) {
    BsonMapper mapper;
    EXPECT_EQ(mapper.Serialize(std::string("t")), BsonValue("t"));
    EXPECT_EQ(mapper.Deserialize<int64_t>(BsonValue(7)), 7);
    // 0.25 is exact in float and in double, so plain equality holds.
    EXPECT_EQ(mapper.Deserialize<float>(BsonValue(0.25)), 0.25f);
    EXPECT_EQ(mapper.ToObject<BsonDocument>(BsonDocument{{"a", 1}}), (BsonDocument{{"a", 1}}));

    // A mapping registered for int32_t takes the place of the built-in handling: 12 is now written
    // as a text.
    mapper.RegisterType<int32_t>([](const int32_t& v) { return BsonValue(std::to_string(v)); },
                                 [](const BsonValue& v) { return std::stoi(v.AsString()); });
    EXPECT_EQ(mapper.Serialize(int32_t{12}), BsonValue("12"));
    EXPECT_EQ(mapper.Deserialize<int32_t>(BsonValue("34")), 34);
}

TEST(BsonMapper, ACollectionNeedsADocument) {
    BsonMapper mapper;
    EXPECT_THROW(mapper.ToDocument(5), System::ArgumentException);
    EXPECT_THROW(mapper.RegisterType<Point>(nullptr, PointFrom), System::ArgumentNullException);
}

TEST(BsonMapper, AMappingMayUseTheMapper) {
    struct Segment {
        Point a, b;
    };
    BsonMapper mapper;
    mapper.RegisterType<Point>(PointAs("x"), PointFrom);
    // Both lambdas look Point up when they run, so they re-enter the mapper during its own call
    // and need it alive as long as the mapping is used.
    mapper.RegisterType<Segment>(
        [&](const Segment& s) { return BsonValue(BsonDocument{{"a", mapper.Serialize(s.a)}, {"b", mapper.Serialize(s.b)}}); },
        [&](const BsonValue& v) {
            return Segment{mapper.Deserialize<Point>(v.AsDocument()["a"]), mapper.Deserialize<Point>(v.AsDocument()["b"])};
        });
    Segment back = mapper.ToObject<Segment>(mapper.ToDocument(Segment{{1, 2}, {3, 4}}));
    EXPECT_EQ(back.b.x, 3);
    EXPECT_EQ(back.a.y, 2);
}

}  // namespace
