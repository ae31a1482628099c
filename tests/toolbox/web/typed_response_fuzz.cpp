// libFuzzer target: the typed-response conversion of an HTTP body from arbitrary text,
// into a record of texts, numbers, a list and a nested record. The conversion either
// gives the record (the empty result for an empty body) or raises a System::Exception
// (a format error for malformed JSON or JSON that does not fit); anything else aborts.
// The readers are the harness's: what is fuzzed is the conversion around them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/exceptions.h"
#include "toolbox/web/web_net_manager_exended.h"

namespace FuzzTyped {

struct Reward {
    int64_t id = 0;
    double weight = 0;
};
// nlohmann's conversion of a fractional number to a whole one is a bare cast (undefined
// outside the target's range), so whole numbers are read checked, as every reader of
// outside JSON must.
template <class T>
T Whole(const nlohmann::json& j) {
    if (j.is_number_unsigned() && j.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<T>::max()))
        return static_cast<T>(j.get<uint64_t>());
    if (j.is_number_integer() && !j.is_number_unsigned() && j.get<int64_t>() >= std::numeric_limits<T>::min() &&
        j.get<int64_t>() <= std::numeric_limits<T>::max())
        return static_cast<T>(j.get<int64_t>());
    throw System::FormatException("not a whole number in range: " + j.dump());
}

void from_json(const nlohmann::json& j, Reward& r) {
    r.id = Whole<int64_t>(j.at("id"));
    r.weight = j.value("weight", 0.0);
}

struct User {
    std::string name;
    int32_t level = 0;
    bool vip = false;
    std::vector<std::string> tags;
    std::vector<Reward> rewards;
    std::optional<Reward> best;
};
void from_json(const nlohmann::json& j, User& u) {
    j.at("name").get_to(u.name);
    u.level = Whole<int32_t>(j.at("level"));
    u.vip = j.value("vip", false);
    if (j.contains("tags")) j.at("tags").get_to(u.tags);
    if (j.contains("rewards")) j.at("rewards").get_to(u.rewards);
    if (j.contains("best") && !j.at("best").is_null()) u.best = j.at("best").get<Reward>();
}

}  // namespace FuzzTyped

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    try {
        const auto user = Norq::Game::IWebNetManagerExended::JsonToObject<FuzzTyped::User>(body);
        if ((user == nullptr) != body.empty()) std::abort();
    } catch (const System::Exception&) {
    }
    return 0;
}
