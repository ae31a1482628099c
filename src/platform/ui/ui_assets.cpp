/*
 * Turns JSON payloads into textures, sprites, atlases and materials, and registers loaders for
 * these and for fonts with the asset store. Each Read function parses the bytes into a JSON record
 * and takes its fields through shared helpers that check type and count. A failed check throws a
 * FormatException naming the asset, so the caller never receives a half-built one. Fields that are
 * not asked for are ignored.
 */
#include "platform/ui/ui_assets.h"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "platform/assets/asset_store.h"
#include "platform/core/exceptions.h"

namespace Norq::Platform::UiAssets {

namespace {

using Json = nlohmann::json;

// Adds the prefix and the full stop, so `what` is a bare fragment: The UI asset "hud": "rect" is
// missing. As it never returns, code after a check can rely on what was checked.
[[noreturn]] void Fail(const std::string& asset, const std::string& what) {
    throw System::FormatException("The UI asset \"" + asset + "\": " + what + ".");
}

Json Parse(const std::string& asset, std::span<const uint8_t> bytes) {
    // The last argument turns the parser's exceptions off; bad input comes back as a discarded
    // value, so callers see the same FormatException as for other faults.
    Json j = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (j.is_discarded()) Fail(asset, "the payload is not JSON");
    if (!j.is_object()) Fail(asset, "the payload is not a record");
    return j;
}

float Number(const std::string& asset, const Json& j, const std::string& field) {
    if (!j.is_number()) Fail(asset, "\"" + field + "\" is not a number");
    return j.get<float>();
}

// [a, b, ...] of exactly n numbers.
std::vector<float> Numbers(const std::string& asset, const Json& owner, const char* field, size_t n,
                           std::vector<float> fallback) {
    // An empty fallback marks the field as required. The fallback serves only an absent field: one
    // that is present but malformed fails.
    if (!owner.contains(field)) {
        if (fallback.empty()) Fail(asset, std::string("\"") + field + "\" is missing");
        return fallback;
    }
    // Indexing a const record needs the key to exist, which the check above ensures.
    const Json& j = owner[field];
    if (!j.is_array() || j.size() != n) Fail(asset, std::string("\"") + field + "\" takes " + std::to_string(n) + " numbers");
    std::vector<float> out;
    for (const auto& item : j) out.push_back(Number(asset, item, field));
    return out;
}

std::shared_ptr<MarletEngine::Texture2D> Texture(const std::string& asset, const Json& j, const std::string& fallbackName) {
    if (!j.is_object()) Fail(asset, "\"texture\" is not a record");
    // A name that is missing or not a string falls back quietly, unlike the sizes below.
    const std::string name = j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : fallbackName;
    // The order matters: presence before indexing, type before reading. Values are read as 64 bits
    // and bounded to INT32_MAX, so the casts below lose nothing. A size written 64.0 is not an
    // integer to the parser and fails.
    if (!j.contains("width") || !j.contains("height") || !j["width"].is_number_integer() ||
        !j["height"].is_number_integer() || j["width"].get<int64_t>() <= 0 || j["height"].get<int64_t>() <= 0 ||
        j["width"].get<int64_t>() > INT32_MAX || j["height"].get<int64_t>() > INT32_MAX) {
        Fail(asset, "the texture's \"width\" and \"height\" are positive whole numbers");
    }
    return std::make_shared<MarletEngine::Texture2D>(name, static_cast<int32_t>(j["width"].get<int64_t>()),
                                                     static_cast<int32_t>(j["height"].get<int64_t>()));
}

std::shared_ptr<MarletEngine::Sprite> SpriteOf(const std::string& asset, const Json& j,
                                               std::shared_ptr<MarletEngine::Texture2D> texture, std::string name) {
    if (!j.is_object()) Fail(asset, "a sprite is not a record");
    const auto rect = Numbers(asset, j, "rect", 4, {});
    const auto pivot = Numbers(asset, j, "pivot", 2, {0.5f, 0.5f});
    const auto border = Numbers(asset, j, "border", 4, {0, 0, 0, 0});
    const float ppu = j.contains("pixelsPerUnit") ? Number(asset, j["pixelsPerUnit"], "pixelsPerUnit") : 100.0f;
    // Create would quietly turn 0 into 100, so a bad scale is refused before it gets there.
    if (!(ppu > 0)) Fail(asset, "\"pixelsPerUnit\" is above 0");
    // Zero passes and makes Create take the whole texture. A negative size would do the same
    // there, so it is stopped here.
    if (rect[2] < 0 || rect[3] < 0) Fail(asset, "\"rect\" has a negative size");
    auto s = MarletEngine::Sprite::Create(std::move(texture), {rect[0], rect[1], rect[2], rect[3]}, {pivot[0], pivot[1]},
                                          ppu, {border[0], border[1], border[2], border[3]});
    s->SetName(std::move(name));
    return s;
}

}  // namespace

std::shared_ptr<MarletEngine::Texture2D> ReadTexture(std::string name, std::span<const uint8_t> json) {
    const Json j = Parse(name, json);
    // The payload is itself the texture record, and the asset's name serves when the record has
    // none.
    return Texture(name, j, name);
}

std::shared_ptr<MarletEngine::Sprite> ReadSprite(std::string name, std::span<const uint8_t> json) {
    const Json j = Parse(name, json);
    if (!j.contains("texture")) Fail(name, "\"texture\" is missing");
    // The sprite takes the asset's name; a "name" in its own record is not read.
    return SpriteOf(name, j, Texture(name, j["texture"], name), name);
}

std::shared_ptr<MarletEngine::SpriteAtlas> ReadSpriteAtlas(std::string name, std::span<const uint8_t> json) {
    const Json j = Parse(name, json);
    if (!j.contains("texture")) Fail(name, "\"texture\" is missing");
    // One texture object serves the whole atlas. CanBindTo compares textures by pointer, so a
    // texture made per sprite would break its match with sprites cut from the shared one.
    auto texture = Texture(name, j["texture"], name);
    auto atlas = std::make_shared<MarletEngine::SpriteAtlas>();
    atlas->SetName(name);
    if (!j.contains("sprites") || !j["sprites"].is_array()) Fail(name, "\"sprites\" is not a list");
    for (const auto& entry : j["sprites"]) {
        if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string()) {
            Fail(name, "every sprite has a \"name\"");
        }
        // The texture is copied into each call, not moved, because the next entry needs it.
        // Repeated names are all kept, and GetSprite finds the first.
        atlas->Add(SpriteOf(name, entry, texture, entry["name"].get<std::string>()));
    }
    return atlas;
}

