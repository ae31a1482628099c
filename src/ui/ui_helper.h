#pragma once
// Small layout helpers of the UI framework.

#include <memory>

namespace MarletEngine {
class RectTransform;
}

namespace Norq::Game {

class UIHelper {
public:
    // Fits the rectangle's anchors to the screen's safe area: the anchor minimum is the
    // safe area's lower-left corner and the maximum its upper-right corner, as fractions
    // of the screen's size. Offsets are not touched. An empty rectangle is a
    // null-reference error.
    static void SelfAdaption(const std::shared_ptr<MarletEngine::RectTransform>& rect);
};

}  // namespace Norq::Game
