/*
 * Covers storing small values in a 64-bit slot and comparing two values for equality.
 * NumericalHelper tests check the exact bits that Set writes and then that Get recovers the value
 * from them. EquatableHelper tests use Named, whose equality can be made to throw, to tell apart
 * the first value's own answer and the general fallback.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "container/helpers/numerical_helper.h"
#include "platform/core/boxing.h"
#include "platform/core/exceptions.h"

namespace Norq::Tests {
namespace {

TEST(NumericalHelper, SetPlacesTheBytesInTheLowOrderBytes) {
    struct Case {
        const char* value;
        // Filled while the table is built, so the loop below only compares finished numbers.
        int64_t slot;
        int64_t expected;
    };
    // Narrow values fill the low bytes and leave the rest zero, whatever their sign: int8_t -1 is
    // the byte 0xFF and gives 255, not -1. Only a type of the full 64 bits can make the slot
    // negative, as uint64_t max does with every bit set.
    const Case cases[] = {
        {"bool false", NumericalHelper::Set<bool>(false), 0},
        {"bool true", NumericalHelper::Set<bool>(true), 1},
        {"byte 255", NumericalHelper::Set<uint8_t>(255), 255},
        {"sbyte -1", NumericalHelper::Set<int8_t>(-1), 255},
        {"short -1", NumericalHelper::Set<int16_t>(-1), 65535},
        {"short -2", NumericalHelper::Set<int16_t>(-2), 65534},
        {"ushort 65535", NumericalHelper::Set<uint16_t>(65535), 65535},
        {"char 中", NumericalHelper::Set<char16_t>(u'中'), 0x4E2D},
        {"int -1", NumericalHelper::Set<int32_t>(-1), 4294967295LL},
        {"int min", NumericalHelper::Set<int32_t>(std::numeric_limits<int32_t>::min()), 2147483648LL},
        {"uint max", NumericalHelper::Set<uint32_t>(4294967295u), 4294967295LL},
        {"long -1", NumericalHelper::Set<int64_t>(-1), -1},
        {"ulong max", NumericalHelper::Set<uint64_t>(std::numeric_limits<uint64_t>::max()), -1},
        {"float 1.0", NumericalHelper::Set<float>(1.0f), 1065353216},
        {"float -1.0", NumericalHelper::Set<float>(-1.0f), 0xBF800000LL},  // high half zero, no sign extension
        {"double 1.0", NumericalHelper::Set<double>(1.0), 0x3FF0000000000000LL},
        {"double -0.0", NumericalHelper::Set<double>(-0.0), std::numeric_limits<int64_t>::min()},
    };
    for (const Case& c : cases) EXPECT_EQ(c.slot, c.expected) << c.value;
}

// Compares with ==, so it can't be used for NaN, which is unequal to itself.
template <class T>
void ExpectRoundTrip(T value) {
    EXPECT_EQ(NumericalHelper::Get<T>(NumericalHelper::Set<T>(value)), value);
}

TEST(NumericalHelper, GetReadsTheValueBack) {
    ExpectRoundTrip<bool>(true);
    ExpectRoundTrip<int8_t>(-100);
    ExpectRoundTrip<int16_t>(-2);
    ExpectRoundTrip<int32_t>(std::numeric_limits<int32_t>::min());
    ExpectRoundTrip<int64_t>(std::numeric_limits<int64_t>::min());
    ExpectRoundTrip<uint64_t>(std::numeric_limits<uint64_t>::max());
    ExpectRoundTrip<float>(-3.25f);
    ExpectRoundTrip<double>(1e300);
    // Only the low 16 bits, 0xFFFE, are read, and as an int16_t they are -2.
    EXPECT_EQ(NumericalHelper::Get<int16_t>(0x12345678FFFELL), -2);  // high bytes are ignored
    EXPECT_TRUE(std::isnan(NumericalHelper::Get<float>(NumericalHelper::Set<float>(std::nanf("")))));
}

// Compares by name, so two separate objects can be equal. With throws set, every call of Equals
// fails, which makes each use of it visible to the caller unless the helper catches it.
class Named : public virtual System::Object {
public:
    explicit Named(std::string n, bool throws = false) : name(std::move(n)), throws_(throws) {}
    bool Equals(const System::Object* other) const override {
        if (throws_) throw System::InvalidOperationException("no equality");
        // Gives null for a null argument as well as for another class, so both compare as unequal.
        // A static_cast would not compile here, since Object is a virtual base.
        auto* o = dynamic_cast<const Named*>(other);
        return o && o->name == name;
    }
    std::string name;

private:
    bool throws_;
};

TEST(EquatableHelper, EmptyFirstValueFallsBackToGeneralEquality) {
    std::shared_ptr<Named> none;
    auto x = std::make_shared<Named>("x"), y = std::make_shared<Named>("x"), z = std::make_shared<Named>("z");
    EXPECT_TRUE(EquatableHelper::Equatable(none, none));
    EXPECT_FALSE(EquatableHelper::Equatable(none, x));
    EXPECT_FALSE(EquatableHelper::Equatable(x, none));  // x's own answer
    EXPECT_TRUE(EquatableHelper::Equatable(x, y));      // x's own equality, not identity
    EXPECT_FALSE(EquatableHelper::Equatable(x, z));

    // An equality that fails falls back too: the same object is equal, another one
    // asks the failing equality again and its error reaches the caller.
    auto bad = std::make_shared<Named>("bad", true);
    EXPECT_TRUE(EquatableHelper::Equatable(bad, bad));
    // The fallback has to settle an empty second value by itself: asking bad once more would throw
    // instead of giving false.
    EXPECT_FALSE(EquatableHelper::Equatable(bad, none));
    EXPECT_THROW(EquatableHelper::Equatable(bad, x), System::InvalidOperationException);

    // Two separate boxes holding 3, so a comparison of pointers would fail here.
    EXPECT_TRUE(EquatableHelper::Equatable<System::ObjectPtr>(System::Box(3), System::Box(3)));
}

TEST(EquatableHelper, ValuesCompareByValue) {
    EXPECT_TRUE(EquatableHelper::Equatable(3, 3));
    EXPECT_FALSE(EquatableHelper::Equatable(3, 4));
    EXPECT_TRUE(EquatableHelper::Equatable(std::string("a"), std::string("a")));
    // Here NaN equals NaN, unlike with the == operator.
    EXPECT_TRUE(EquatableHelper::Equatable(std::nan(""), std::nan("")));
    EXPECT_FALSE(EquatableHelper::Equatable(1.0f, 2.0f));
}

}  // namespace
}  // namespace Norq::Tests
