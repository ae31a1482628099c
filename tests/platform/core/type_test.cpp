/*
 * Registers a small family of sample types and reads their run-time records back. The registration
 * blocks put bases, interfaces, constructors, marks and methods on a builder `b`; the tests then
 * reach the records through TypeOf and the lookups on Type, and check names, kinds, assignability,
 * construction and boxing against what was registered. Records are compared by pointer, so much
 * here rests on a type having a single record. Two tests also need state that nothing else in the
 * process has touched: the first closing of Holder over double, and the run count of Initialised.
 */
#include <gtest/gtest.h>

#include "platform/core/boxing.h"
#include "platform/core/exceptions.h"
#include "platform/core/system.h"
#include "platform/core/type.h"
#include "platform/core/type_builder.h"

using namespace System;

namespace Norq::Tests {

class IShape : public virtual Object {
    NORQ_INTERFACE(IShape)
public:
    virtual double Area() const = 0;
};

class INamedShape : public IShape {
    NORQ_INTERFACE(INamedShape)
public:
    virtual std::string Label() const = 0;
};

// Value lets a test tell that the mark it reads back is the one registered on Square, with 7.
class SampleMark : public Attribute {
    NORQ_OBJECT(SampleMark)
public:
    explicit SampleMark(int v) : Value(v) {}
    int Value;
};

// The member defaults, side 1 and label "unit", serve the default constructor. The registration
// gives the label parameter another default, "boxed", so a result shows which of the two supplied
// it.
class Square : public INamedShape {
    NORQ_OBJECT(Square)
public:
    Square() = default;
    Square(double side, std::string label) : side_(side), label_(std::move(label)) {}
    double Area() const override { return side_ * side_; }
    std::string Label() const override { return label_; }
    double side_ = 1;
    std::string label_ = "unit";
};

// Registered, but without NORQ_OBJECT: its run-time type is found by its C++ type.
class ColouredSquare : public Square {
public:
    ColouredSquare() = default;
};

// Gives a nested name to check. The record learns of the nesting from Nested<Outer>() in Inner's
// registration.
class Outer : public virtual Object {
    NORQ_OBJECT(Outer)
public:
    class Inner : public virtual Object {
        NORQ_OBJECT(Inner)
    };
};

// Starts at 1, so the zero value checked in TypeDefaults equals no enumerator and has to be
// compared as an integer.
enum class Colour : int32_t { Red = 1, Green = 2 };

// T must be default-constructible, because `value{}` needs it; the generic definition registers
// the same demand as a constraint on "T".
template <class T>
class Holder : public virtual Object {
    NORQ_GENERIC_OBJECT(Holder)
public:
    Holder() = default;
    explicit Holder(T v) : value(std::move(v)) {}
    T value{};
    // Order matters: the constructor taking a value comes first, and
    // RunTimeCloseIsFilledByTheInstantiation invokes it as GetConstructors()[0].
    static void NorqBuild(TypeBuilder<Holder>& b) { b.template Ctor<T>({Param("value")}).template Ctor<>(); }
};
// Gives the record of the open generic type. Declared here because NORQ_GENERIC_TYPE below names
// it before its definition.
const Type* HolderDefinition();

// `runs` counts how often the registered static initialiser has run.
class Initialised : public virtual Object {
    NORQ_OBJECT(Initialised)
public:
    static inline int runs = 0;
};

// Has no C++ methods of its own: those the tests look up exist only in its registration.
class Entry : public virtual Object {
    NORQ_OBJECT(Entry)
};

}  // namespace Norq::Tests

// Colour and ColouredSquare carry no NORQ_OBJECT, so they are declared here and registered with
// NORQ_TYPE_EXTERN further down. The generic line ties Holder to the function that gives its open
// record.
NORQ_DECLARE_TYPE(Norq::Tests::Colour)
NORQ_DECLARE_TYPE(Norq::Tests::ColouredSquare)
NORQ_GENERIC_TYPE(Norq::Tests::Holder, Norq::Tests::HolderDefinition)

