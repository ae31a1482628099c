// libFuzzer target: a scene description from arbitrary text, loaded beside the scenes
// there are (or, for a description with no "objects", built as a template) on a fresh
// host with every registered type of the library. Loading either refuses it with a
// FormatException and leaves nothing of it behind, or gives the scene; anything else
// aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/core/exceptions.h"
#include "platform/engine/frame_driver.h"
#include "platform/engine/scene_description.h"
#include "platform/engine/scenes.h"
#include "platform/log/engine_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace MarletEngine;
    using Norq::Platform::SceneDescription;
    const nlohmann::json description = nlohmann::json::parse(data, data + size, nullptr, false);
    if (description.is_discarded()) return 0;
    Norq::Platform::VirtualFrameDriver driver;
    Norq::Platform::ScopedLogCapture quiet;
    const int32_t before = Scenes::SceneCount();
    try {
        if (description.is_object() && !description.contains("objects")) {
            if (!SceneDescription::BuildTemplate(description)) std::abort();
        } else {
            const Scene scene = SceneDescription::Load(description, LoadSceneMode::Additive);
            if (Scenes::SceneCount() != before + 1 || !scene.IsValid()) std::abort();
        }
    } catch (const System::FormatException&) {
        if (Scenes::SceneCount() != before) std::abort();
    }
    return 0;
}
