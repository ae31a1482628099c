#include "platform/physics/terrain.h"

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/engine/field_table.h"
#include "platform/engine/host_internal.h"

namespace MarletEngine {

namespace {
std::vector<std::weak_ptr<Terrain>>& EnabledTerrains() {
    static auto* list = new std::vector<std::weak_ptr<Terrain>>;
    return *list;
}
void ResetTerrains() { EnabledTerrains().clear(); }
[[maybe_unused]] const bool registered = (Norq::Platform::detail::AddResetHook(&ResetTerrains), true);
}  // namespace

float Alphamaps::At(int32_t row, int32_t column, int32_t layer) const {
    if (row < 0 || row >= height || column < 0 || column >= width || layer < 0 || layer >= layers)
        throw System::IndexOutOfRangeException();
    const size_t i = (static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)) *
                         static_cast<size_t>(layers) +
                     static_cast<size_t>(layer);
    if (i >= weights.size()) throw System::IndexOutOfRangeException();
    return weights[i];
}

TerrainData::TerrainData() = default;
TerrainData::~TerrainData() = default;

void TerrainData::SetAlphamapSize(int32_t width, int32_t height, int32_t layers) {
    if (width < 0) throw System::ArgumentOutOfRangeException("width");
    if (height < 0) throw System::ArgumentOutOfRangeException("height");
    if (layers < 0) throw System::ArgumentOutOfRangeException("layers");
    alphamapWidth_ = width;
    alphamapHeight_ = height;
    alphamapLayers_ = layers;
    weights_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(layers), 0.0f);
}

void TerrainData::CheckShape() const {
    if (alphamapWidth_ < 0 || alphamapHeight_ < 0 || alphamapLayers_ < 0 ||
        weights_.size() != static_cast<size_t>(alphamapWidth_) * static_cast<size_t>(alphamapHeight_) *
                               static_cast<size_t>(alphamapLayers_))
        throw System::InvalidOperationException("The terrain's layer weights do not fill its map.");
}

Alphamaps TerrainData::GetAlphamaps(int32_t x, int32_t y, int32_t width, int32_t height) const {
    CheckShape();
    if (x < 0 || y < 0 || width < 0 || height < 0 || x > alphamapWidth_ - width || y > alphamapHeight_ - height)
        throw System::ArgumentException("The block lies outside the terrain's layer-weight map.");
    Alphamaps out;
    out.width = width;
    out.height = height;
    out.layers = alphamapLayers_;
    out.weights.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(out.layers));
    const size_t layers = static_cast<size_t>(alphamapLayers_);
    for (int32_t row = y; row < y + height; ++row) {
        const size_t start = (static_cast<size_t>(row) * static_cast<size_t>(alphamapWidth_) + static_cast<size_t>(x)) * layers;
        out.weights.insert(out.weights.end(), weights_.begin() + static_cast<std::ptrdiff_t>(start),
                           weights_.begin() + static_cast<std::ptrdiff_t>(start + static_cast<size_t>(width) * layers));
    }
    return out;
}

void TerrainData::SetAlphamaps(int32_t x, int32_t y, const Alphamaps& block) {
    CheckShape();
    if (block.layers != alphamapLayers_ || block.width < 0 || block.height < 0 ||
        block.weights.size() != static_cast<size_t>(block.width) * static_cast<size_t>(block.height) *
                                    static_cast<size_t>(block.layers))
        throw System::ArgumentException("The block does not match the terrain's layers.", "block");
    if (x < 0 || y < 0 || x > alphamapWidth_ - block.width || y > alphamapHeight_ - block.height)
        throw System::ArgumentException("The block lies outside the terrain's layer-weight map.");
    const size_t layers = static_cast<size_t>(alphamapLayers_);
    for (int32_t r = 0; r < block.height; ++r) {
        const size_t to = (static_cast<size_t>(y + r) * static_cast<size_t>(alphamapWidth_) + static_cast<size_t>(x)) * layers;
        const size_t from = static_cast<size_t>(r) * static_cast<size_t>(block.width) * layers;
        std::copy_n(block.weights.begin() + static_cast<std::ptrdiff_t>(from), static_cast<size_t>(block.width) * layers,
                    weights_.begin() + static_cast<std::ptrdiff_t>(to));
    }
}

Terrain::Terrain() = default;
Terrain::~Terrain() = default;

Vector3 Terrain::GetPosition() const {
    auto t = GetTransform();
    return t ? t->Position() : Vector3::zero();
}

void Terrain::OnEnable() { EnabledTerrains().push_back(System::SharedFrom(this)); }
void Terrain::OnDisable() {
    std::erase_if(EnabledTerrains(), [this](const std::weak_ptr<Terrain>& w) {
        auto t = w.lock();
        return !t || t.get() == this;
    });
}

std::shared_ptr<Terrain> Terrain::ActiveTerrain() {
    for (const auto& w : EnabledTerrains()) {
        if (auto t = w.lock(); Alive(t)) return t;
    }
    return nullptr;
}

}  // namespace MarletEngine

NORQ_TYPE(MarletEngine::TerrainData) { b.Base<MarletEngine::Object>().Ctor<>(); }
NORQ_FIELDS(MarletEngine::TerrainData) {
    using D = MarletEngine::TerrainData;
    f.Property("size", &D::Size, &D::SetSize)
        .Property("alphamapWidth", &D::AlphamapWidth, &D::SetAlphamapWidth)
        .Property("alphamapHeight", &D::AlphamapHeight, &D::SetAlphamapHeight)
        .Property("alphamapLayers", &D::AlphamapLayers, &D::SetAlphamapLayers)
        .Property("alphamaps", &D::Weights, &D::SetWeights);
}
NORQ_TYPE(MarletEngine::Terrain) { b.Base<MarletEngine::Component>().Ctor<>(); }
NORQ_FIELDS(MarletEngine::Terrain) {
    using T = MarletEngine::Terrain;
    f.Property("terrainData", &T::GetTerrainData, &T::SetTerrainData);
}
