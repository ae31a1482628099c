#pragma once
// Inside the UI layer: registries and the frame hooks. Platform code only.

#include <memory>
#include <string>
#include <vector>

namespace MarletEngine {
class Canvas;
class SceneObject;
struct Vector2;
namespace EventSystems {
struct RaycastResult;
}
namespace UI {
class Graphic;
class LayoutGroup;
}  // namespace UI
}  // namespace MarletEngine

namespace Norq::Platform::detail {

// The layout hook, registered on first use after each host reset.
void EnsureUiLayoutHook();

// Enabled canvases, in enabling order.
std::vector<std::shared_ptr<MarletEngine::Canvas>> EnabledCanvases();
// Each enabled root canvas takes the place its render mode gives it (only what
// changed is written).
void PlaceRootCanvases();

// Graphics whose mesh is rebuilt, and layout groups laid out, in the next layout phase.
void QueueMeshRebuild(const std::shared_ptr<MarletEngine::UI::Graphic>& graphic);
void QueueLayout(const std::shared_ptr<MarletEngine::UI::LayoutGroup>& group);

// The raycast targets under a screen point, nearest first (only the nearest when
// `firstOnly`); see EventSystem::RaycastAll.
void RaycastGraphics(MarletEngine::Vector2 screenPoint, std::vector<MarletEngine::EventSystems::RaycastResult>& out,
                     bool firstOnly);
// Root canvases, first drawn first.
std::vector<std::shared_ptr<MarletEngine::Canvas>> RootCanvasesInDrawingOrder();
std::string DumpUi(const std::vector<std::shared_ptr<MarletEngine::Canvas>>& roots);

// Hierarchy order of two objects (scene order, then pre-order): whether a comes first.
bool HierarchyBefore(const MarletEngine::SceneObject& a, const MarletEngine::SceneObject& b);

}  // namespace Norq::Platform::detail
