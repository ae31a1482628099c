// libFuzzer target: the typed-response conversion of an HTTP body from arbitrary text,
// into a record of texts, numbers, a list and a nested record. The conversion either
// gives the record (the empty result for an empty body) or raises a System::Exception
// (a format error for malformed JSON or JSON that does not fit); anything else aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
void from_json(const nlohmann::json& j, Reward& r) {
    j.at("id").get_to(r.id);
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
    j.at("level").get_to(u.level);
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