namespace Norq::Tests {
NORQ_TYPE(Norq::Tests::IShape) {}
// Square registers only INamedShape, so its assignability to IShape has to come through this link.
NORQ_TYPE(Norq::Tests::INamedShape) { b.Interfaces<IShape>(); }
NORQ_TYPE(Norq::Tests::SampleMark) { b.Base<Attribute>(); }
// The label's default is held as data on the parameter; a caller of Invoke reads it from there and
// passes it on.
NORQ_TYPE(Norq::Tests::Square) {
    b.Interfaces<INamedShape>()
        .Ctor<double, std::string>({Param("side"), Param("label", std::string("boxed"))})
        .Ctor<>()
        .Mark<SampleMark>(7);
}
NORQ_TYPE(Norq::Tests::Outer) {}
NORQ_TYPE(Norq::Tests::Outer::Inner) { b.Nested<Outer>(); }
NORQ_GENERIC_DEFINITION(HolderDefinition, "Norq::Tests::Holder") {
    b.GenericParam("T", GenericParameterAttributes::DefaultConstructorConstraint);
}
// The lambda waits for RunClassConstructor: the test still finds `runs` at 0 before that call.
NORQ_TYPE(Norq::Tests::Initialised) {
    b.StaticInit([] { ++Initialised::runs; });
}
// One entry for each outcome of a lookup by name with public static flags: "Main" is found,
// "Hidden" is not public, "Twice" is ambiguous because it is registered twice, and "Update" is an
// instance method.
NORQ_TYPE(Norq::Tests::Entry) {
    b.StaticMethod("Main", [] {})
        .StaticMethod("Hidden", [] {}, /*isPublic=*/false)
        .StaticMethod("Twice", [] {})
        .StaticMethod("Twice", [] {})
        .Method("Update", BindingFlags::Public | BindingFlags::Instance, {},
                [](const ObjectPtr&, const ArgumentList&) -> ObjectPtr { return nullptr; });
}
}  // namespace Norq::Tests
NORQ_TYPE_EXTERN(Norq::Tests::Colour) {}
// Names no interface: ColouredSquare is an IShape only through its base, Square.
NORQ_TYPE_EXTERN(Norq::Tests::ColouredSquare) { b.Base<Norq::Tests::Square>().Ctor<>(); }

