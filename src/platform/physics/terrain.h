#pragma once
// Terrains: an object whose TerrainData gives its size and a layer-weight map (how much
// of each painted layer covers each cell, in [row][column][layer]). The active terrain
// is the first enabled one in enabling order.
//
// In data a TerrainData is an asset: {"size": [x, y, z], "alphamapWidth": w,
// "alphamapHeight": h, "alphamapLayers": n, "alphamaps": [h * w * n weights, row by row]}.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/script_component.h"

namespace MarletEngine {

// A block of layer weights.
struct Alphamaps {
    int32_t height = 0;  // rows
    int32_t width = 0;   // columns
    int32_t layers = 0;
    std::vector<float> weights;  // row by row, each cell's layers together

    int64_t Length() const { return static_cast<int64_t>(weights.size()); }
    // Out of range: index-out-of-range.
    float At(int32_t row, int32_t column, int32_t layer) const;
};

class TerrainData final : public Object {
    NORQ_OBJECT(TerrainData)
public:
    TerrainData();
    ~TerrainData() override;

    Vector3 Size() const { return size_; }
    void SetSize(Vector3 size) { size_ = size; }
    int32_t AlphamapWidth() const { return alphamapWidth_; }
    int32_t AlphamapHeight() const { return alphamapHeight_; }
    int32_t AlphamapLayers() const { return alphamapLayers_; }
    // A new map of zero weights. Negative sizes: argument-out-of-range.
    void SetAlphamapSize(int32_t width, int32_t height, int32_t layers);
    // The weights of `width` x `height` cells from column x, row y. A block outside the
    // map: argument error; weights that do not fill the map: invalid-operation.
    Alphamaps GetAlphamaps(int32_t x, int32_t y, int32_t width, int32_t height) const;
    // Writes a block at column x, row y (its layers must match the map's).
    void SetAlphamaps(int32_t x, int32_t y, const Alphamaps& block);

    // The parts one by one, as data sets them; checked together on use.
    void SetAlphamapWidth(int32_t v) { alphamapWidth_ = v; }
    void SetAlphamapHeight(int32_t v) { alphamapHeight_ = v; }
    void SetAlphamapLayers(int32_t v) { alphamapLayers_ = v; }
    const std::vector<float>& Weights() const { return weights_; }
    void SetWeights(std::vector<float> weights) { weights_ = std::move(weights); }

private:
    void CheckShape() const;
    Vector3 size_;
    int32_t alphamapWidth_ = 0;
    int32_t alphamapHeight_ = 0;
    int32_t alphamapLayers_ = 0;
    std::vector<float> weights_;
};

class Terrain final : public Component {
    NORQ_OBJECT(Terrain)
public:
    Terrain();
    ~Terrain() override;

    const std::shared_ptr<TerrainData>& GetTerrainData() const { return terrainData_; }
    void SetTerrainData(std::shared_ptr<TerrainData> data) { terrainData_ = std::move(data); }
    Vector3 GetPosition() const;

    // Empty when no terrain is enabled.
    static std::shared_ptr<Terrain> ActiveTerrain();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::shared_ptr<TerrainData> terrainData_;
};

}  // namespace MarletEngine
