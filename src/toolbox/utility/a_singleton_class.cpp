#include "toolbox/utility/a_singleton_class.h"

#include <unordered_map>

namespace Norq::Game::detail {
namespace {
std::unordered_map<std::type_index, std::shared_ptr<void>>& Table() {
    static auto* table = new std::unordered_map<std::type_index, std::shared_ptr<void>>();
    return *table;
}
}  // namespace

std::shared_ptr<void>& SingletonSlot(std::type_index pair) { return Table()[pair]; }

void ResetSingletonsForTests() {
    // Moved out first: a destructor may ask for another singleton.
    auto old = std::move(Table());
    Table().clear();
}

}  // namespace Norq::Game::detail