namespace {
using namespace Norq::Tests;

TEST(TypeNames, FullAndShortNames) {
    struct Case {
        const Type* type;
        const char* fullName;
        const char* name;
    };
    // A short name keeps the arity mark but drops namespace, outer type and type arguments. An
    // array shows one comma fewer than its rank, so rank 2 reads "[,]".
    const Case cases[] = {
        {TypeOf<int32_t>(), "System.Int32", "Int32"},
        {TypeOf<std::string>(), "System.String", "String"},
        {TypeOf<Object>(), "System.Object", "Object"},
        {TypeOf<Square>(), "Norq.Tests.Square", "Square"},
        {TypeOf<Outer::Inner>(), "Norq.Tests.Outer+Inner", "Inner"},
        {HolderDefinition(), "Norq.Tests.Holder`1", "Holder`1"},
        {TypeOf<Holder<int32_t>>(), "Norq.Tests.Holder`1[System.Int32]", "Holder`1"},
        {TypeOf<std::string>()->MakeArrayType(), "System.String[]", "String[]"},
        {TypeOf<int32_t>()->MakeArrayType(2), "System.Int32[,]", "Int32[,]"},
        {Type::EnumerableOf(TypeOf<Square>()), "System.Collections.Generic.IEnumerable`1[Norq.Tests.Square]",
         "IEnumerable`1"},
        {TypeOf<std::optional<int32_t>>(), "System.Nullable`1[System.Int32]", "Nullable`1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.type->FullName(), c.fullName);
        EXPECT_EQ(c.type->Name(), c.name);
    }
    EXPECT_EQ(TypeOf<Outer::Inner>()->Namespace(), "Norq.Tests");
    EXPECT_EQ(TypeOf<Outer::Inner>()->DeclaringType(), TypeOf<Outer>());
    // Where int64_t is `long`, these are two distinct C++ types of the same width, and both must
    // lead to one record.
    EXPECT_EQ(TypeOf<long long>(), TypeOf<int64_t>());
}

// Tells the open definition, whose argument is the parameter T, from a closed type, whose argument
// is a real type. Closing works on the definition only, so MakeGenericType on the closed type
// throws.
TEST(TypeNames, GenericShape) {
    const Type* def = HolderDefinition();
    const Type* closed = TypeOf<Holder<int32_t>>();
    EXPECT_TRUE(def->IsGenericTypeDefinition());
    EXPECT_FALSE(def->IsConstructedGenericType());
    EXPECT_TRUE(closed->IsConstructedGenericType());
    EXPECT_FALSE(closed->IsGenericTypeDefinition());
    EXPECT_EQ(closed->GetGenericTypeDefinition(), def);
    ASSERT_EQ(closed->GetGenericArguments().size(), 1u);
    EXPECT_EQ(closed->GetGenericArguments()[0], TypeOf<int32_t>());
    EXPECT_TRUE(def->GetGenericArguments()[0]->IsGenericParameter());
    EXPECT_EQ(def->GetGenericArguments()[0]->Name(), "T");
    EXPECT_THROW(TypeOf<Square>()->GetGenericTypeDefinition(), InvalidOperationException);
    EXPECT_THROW(closed->MakeGenericType({TypeOf<int32_t>()}), InvalidOperationException);
}

TEST(TypeKinds, Tests) {
    EXPECT_TRUE(TypeOf<IShape>()->IsInterface());
    EXPECT_TRUE(TypeOf<IShape>()->IsAbstract());
    EXPECT_TRUE(TypeOf<Square>()->IsClass());
    EXPECT_FALSE(TypeOf<Square>()->IsAbstract());
    EXPECT_TRUE(TypeOf<int32_t>()->IsValueType());
    EXPECT_TRUE(TypeOf<int32_t>()->IsPrimitive());
    EXPECT_FALSE(TypeOf<std::string>()->IsValueType());
    EXPECT_TRUE(TypeOf<Colour>()->IsEnum());
    EXPECT_TRUE(TypeOf<Colour>()->IsValueType());
    EXPECT_EQ(TypeOf<Colour>()->GetEnumUnderlyingType(), TypeOf<int32_t>());
    const Type* arr = TypeOf<int32_t>()->MakeArrayType(2);
    EXPECT_TRUE(arr->IsArray());
    EXPECT_EQ(arr->GetArrayRank(), 2);
    EXPECT_EQ(arr->GetElementType(), TypeOf<int32_t>());
    EXPECT_TRUE(TypeOf<std::optional<int32_t>>()->IsNullable());
    EXPECT_FALSE(TypeOf<int32_t>()->IsNullable());
}

// Each row asks whether a variable of type `target` could hold a `source`. Int32 does not widen to
// Int64 here, as assignability is not numeric conversion, while a nullable does take its
// underlying type.
TEST(TypeAssignability, BasesInterfacesAndSpecialForms) {
    struct Case {
        const Type* target;
        const Type* source;
        bool assignable;
    };
    const Type* squares = TypeOf<Square>()->MakeArrayType();
    const Case cases[] = {
        {TypeOf<IShape>(), TypeOf<Square>(), true},            // through an interface's base interface
        {TypeOf<INamedShape>(), TypeOf<Square>(), true},
        {TypeOf<Square>(), TypeOf<ColouredSquare>(), true},    // through a base class
        {TypeOf<IShape>(), TypeOf<ColouredSquare>(), true},    // interface of a base
        {TypeOf<ColouredSquare>(), TypeOf<Square>(), false},
        {TypeOf<Square>(), TypeOf<IShape>(), false},
        {TypeOf<Object>(), TypeOf<int32_t>(), true},
        {TypeOf<Object>(), TypeOf<IShape>(), true},
        {TypeOf<int64_t>(), TypeOf<int32_t>(), false},
        {Type::EnumerableOf(TypeOf<Square>()), squares, true},
        {Type::EnumerableOf(TypeOf<IShape>()), squares, true},  // covariance over references
        {Type::EnumerableOf(TypeOf<int32_t>()), squares, false},
        {TypeOf<std::optional<int32_t>>(), TypeOf<int32_t>(), true},
        {TypeOf<Square>(), nullptr, false},
    };
    for (const auto& c : cases) {
        // The last row has a null source with no name to print, hence the conditional in the
        // message.
        EXPECT_EQ(c.target->IsAssignableFrom(c.source), c.assignable)
            << c.target->FullName() << " <- " << (c.source ? c.source->FullName() : "null");
    }
    Square s;
    EXPECT_TRUE(TypeOf<IShape>()->IsInstanceOfType(&s));
    EXPECT_FALSE(TypeOf<Outer>()->IsInstanceOfType(&s));
    EXPECT_TRUE(TypeOf<ColouredSquare>()->IsSubclassOf(TypeOf<Object>()));
}

// Closing a generic or making an array twice must give the same pointer, or comparing types with
// == would fail. Rank is part of an array's identity, even for the same element type.
TEST(TypeInterning, ConstructedTypesExistOnce) {
    EXPECT_EQ(TypeOf<Holder<int32_t>>(), HolderDefinition()->MakeGenericType({TypeOf<int32_t>()}));
    EXPECT_EQ(TypeOf<Holder<int32_t>>(), TypeOf<Holder<int32_t>>());
    EXPECT_NE(TypeOf<Holder<int32_t>>(), TypeOf<Holder<std::string>>());
    EXPECT_EQ(TypeOf<Square>()->MakeArrayType(), TypeOf<Square>()->MakeArrayType());
    EXPECT_NE(TypeOf<Square>()->MakeArrayType(1), TypeOf<Square>()->MakeArrayType(2));
    // A C++ vector of shared pointers stands for IEnumerable over the pointed-to type, so both
    // routes meet in one record.
    EXPECT_EQ(Type::EnumerableOf(TypeOf<IShape>()), TypeOf<std::vector<std::shared_ptr<IShape>>>());
}

TEST(TypeInterning, RunTimeCloseIsFilledByTheInstantiation) {
    // Closed at run time first (as the container does), then named in C++.
    const Type* early = HolderDefinition()->MakeGenericType({TypeOf<double>()});
    // Closing by record alone has no C++ instantiation to take constructors from, so the list
    // starts empty. This holds only while nothing earlier in the process has named Holder<double>.
    EXPECT_TRUE(early->GetConstructors().empty());
    const Type* named = TypeOf<Holder<double>>();
    EXPECT_EQ(early, named);
    // Naming the type filled the existing record in place, so the pointer taken earlier now shows
    // both constructors.
    ASSERT_EQ(early->GetConstructors().size(), 2u);
    auto holder = std::dynamic_pointer_cast<Holder<double>>(early->GetConstructors()[0]->Invoke({Box(2.5)}));
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->value, 2.5);
    EXPECT_EQ(holder->GetType(), early);
}

// The message is compared in full, with the argument's position, the type refused and the
// parameter's name. The calls after it break other rules: no argument for one parameter, and a
// nullable over String, a reference type.
TEST(TypeInterning, ConstraintViolationIsAnArgumentError) {
    try {
        HolderDefinition()->MakeGenericType({TypeOf<IShape>()});  // no default constructor
        FAIL();
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.Message(),
                  "GenericArguments[0], 'Norq.Tests.IShape', on 'Norq.Tests.Holder`1[T]' violates the constraint of "
                  "type 'T'.");
    }
    EXPECT_THROW(HolderDefinition()->MakeGenericType({}), ArgumentException);
    EXPECT_THROW(Type::NullableOf(TypeOf<std::string>()), ArgumentException);
}

