#include "ui/ui_helper.h"

#include "platform/core/exceptions.h"
#include "platform/engine/application.h"
#include "platform/ui/rect_transform.h"

namespace Norq::Game {

void UIHelper::SelfAdaption(const std::shared_ptr<MarletEngine::RectTransform>& rect) {
    if (!rect) throw System::NullReferenceException();
    const MarletEngine::Rect safe = MarletEngine::Screen::SafeArea();
    const float w = static_cast<float>(MarletEngine::Screen::Width());
    const float h = static_cast<float>(MarletEngine::Screen::Height());
    rect->SetAnchorMin({safe.x / w, safe.y / h});
    rect->SetAnchorMax({safe.xMax() / w, safe.yMax() / h});
}

}  // namespace Norq::Game
