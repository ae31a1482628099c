// libFuzzer target: the UI asset payloads (texture, sprite, sprite atlas, material) from
// arbitrary text, each reader over the same bytes. A reader either refuses the payload
// with a FormatException or gives the asset; sprites have a size of at least 0 and
// pixels per unit above 0. Anything else aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/ui/ui_assets.h"

namespace {

void Expect(const std::function<void()>& read) {
    try {
        read();
    } catch (const System::FormatException&) {
    }
}

void Check(const MarletEngine::Sprite& sprite) {
    const MarletEngine::Rect r = sprite.GetRect();
    if (!(r.width >= 0) || !(r.height >= 0) || !(sprite.PixelsPerUnit() > 0) || !sprite.GetTexture()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Norq::Platform::UiAssets;
    const std::span<const uint8_t> bytes(data, size);
    Expect([&] {
        if (!ReadTexture("t", bytes)) std::abort();
    });
    Expect([&] { Check(*ReadSprite("s", bytes)); });
    Expect([&] {
        std::vector<std::shared_ptr<MarletEngine::Sprite>> sprites;
        ReadSpriteAtlas("a", bytes)->GetSprites(sprites);
        for (const auto& sprite : sprites) Check(*sprite);
    });
    Expect([&] {
        if (!ReadMaterial("m", bytes)) std::abort();
    });
    return 0;
}