TEST(TypeConstructors, InvokeWithArgumentsAndDefaults) {
    const Type* t = TypeOf<Square>();
    ASSERT_EQ(t->GetConstructors().size(), 2u);
    const ConstructorInfo* two = t->GetConstructor({TypeOf<double>(), TypeOf<std::string>()});
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->DeclaringType(), t);
    const auto& ps = two->GetParameters();
    EXPECT_FALSE(ps[0].HasDefaultValue);
    EXPECT_TRUE(ps[1].HasDefaultValue);
    EXPECT_EQ(Unbox<std::string>(ps[1].DefaultValue), "boxed");
    EXPECT_EQ(two->ToString(), "Void .ctor(System.Double, System.String)");

    // Invoke fills in no defaults: the caller passes the parameter's own DefaultValue, and a
    // single argument is refused below. Side 3.0 gives the area 9.0.
    auto made = std::dynamic_pointer_cast<INamedShape>(two->Invoke({Box(3.0), ps[1].DefaultValue}));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->Area(), 9.0);
    EXPECT_EQ(made->Label(), "boxed");
    EXPECT_THROW(two->Invoke({Box(3.0)}), ArgumentException);
    EXPECT_THROW(two->Invoke({Box(std::string("x")), Box(std::string("y"))}), InvalidCastException);
    // Null cannot become a double, so it fails as a null reference, whereas a box of the wrong
    // type fails as a cast.
    EXPECT_THROW(two->Invoke({nullptr, Box(std::string("y"))}), NullReferenceException);

    auto unit = t->CreateInstance();
    EXPECT_EQ(unit->GetType(), t);
    // An interface has nothing to construct; the answer is null and not an exception.
    EXPECT_EQ(TypeOf<IShape>()->CreateInstance(), nullptr);
}

