#include "container/provider/name_helper.h"

namespace Norq {

namespace {
void ReplaceAll(std::string& text, std::string_view find, std::string_view with) {
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    for (size_t hit; (hit = text.find(find, at)) != std::string::npos; at = hit + find.size()) {
        out.append(text, at, hit - at);
        out.append(with);
    }
    out.append(text, at, std::string::npos);
    text.swap(out);
}
}  // namespace

std::string NameHelper::GetConstructorName(std::string_view constructorFullName) {
    // In this order: dropping blanks can make a "::", dropping ")" cannot.
    std::string key(constructorFullName);
    ReplaceAll(key, ".", "_");
    ReplaceAll(key, " ", "");
    ReplaceAll(key, "::", "__");
    ReplaceAll(key, "(", "_");
    ReplaceAll(key, ")", "");
    return key;
}

}  // namespace Norq
