#pragma once
// The UI image: a sprite (or a plain colour) drawn in the rectangle. Its standard mesh:
// simple (one quad, the sprite's outer texture rectangle), sliced (nine quads: the
// borders kept whole, scaled down together when the rectangle is too small), filled
// (horizontal or vertical, cut at the fill amount from the fill origin). Tiled images
// and the radial fills are drawn as simple quads here. A subclass replaces the mesh by
// overriding OnPopulateMesh.

#include <memory>

#include "platform/ui/graphic.h"
#include "platform/ui/sprite.h"

namespace MarletEngine::UI {

class Image : public MaskableGraphic {
    NORQ_OBJECT(Image)
public:
    enum class Type : int32_t { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
    enum class FillMethod : int32_t { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };

    Image();
    ~Image() override;

    const std::shared_ptr<Sprite>& GetSprite() const { return sprite_; }
    void SetSprite(std::shared_ptr<Sprite> v);
    const std::shared_ptr<Sprite>& OverrideSprite() const { return overrideSprite_; }
    void SetOverrideSprite(std::shared_ptr<Sprite> v);
    // The override sprite when it is alive, else the sprite when alive, else empty.
    std::shared_ptr<Sprite> ActiveSprite() const;

    Type ImageType() const { return type_; }
    void SetImageType(Type v);
    FillMethod GetFillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod v);
    // Horizontal: 0 left, 1 right; vertical: 0 bottom, 1 top.
    int32_t FillOrigin() const { return fillOrigin_; }
    void SetFillOrigin(int32_t v);
    // Clamped to 0..1.
    float FillAmount() const { return fillAmount_; }
    void SetFillAmount(float v);
    bool FillCenter() const { return fillCenter_; }
    void SetFillCenter(bool v);
    bool PreserveAspect() const { return preserveAspect_; }
    void SetPreserveAspect(bool v);
    float PixelsPerUnitMultiplier() const { return pixelsPerUnitMultiplier_; }
    void SetPixelsPerUnitMultiplier(float v);
    // The sprite's pixels per unit over the canvas's reference (100 each by default),
    // times the multiplier: how many sprite pixels make one canvas unit.
    float PixelsPerUnit() const;
    bool HasBorder() const;

    // The rectangle takes the sprite's size in canvas units.
    void SetNativeSize() override;

    std::string DumpState() const override;

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    void SimpleMesh(VertexHelper& vh, const std::shared_ptr<Sprite>& sprite);
    void SlicedMesh(VertexHelper& vh, const std::shared_ptr<Sprite>& sprite);
    void FilledMesh(VertexHelper& vh, const std::shared_ptr<Sprite>& sprite);
    MarletEngine::Rect DrawingRect(const std::shared_ptr<Sprite>& sprite) const;

    std::shared_ptr<Sprite> sprite_;
    std::shared_ptr<Sprite> overrideSprite_;
    Type type_ = Type::Simple;
    FillMethod fillMethod_ = FillMethod::Radial360;
    int32_t fillOrigin_ = 0;
    float fillAmount_ = 1.0f;
    bool fillCenter_ = true;
    bool preserveAspect_ = false;
    float pixelsPerUnitMultiplier_ = 1.0f;
};

}  // namespace MarletEngine::UI
