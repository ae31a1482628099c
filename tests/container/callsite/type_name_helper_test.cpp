/*
 * Checks the display names that TypeNameHelper builds, first from a type and then from an object.
 * The first test drives one call per table row, so each row joins a type, three switches and a
 * delimiter to the exact text wanted. The second goes through the overload taking an object, which
 * names the object's runtime type and gives an empty text for null.
 */
#include <gtest/gtest.h>

#include "container/callsite/type_name_helper.h"
#include "fixtures.h"

namespace {

using namespace Norq;
using namespace Norq::Tests;
using System::TypeOf;

TEST(TypeNameHelper, DisplayNames) {
    struct Case {
        const System::Type* type;
        bool fullName;
        bool parameterNames;
        bool parameters;
        // Placed between an outer type and its nested type: '+' gives Outer+Inner and '.' gives
        // Outer.Inner. The dots inside the namespace stay as they are.
        char delimiter;
        const char* expected;
    };
    const System::Type* pairDef = PairDefinition();
    // Array ranks read from the outside in: MakeArrayType(2) and then MakeArrayType() is a plain
    // array of two-dimensional arrays, so the outer [] comes first and the text is int[][,]. An
    // open generic shows only its commas, <,> for two parameters, unless parameterNames asks for
    // T1 and T2.
    const Case cases[] = {
        {TypeOf<int32_t>(), true, false, true, '+', "int"},
        {TypeOf<System::Object>(), true, false, true, '+', "object"},
        {TypeOf<uint16_t>(), true, false, true, '+', "ushort"},
        {System::Types::Decimal(), true, false, true, '+', "decimal"},
        {TypeOf<std::string>()->MakeArrayType(), true, false, true, '+', "string[]"},
        {TypeOf<int32_t>()->MakeArrayType(2), true, false, true, '+', "int[,]"},
        {TypeOf<int32_t>()->MakeArrayType(2)->MakeArrayType(), true, false, true, '+', "int[][,]"},
        {TypeOf<IA>(), true, false, true, '+', "Norq.Tests.IA"},
        {TypeOf<IA>(), false, false, true, '+', "IA"},
        {TypeOf<Outer::Inner>(), true, false, true, '+', "Norq.Tests.Outer+Inner"},
        {TypeOf<Outer::Inner>(), true, false, true, '.', "Norq.Tests.Outer.Inner"},
        {TypeOf<IRepo<int32_t>>(), true, false, true, '+', "Norq.Tests.IRepo<int>"},
        {TypeOf<IRepo<int32_t>>(), false, false, true, '+', "IRepo<int>"},
        {TypeOf<IRepo<int32_t>>(), true, false, false, '+', "Norq.Tests.IRepo"},
        {IRepoDefinition(), true, false, true, '+', "Norq.Tests.IRepo<>"},
        {IRepoDefinition(), true, true, true, '+', "Norq.Tests.IRepo<T>"},
        {TypeOf<Pair<int32_t, std::string>>(), true, false, true, '+', "Norq.Tests.Pair<int, string>"},
        {TypeOf<Pair<IA, IRepo<IB>>>(), true, false, true, '+',
         "Norq.Tests.Pair<Norq.Tests.IA, Norq.Tests.IRepo<Norq.Tests.IB>>"},
        {pairDef, true, false, true, '+', "Norq.Tests.Pair<,>"},
        {pairDef, true, true, true, '+', "Norq.Tests.Pair<T1, T2>"},
        {TypeOf<std::optional<int32_t>>(), true, false, true, '+', "System.Nullable<int>"},
        {System::Type::EnumerableOf(TypeOf<IA>()), true, false, true, '+',
         "System.Collections.Generic.IEnumerable<Norq.Tests.IA>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TypeNameHelper::GetTypeDisplayName(c.type, c.fullName, c.parameterNames, c.parameters, c.delimiter),
                  c.expected);
    }
}

TEST(TypeNameHelper, DisplayNameOfAnObject) {
    // A bare nullptr has no type to choose an overload by, so the cast selects the object one.
    EXPECT_EQ(TypeNameHelper::GetTypeDisplayName(static_cast<const System::Object*>(nullptr)), "");
    EXPECT_EQ(TypeNameHelper::GetTypeDisplayName(std::make_shared<A>()), "Norq.Tests.A");
    EXPECT_EQ(TypeNameHelper::GetTypeDisplayName(std::make_shared<A>(), false), "A");
}

}  // namespace