// Marks are not inherited: Square has one, ColouredSquare none. Asking by a base type works, so
// Attribute finds the SampleMark.
TEST(TypeMarks, OwnMarksOnly) {
    auto marks = TypeOf<Square>()->GetCustomAttributes(TypeOf<SampleMark>());
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(std::dynamic_pointer_cast<SampleMark>(marks[0])->Value, 7);
    EXPECT_TRUE(TypeOf<Square>()->IsDefined(TypeOf<Attribute>()));
    EXPECT_TRUE(TypeOf<ColouredSquare>()->GetCustomAttributes().empty());
    EXPECT_EQ(TypeOf<ColouredSquare>()->GetCustomAttribute<SampleMark>(), nullptr);
}

TEST(TypeRunTime, GetTypeOfInstances) {
    auto coloured = std::make_shared<ColouredSquare>();
    std::shared_ptr<IShape> asShape = coloured;
    EXPECT_EQ(asShape->GetType(), TypeOf<ColouredSquare>());  // not the registered base's record
    EXPECT_EQ(Square().GetType(), TypeOf<Square>());
    EXPECT_EQ(Box(int32_t{5})->GetType(), TypeOf<int32_t>());
    EXPECT_EQ(Box(Colour::Green)->GetType(), TypeOf<Colour>());
    // A boxed Int32 may be unboxed as an enum whose underlying type is Int32: 2 becomes Green.
    EXPECT_EQ(Unbox<Colour>(Box(int32_t{2})), Colour::Green);
    EXPECT_EQ(Type::GetType("Norq.Tests.Square"), TypeOf<Square>());
    EXPECT_EQ(Type::GetType("Norq.Tests.Missing"), nullptr);
    // The array's type follows the element type it is given, IShape, and not the ColouredSquare
    // inside.
    Array arr(TypeOf<IShape>(), {coloured});
    EXPECT_EQ(arr.GetType()->FullName(), "Norq.Tests.IShape[]");
    EXPECT_EQ(arr.As<IShape>()[0], asShape);
}

