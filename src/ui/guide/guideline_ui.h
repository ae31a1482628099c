#pragma once
// The guide box: a panel of the Guideline layer showing a step's text at its target. The
// hot-update module derives the concrete box; the guide opens the loaded panel whose
// class derives from GuidelineUI. The layer's handler draws the panel it opens above the
// others of the layer and keeps no Z order.

#include <memory>
#include <string>

#include "platform/engine/math.h"
#include "ui/ui_type_handler.h"

namespace Norq::Game {

class GuidelineUI : public AGuiBase {
    NORQ_OBJECT(GuidelineUI)
public:
    ~GuidelineUI() override;
    ::Norq::Game::UIType UIType() const override { return ::Norq::Game::UIType::Guideline; }

    virtual void SetShowText(const std::string& text) = 0;
    // The step's extra data; the base ignores it.
    virtual void SetOtherData(const std::string& text);
    // The highlighted target's world position.
    virtual void SetShowPosition(MarletEngine::Vector3 worldPosition) = 0;

protected:
    GuidelineUI();
};

class GuidelineUIHandle : public AUITypeHandler {
    NORQ_OBJECT(GuidelineUIHandle)
public:
    explicit GuidelineUIHandle(std::shared_ptr<IUIManager> uiManager);
    ~GuidelineUIHandle() override;

    ::Norq::Game::UIType UIType() const override { return ::Norq::Game::UIType::Guideline; }
    // The base open, then the panel's object becomes the last of its siblings.
    ValueTask<std::shared_ptr<AGuiBase>> OpenUI(std::shared_ptr<AGuiBase> uiBase, bool isSoloRedirection) override;

protected:
    // No Z order on this layer.
    void SetZIndex(const std::shared_ptr<AGuiBase>& uiBase) override;

private:
    static ValueTask<std::shared_ptr<AGuiBase>> OnTop(ValueTask<std::shared_ptr<AGuiBase>> open);
};

}  // namespace Norq::Game
