/*
 * Turns a JSON asset payload into an AudioClip and registers that loader with the asset store
 * during static initialisation. Bad content is reported as a FormatException that names the asset
 * by its key.
 */
#include "platform/audio/audio_clip.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/assets/asset_store.h"
#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"

namespace MarletEngine {

AudioClip::AudioClip(std::string name, float length) : Object(std::move(name)), length_(length) {
    if (!std::isfinite(length) || length < 0.0f) throw System::ArgumentOutOfRangeException("length");
}
AudioClip::~AudioClip() = default;

namespace {

System::ObjectPtr LoadClip(const Norq::Platform::AssetPayload& payload) {
    using Json = nlohmann::json;
    const std::string where = "The audio clip \"" + payload.key + "\"";
    Json j;
    try {
        j = Json::parse(payload.bytes.begin(), payload.bytes.end());
    } catch (const Json::exception& e) {
        throw System::FormatException(where + " is not a valid record: " + e.what());
    }
    if (!j.is_object() || !j.contains("length") || !j["length"].is_number())
        throw System::FormatException(where + " has no length in seconds.");
    // The range is checked on the double, before narrowing to float, so a bad record fails here
    // with the asset's key and not in the constructor. Zero is accepted; the upper limit of 1e7
    // seconds is about 115 days.
    const double length = j["length"].get<double>();
    if (!std::isfinite(length) || length < 0.0 || length > 1e7)
        throw System::FormatException(where + " has a length out of range.");
    return AudioClip::Create(payload.name, static_cast<float>(length));
}

// The comma expression yields true; the variable exists only so that its initialiser runs the
// registration.
[[maybe_unused]] const bool loaderRegistered =
    (Norq::Platform::AssetStore::RegisterLoader(System::TypeOf<AudioClip>(), &LoadClip), true);

}  // namespace

}  // namespace MarletEngine

NORQ_TYPE(MarletEngine::AudioClip) { b.Base<MarletEngine::Object>(); }
