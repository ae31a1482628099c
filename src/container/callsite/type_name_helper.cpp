/*
 * Builds a readable C#-style name for a run-time type by appending to one string. ProcessType
 * picks the branch: generic types and arrays go to their own helpers, which call back into it for
 * arguments and element types, and the rest ends as a keyword, a parameter name or the type's own
 * name. The options pass unchanged through the recursion, so an argument is written in the same
 * style as the type around it.
 */
#include "container/callsite/type_name_helper.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace Norq {

namespace {

using Options = TypeNameHelper::DisplayNameOptions;

// Keys are compared by pointer, so a type gets its keyword only through the same Type object that
// is stored here. The map is allocated once and never freed, which keeps it usable during static
// destruction.
const std::unordered_map<const System::Type*, const char*>& BuiltInTypeNames() {
    using System::TypeOf;
    static const auto* names = new std::unordered_map<const System::Type*, const char*>{
        {TypeOf<void>(), "void"},
        {TypeOf<bool>(), "bool"},
        {TypeOf<uint8_t>(), "byte"},
        {TypeOf<char16_t>(), "char"},
        {System::Types::Decimal(), "decimal"},
        {TypeOf<double>(), "double"},
        {TypeOf<float>(), "float"},
        {TypeOf<int32_t>(), "int"},
        {TypeOf<int64_t>(), "long"},
        {TypeOf<System::Object>(), "object"},
        {TypeOf<int8_t>(), "sbyte"},
        {TypeOf<int16_t>(), "short"},
        {TypeOf<std::string>(), "string"},
        {TypeOf<uint32_t>(), "uint"},
        {TypeOf<uint64_t>(), "ulong"},
        {TypeOf<uint16_t>(), "ushort"},
    };
    return *names;
}

void ProcessType(std::string& builder, const System::Type* type, const Options& options);

// The length counts the leading entries of genericArguments that belong to the type and its outer
// types together. For Outer<int>.Inner<string> the list is [int, string] and length is 2: offset
// becomes 1, the recursive call writes Outer<int> with length 1, and this call adds the delimiter
// and Inner<string>.
void ProcessGenericType(std::string& builder, const System::Type* type,
                        const std::vector<const System::Type*>& genericArguments, size_t length,
                        const Options& options) {
    size_t offset = 0;
    if (type->IsNested()) offset = std::min(type->DeclaringType()->GetGenericArguments().size(), length);
    if (options.FullName) {
        if (type->IsNested()) {
            ProcessGenericType(builder, type->DeclaringType(), genericArguments, offset, options);
            builder += options.NestedTypeDelimiter;
        } else if (!type->Namespace().empty()) {
            builder += type->Namespace();
            builder += '.';
        }
    }
    const std::string& name = type->Name();
    // The backtick starts the arity suffix, which is cut off. A plain type nested in a generic one
    // has no backtick and is written whole, without brackets.
    size_t genericPartIndex = name.find('`');
    if (genericPartIndex == std::string::npos || genericPartIndex == 0) {
        builder += name;
        return;
    }
    builder.append(name, 0, genericPartIndex);
    if (!options.IncludeGenericParameters) return;
    builder += '<';
    for (size_t i = offset; i < length; ++i) {
        ProcessType(builder, genericArguments[i], options);
        if (i + 1 == length) continue;
        builder += ',';
        // Open parameters without names give Dictionary<,>, while known arguments give
        // Dictionary<string, int>.
        if (options.IncludeGenericParameterNames || !genericArguments[i + 1]->IsGenericParameter()) builder += ' ';
    }
    builder += '>';
}

void ProcessArrayType(std::string& builder, const System::Type* type, const Options& options) {
    const System::Type* innerType = type;
    while (innerType->IsArray()) innerType = innerType->GetElementType();
    // The element name comes first, then the brackets from the outermost array inwards: a
    // one-dimensional array of int[,] becomes int[][,], rank 2 giving one comma.
    ProcessType(builder, innerType, options);
    while (type->IsArray()) {
        builder += '[';
        builder.append(static_cast<size_t>(type->GetArrayRank() - 1), ',');
        builder += ']';
        type = type->GetElementType();
    }
}

void ProcessType(std::string& builder, const System::Type* type, const Options& options) {
    if (type->IsGenericType()) {
        const auto& arguments = type->GetGenericArguments();
        ProcessGenericType(builder, type, arguments, arguments.size(), options);
        return;
    }
    if (type->IsArray()) {
        ProcessArrayType(builder, type, options);
        return;
    }
    const auto& builtIn = BuiltInTypeNames();
    if (auto it = builtIn.find(type); it != builtIn.end()) {
        builder += it->second;
        return;
    }
    if (type->IsGenericParameter()) {
        if (options.IncludeGenericParameterNames) builder += type->Name();
        return;
    }
    // Remembers where this name begins, so the delimiter change leaves text already in the builder
    // alone.
    size_t start = builder.size();
    builder += options.FullName ? type->FullName() : type->Name();
    if (options.NestedTypeDelimiter != TypeNameHelper::DefaultNestedTypeDelimiter) {
        for (size_t i = start; i < builder.size(); ++i) {
            if (builder[i] == '+') builder[i] = options.NestedTypeDelimiter;
        }
    }
}

}  // namespace

std::string TypeNameHelper::GetTypeDisplayName(const System::Type* type, bool fullName,
                                               bool includeGenericParameterNames, bool includeGenericParameters,
                                               char nestedTypeDelimiter) {
    std::string builder;
    if (!type) return builder;
    ProcessType(builder, type, Options{fullName, includeGenericParameters, includeGenericParameterNames, nestedTypeDelimiter});
    return builder;
}

std::string TypeNameHelper::GetTypeDisplayName(const System::Object* item, bool fullName) {
    if (!item) return std::string();
    return GetTypeDisplayName(item->GetType(), fullName, false, true, DefaultNestedTypeDelimiter);
}

}  // namespace Norq