std::shared_ptr<MarletEngine::Material> ReadMaterial(std::string name, std::span<const uint8_t> json) {
    const Json j = Parse(name, json);
    // A missing shader, or one that is not a string, gives an empty shader name instead of a
    // failure.
    auto m = std::make_shared<MarletEngine::Material>(j.contains("shader") && j["shader"].is_string()
                                                          ? j["shader"].get<std::string>()
                                                          : std::string());
    m->SetName(name);
    if (j.contains("floats")) {
        if (!j["floats"].is_object()) Fail(name, "\"floats\" is not a record");
        for (const auto& [key, value] : j["floats"].items()) m->SetFloat(key, Number(name, value, key));
    }
    if (j.contains("vectors")) {
        if (!j["vectors"].is_object()) Fail(name, "\"vectors\" is not a record");
        for (const auto& [key, value] : j["vectors"].items()) {
            // Numbers looks a field up in its owner, so the whole record goes in with the key.
            // Each vector needs exactly four numbers: [1, 0, 0] fails.
            const auto v = Numbers(name, j["vectors"], key.c_str(), 4, {});
            m->SetVector(key, {v[0], v[1], v[2], v[3]});
        }
    }
    return m;
}

namespace {
// The store keeps loaders across host resets: registered once, when the layer loads.
[[maybe_unused]] const bool registered = [] {
    using MarletEngine::Object;
    // The cast to the common base gives the lambda its return type. A FormatException from the
    // reader passes through to whoever runs the loader.
    AssetStore::RegisterLoader(System::TypeOf<MarletEngine::Texture2D>(), [](const AssetPayload& p) {
        return std::static_pointer_cast<System::Object>(ReadTexture(p.name, p.bytes));
    });
    AssetStore::RegisterLoader(System::TypeOf<MarletEngine::Sprite>(), [](const AssetPayload& p) {
        return std::static_pointer_cast<System::Object>(ReadSprite(p.name, p.bytes));
    });
    AssetStore::RegisterLoader(System::TypeOf<MarletEngine::SpriteAtlas>(), [](const AssetPayload& p) {
        return std::static_pointer_cast<System::Object>(ReadSpriteAtlas(p.name, p.bytes));
    });
    AssetStore::RegisterLoader(System::TypeOf<MarletEngine::Material>(), [](const AssetPayload& p) {
        return std::static_pointer_cast<System::Object>(ReadMaterial(p.name, p.bytes));
    });
    // A font is made from its name alone; the payload's bytes are not looked at.
    AssetStore::RegisterLoader(System::TypeOf<MarletEngine::Font>(), [](const AssetPayload& p) {
        return std::static_pointer_cast<System::Object>(std::make_shared<MarletEngine::Font>(p.name));
    });
    // The value only gives the constant an initializer; the registrations are the effect that
    // counts.
    return true;
}();
}  // namespace

}  // namespace Norq::Platform::UiAssets
