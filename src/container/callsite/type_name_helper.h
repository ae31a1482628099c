#pragma once
// Display names of types in the container's messages: C#-style names such as
// "Norq.Game.NorqEvent<int>", "string[]", "int[,]", "N.Outer+Inner".

#include <memory>
#include <string>

#include "platform/core/object.h"
#include "platform/core/type.h"

namespace Norq {

class TypeNameHelper {
public:
    static constexpr char DefaultNestedTypeDelimiter = '+';

    struct DisplayNameOptions {
        bool FullName;
        bool IncludeGenericParameters;
        bool IncludeGenericParameterNames;
        char NestedTypeDelimiter;
    };

    static std::string GetTypeDisplayName(const System::Type* type, bool fullName = true,
                                          bool includeGenericParameterNames = false,
                                          bool includeGenericParameters = true,
                                          char nestedTypeDelimiter = DefaultNestedTypeDelimiter);
    // The display name of the object's run-time type; empty for an empty object.
    static std::string GetTypeDisplayName(const System::Object* item, bool fullName = true);
    template <class T>
    static std::string GetTypeDisplayName(const std::shared_ptr<T>& item, bool fullName = true) {
        return GetTypeDisplayName(static_cast<const System::Object*>(item.get()), fullName);
    }
};

}  // namespace Norq
