#pragma once
// A horizontal progress bar from one sliced sprite: left cap, stretching middle, right
// cap, filled from the left edge to the fill amount. Above the threshold fill (the caps'
// share of the width) the caps are whole; below it they share the filled width and are
// cut symmetrically, so a nearly empty bar still shows both ends. Every rebuild of a
// sliced image with a sprite emits three quads (12 vertices, 6 triangles); anything
// else draws as a plain image.

#include "platform/engine/math.h"
#include "platform/ui/image.h"

class ProgressImage : public MarletEngine::UI::Image {
    NORQ_OBJECT(ProgressImage)
public:
    ProgressImage();
    ~ProgressImage() override;

    // Borders (left, bottom, right, top) scaled down together, per axis, when they do
    // not fit the rectangle; a sum equal to the size is kept.
    static MarletEngine::Vector4 ClampBordersToRect(MarletEngine::Vector4 border, MarletEngine::Rect rect);

protected:
    void OnPopulateMesh(MarletEngine::UI::VertexHelper& vh) override;

private:
    void BuildFilledSlicedMesh(MarletEngine::UI::VertexHelper& vh, const MarletEngine::Sprite& sprite);
    static void AddQuad(MarletEngine::UI::VertexHelper& vh, MarletEngine::Vector2 posMin, MarletEngine::Vector2 posMax,
                        MarletEngine::Color32 color, MarletEngine::Vector2 uvMin, MarletEngine::Vector2 uvMax);
};
