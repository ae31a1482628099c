#pragma once
// Normalised constructor keys: the text under which a generated constructor adapter
// is stored and looked up.

#include <string>
#include <string_view>

namespace Norq {

class NameHelper {
public:
    // "." -> "_", blanks dropped, "::" -> "__", "(" -> "_", ")" dropped, in that order.
    static std::string GetConstructorName(std::string_view constructorFullName);
};

}  // namespace Norq