TEST(TypeMethods, StaticMethodsByNameAndInitialiser) {
    const Type* t = TypeOf<Entry>();
    const auto publicStatic = BindingFlags::Public | BindingFlags::Static;
    EXPECT_NE(t->GetMethod("Main", publicStatic), nullptr);
    EXPECT_EQ(t->GetMethod("Hidden", publicStatic), nullptr);
    EXPECT_EQ(t->GetMethod("Update", publicStatic), nullptr);
    EXPECT_EQ(t->GetMethod("Absent", publicStatic), nullptr);
    EXPECT_THROW(t->GetMethod("Twice", publicStatic), AmbiguousMatchException);

    // Needs a process in which Initialised has not yet been set up. The second call must find the
    // work done, leaving the count at 1.
    EXPECT_EQ(Initialised::runs, 0);
    TypeOf<Initialised>()->RunClassConstructor();
    TypeOf<Initialised>()->RunClassConstructor();
    EXPECT_EQ(Initialised::runs, 1);
}

// Unboxing does not convert: a boxed Int32 is refused as Int64 even though 42 would fit. Null
// throws for a plain value type but gives an empty pointer or optional where the target can
// express one.
TEST(TypeBoxing, UnboxRules) {
    EXPECT_EQ(Unbox<int32_t>(Box(int32_t{42})), 42);
    EXPECT_THROW(Unbox<int64_t>(Box(int32_t{42})), InvalidCastException);
    EXPECT_THROW(Unbox<int32_t>(nullptr), NullReferenceException);
    EXPECT_EQ(Unbox<std::shared_ptr<IShape>>(nullptr), nullptr);
    EXPECT_THROW(Unbox<std::shared_ptr<IShape>>(Box(1)), InvalidCastException);
    EXPECT_EQ(Unbox<std::optional<int32_t>>(nullptr), std::nullopt);
    EXPECT_EQ(Box(int32_t{3})->ToString(), "3");
    EXPECT_EQ(Box(true)->ToString(), "True");
    // Two separate boxes are equal by content, not by address.
    EXPECT_TRUE(Box(int32_t{3})->Equals(Box(int32_t{3}).get()));
    EXPECT_EQ(Unbox<const Type*>(Box(TypeOf<Square>())), TypeOf<Square>());
}

TEST(TypeDefaults, ZeroValuesOfValueTypes) {
    EXPECT_EQ(Unbox<int32_t>(TypeOf<int32_t>()->GetDefaultValue()), 0);
    EXPECT_EQ(Unbox<bool>(TypeOf<bool>()->GetDefaultValue()), false);
    EXPECT_EQ(Unbox<double>(TypeOf<double>()->GetDefaultValue()), 0.0);
    // The box keeps the exact type, so an unsigned 64-bit zero is not passed off as an Int32.
    EXPECT_EQ(TypeOf<uint64_t>()->GetDefaultValue()->GetType(), TypeOf<uint64_t>());
    auto colour = TypeOf<Colour>()->GetDefaultValue();
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->GetType(), TypeOf<Colour>());
    EXPECT_EQ(static_cast<int32_t>(Unbox<Colour>(colour)), 0);
    // Reference types and nullables have no zero value of their own.
    EXPECT_EQ(TypeOf<std::string>()->GetDefaultValue(), nullptr);
    EXPECT_EQ(TypeOf<Square>()->GetDefaultValue(), nullptr);
    EXPECT_EQ(TypeOf<std::optional<int32_t>>()->GetDefaultValue(), nullptr);
}

}  // namespace
