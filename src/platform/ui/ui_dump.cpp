/*
 * Renders root canvases as text, one line per active object indented by depth. DumpUi writes a
 * heading for each canvas and hands its object to DumpObject, which appends to one shared string
 * as it recurses through the children. The canvas's event camera goes along so that rectangles
 * come out in screen pixels; without one the canvas counts as overlay.
 */
#include <algorithm>

#include "platform/engine/host_internal.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_format.h"
#include "platform/ui/ui_internal.h"

namespace Norq::Platform::detail {

using MarletEngine::Canvas;
using MarletEngine::SceneObject;

namespace {

// Gives the box that encloses the four projected corners, so a turned rectangle shows its extent
// and not its own sides. Corners from (10, 20) to (110, 70) give [10.00, 20.00, 100.00, 50.00].
std::string ScreenRect(const MarletEngine::RectTransform& rt, const std::shared_ptr<MarletEngine::Camera>& cam) {
    const auto corners = rt.GetWorldCorners();
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (size_t i = 0; i < corners.size(); ++i) {
        const auto p = MarletEngine::RectTransformUtility::WorldToScreenPoint(cam, corners[i]);
        if (i == 0 || p.x < minX) minX = p.x;
        if (i == 0 || p.y < minY) minY = p.y;
        if (i == 0 || p.x > maxX) maxX = p.x;
        if (i == 0 || p.y > maxY) maxY = p.y;
    }
    std::string out = Fixed2({minX, minY, maxX - minX, maxY - minY});
    // Fixed2 wraps its list in round brackets; replacing them in place keeps the number format
    // shared.
    out.front() = '[';
    out.back() = ']';
    return out;
}

void DumpObject(const SceneObject& o, int depth, const std::shared_ptr<MarletEngine::Camera>& cam,
                const Canvas* root, std::string& out) {
    if (!o.ActiveInHierarchy()) return;
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += o.Name();
    const auto& t = o.GetTransform();
    if (auto* rt = dynamic_cast<const MarletEngine::RectTransform*>(t.get())) out += ' ' + ScreenRect(*rt, cam);
    const auto group = MarletEngine::CanvasGroup::Combined(o);
    out += " alpha " + Fixed2(group.alpha);
    if (!group.blocksRaycasts) out += " no-raycast";
    if (!group.interactable) out += " no-interact";
    bool hidden = false;
    for (const auto& c : o.Components()) {
        // The transform and the canvas group already show in this line, and the root canvas in the
        // heading.
        if (c == t || c.get() == root || dynamic_cast<const MarletEngine::CanvasGroup*>(c.get())) continue;
        if (!c->Enabled()) {
            // A disabled canvas draws nothing under it; other disabled parts are left out.
            if (dynamic_cast<const Canvas*>(c.get())) {
                out += " | Canvas disabled";
                // Only the children are skipped; the loop goes on listing this object's remaining
                // components.
                hidden = true;
            }
            continue;
        }
        out += " | " + c->GetType()->Name();
        const std::string state = c->DumpState();
        if (!state.empty()) out += ' ' + state;
    }
    out += '\n';
    if (hidden) return;  // a disabled canvas draws nothing under it
    for (const auto& child : HostAccess::Children(const_cast<SceneObject&>(o))) {
        DumpObject(*child, depth + 1, cam, root, out);
    }
}

}  // namespace

std::string DumpUi(const std::vector<std::shared_ptr<Canvas>>& roots) {
    std::string out;
    for (const auto& canvas : roots) {
        auto o = canvas->GetSceneObject();
        if (!o) continue;
        const auto cam = canvas->EventCamera();
        out += "canvas \"" + o->Name() + "\" ";
        out += cam ? "camera \"" + cam->Name() + "\"" : std::string("overlay");
        out += " sort " + std::to_string(canvas->SortingOrder()) + '\n';
        DumpObject(*o, 1, cam, canvas.get(), out);
    }
    return out;
}

}  // namespace Norq::Platform::detail
