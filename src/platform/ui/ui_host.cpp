#include "platform/ui/ui_host.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>

#include "platform/engine/host.h"
#include "platform/engine/host_internal.h"
#include "platform/engine/unhandled_error.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_data.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "platform/ui/ui_internal.h"

namespace Norq::Platform {

using MarletEngine::Canvas;
using MarletEngine::SceneObject;
using MarletEngine::UI::Graphic;
using detail::HostAccess;

namespace {

struct Entry {
    std::shared_ptr<Graphic> graphic;
    // Its object, as long as the scene revision stays the cache's.
    SceneObject* owner;
    int32_t collected;  // its place in the collected quads
    int32_t depth;
    int32_t group;
    // The rectangle's plane (normal, and distance from the origin along it), for the
    // hit's world point.
    MarletEngine::Vector3 planeNormal;
    float planeDistance;
};

// What every raycast reads of every entry, kept apart so the walk reads little. The
// screen quad is read only for a turned rectangle.
struct Bounds {
    float minX, minY, maxX, maxY;
    bool aligned;
};
using Quad = std::array<MarletEngine::Vector2, 4>;

struct Group {
    std::shared_ptr<Canvas> canvas;
    std::shared_ptr<MarletEngine::Camera> camera;
    int32_t cameraKey;
    int32_t sortingOrder;
    int32_t graphics = 0;
    bool isRoot = false;
};

// Raycast targets, nearest first, as of one scene revision.
struct RaycastCache {
    uint64_t revision = 0;
    std::vector<Group> groups;
    // Group indices, first drawn first.
    std::vector<int32_t> drawOrder;
    std::vector<Entry> entries;
    // One each per entry.
    std::vector<Bounds> bounds;
    std::vector<Quad> quads;
    // Filled while collecting, then sorted with the entries.
    std::vector<Quad> collectedQuads;
};

struct UiState {
    FrameHook layout;
    std::vector<std::shared_ptr<Graphic>> meshQueue;
    std::vector<std::shared_ptr<MarletEngine::UI::LayoutGroup>> layoutQueue;
    std::shared_ptr<RaycastCache> cache;
};
UiState& Ui() {
    static auto* s = new UiState;
    return *s;
}
void ResetUi() {
    auto& s = Ui();
    s.layout.Release();
    s.meshQueue.clear();
    s.layoutQueue.clear();
    s.cache.reset();
}
[[maybe_unused]] const bool registered = (detail::AddResetHook(&ResetUi), true);

void RunLayout() {
    detail::PlaceRootCanvases();
    auto& s = Ui();
    // Layouts may dirty further layouts (a cell's own group): a few passes at most.
    for (int pass = 0; pass < 8 && !s.layoutQueue.empty(); ++pass) {
        auto groups = std::move(s.layoutQueue);
        s.layoutQueue.clear();
        std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
            auto ao = a->GetSceneObject(), bo = b->GetSceneObject();
            return ao && bo && detail::HierarchyBefore(*ao, *bo);
        });
        for (const auto& g : groups) {
            if (!MarletEngine::Alive(g) || !g->IsActive()) continue;
            try {
                g->SetLayout();
            } catch (...) {
                UnhandledError::Report(std::current_exception());
            }
        }
    }
    auto graphics = std::move(s.meshQueue);
    s.meshQueue.clear();
    for (const auto& g : graphics) {
        if (!MarletEngine::Alive(g) || !g->IsVerticesDirty() || !g->IsActive()) continue;
        try {
            g->Rebuild();
        } catch (...) {
            UnhandledError::Report(std::current_exception());
        }
    }
    // The graphics queue was taken whole; any queued while rebuilding wait a frame.
}

// Scene order, then sibling indices from the root down.
std::vector<int32_t> HierarchyPath(const SceneObject& o) {
    std::vector<int32_t> path;
    const SceneObject* top = &o;
    for (const SceneObject* p = &o; p; p = HostAccess::ParentOf(*p)) {
        path.push_back(p->GetTransform()->GetSiblingIndex());
        top = p;
    }
    int32_t scene = INT32_MAX;
    const auto* state = HostAccess::SceneOf(*top);
    const auto& loaded = detail::LoadedScenes();
    for (size_t i = 0; i < loaded.size(); ++i) {
        if (loaded[i].get() == state) scene = static_cast<int32_t>(i);
    }
    if (scene == INT32_MAX && state == detail::KeepSceneState().get()) scene = static_cast<int32_t>(loaded.size());
    path.push_back(scene);
    std::reverse(path.begin(), path.end());
    return path;
}

Quad Project(const std::shared_ptr<MarletEngine::Camera>& cam, const MarletEngine::RectTransform& rt) {
    const auto corners = rt.GetWorldCorners();
    Quad q;
    for (size_t i = 0; i < 4; ++i) q[i] = MarletEngine::RectTransformUtility::WorldToScreenPoint(cam, corners[i]);
    return q;
}

Bounds BoundsOf(const Quad& q) {
    Bounds b;
    b.minX = std::min({q[0].x, q[1].x, q[2].x, q[3].x});
    b.maxX = std::max({q[0].x, q[1].x, q[2].x, q[3].x});
    b.minY = std::min({q[0].y, q[1].y, q[2].y, q[3].y});
    b.maxY = std::max({q[0].y, q[1].y, q[2].y, q[3].y});
    b.aligned = q[0].x == q[1].x && q[2].x == q[3].x && q[0].y == q[3].y && q[1].y == q[2].y;
    return b;
}

// Walks a canvas's tree in drawing order: graphics are numbered per group, nested
// override-sorting canvases open groups of their own.
void Collect(SceneObject& o, int32_t group, const Group& root, RaycastCache& cache, bool isRoot) {
    if (!o.ActiveInHierarchy()) return;
    for (const auto& c : o.Components()) {
        auto* canvas = dynamic_cast<Canvas*>(c.get());
        if (!canvas || isRoot) continue;
        if (!canvas->Enabled()) return;  // a disabled canvas hides what it holds
        if (canvas->OverrideSorting()) {
            Group g = root;
            g.canvas = System::SharedFrom(canvas);
            g.sortingOrder = canvas->SortingOrder();
            g.graphics = 0;
            g.isRoot = false;
            cache.groups.push_back(g);
            group = static_cast<int32_t>(cache.groups.size()) - 1;
        }
    }
    for (const auto& c : o.Components()) {
        auto* graphic = dynamic_cast<Graphic*>(c.get());
        if (!graphic || !graphic->IsActive()) continue;
        const int32_t depth = cache.groups[static_cast<size_t>(group)].graphics++;
        if (!graphic->RaycastTarget()) continue;
        auto rt = graphic->GetRectTransform();
        if (!rt) continue;
        Entry e{};
        e.graphic = System::SharedFrom(graphic);
        e.owner = &o;
        e.depth = depth;
        e.group = group;
        e.collected = static_cast<int32_t>(cache.collectedQuads.size());
        cache.collectedQuads.push_back(Project(cache.groups[static_cast<size_t>(group)].camera, *rt));
        e.planeNormal = rt->Rotation() * MarletEngine::Vector3::back();
        e.planeDistance = MarletEngine::Vector3::Dot(rt->Position(), e.planeNormal);
        cache.entries.push_back(std::move(e));
    }
    const auto children = HostAccess::Children(o);
    for (const auto& child : children) Collect(*child, group, root, cache, false);
}

void Rebuild(RaycastCache& cache) {
    cache.groups.clear();
    cache.entries.clear();
    cache.collectedQuads.clear();
    std::vector<std::shared_ptr<Canvas>> roots;
    for (auto& c : detail::EnabledCanvases()) {
        if (c->IsActiveAndEnabled() && c->IsRootCanvas()) roots.push_back(std::move(c));
    }
    for (const auto& canvas : roots) {
        Group g;
        g.canvas = canvas;
        g.camera = canvas->EventCamera();
        g.cameraKey = g.camera ? g.camera->DrawIndex() : INT32_MAX;
        g.sortingOrder = canvas->SortingOrder();
        g.isRoot = true;
        cache.groups.push_back(g);
        Collect(*canvas->GetSceneObject(), static_cast<int32_t>(cache.groups.size()) - 1, g, cache, true);
    }
    // Drawing order of the groups; entries nearest first.
    std::vector<int32_t> order(cache.groups.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i);
    std::vector<std::vector<int32_t>> paths;
    for (const auto& g : cache.groups) paths.push_back(HierarchyPath(*g.canvas->GetSceneObject()));
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        const auto &ga = cache.groups[static_cast<size_t>(a)], &gb = cache.groups[static_cast<size_t>(b)];
        if (ga.cameraKey != gb.cameraKey) return ga.cameraKey < gb.cameraKey;
        if (ga.sortingOrder != gb.sortingOrder) return ga.sortingOrder < gb.sortingOrder;
        return paths[static_cast<size_t>(a)] < paths[static_cast<size_t>(b)];
    });
    cache.drawOrder = order;
    std::vector<int32_t> rank(order.size());
    for (size_t i = 0; i < order.size(); ++i) rank[static_cast<size_t>(order[i])] = static_cast<int32_t>(i);
    std::stable_sort(cache.entries.begin(), cache.entries.end(), [&](const Entry& a, const Entry& b) {
        const int32_t ra = rank[static_cast<size_t>(a.group)], rb = rank[static_cast<size_t>(b.group)];
        if (ra != rb) return ra > rb;
        return a.depth > b.depth;
    });
    cache.bounds.clear();
    cache.quads.clear();
    for (const auto& e : cache.entries) {
        const Quad& q = cache.collectedQuads[static_cast<size_t>(e.collected)];
        cache.bounds.push_back(BoundsOf(q));
        cache.quads.push_back(q);
    }
}

bool InBox(const Bounds& b, MarletEngine::Vector2 p) { return p.x >= b.minX && p.x < b.maxX && p.y >= b.minY && p.y < b.maxY; }

bool Inside(const Bounds& b, const Quad& quad, MarletEngine::Vector2 p) {
    if (!InBox(b, p)) return false;
    if (b.aligned) return true;
    // A turned rectangle: on the inner side of all four edges.
    float sign = 0.0f;
    for (int i = 0; i < 4; ++i) {
        const auto a = quad[static_cast<size_t>(i)], c = quad[static_cast<size_t>((i + 1) % 4)];
        const float cross = (c.x - a.x) * (p.y - a.y) - (c.y - a.y) * (p.x - a.x);
        if (cross == 0.0f) continue;
        if (sign == 0.0f) sign = cross;
        else if ((cross > 0.0f) != (sign > 0.0f)) return false;
    }
    return true;
}

bool SameDirection(MarletEngine::Vector3 a, MarletEngine::Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

std::shared_ptr<RaycastCache> CurrentCache() {
    auto& s = Ui();
    if (!s.cache || s.cache->revision != detail::SceneRevision()) {
        detail::PlaceRootCanvases();
        // Reuse the old lists when no raycast still walks them.
        auto cache = s.cache && s.cache.use_count() == 1 ? s.cache : std::make_shared<RaycastCache>();
        Rebuild(*cache);
        cache->revision = detail::SceneRevision();
        s.cache = cache;
    }
    return s.cache;
}

}  // namespace

namespace detail {

void EnsureUiLayoutHook() {
    auto& s = Ui();
    if (!s.layout) s.layout = EngineHost::AddPhaseHook(FramePhase::Layout, &RunLayout);
}

void QueueMeshRebuild(const std::shared_ptr<Graphic>& graphic) {
    auto& q = Ui().meshQueue;
    if (std::find(q.begin(), q.end(), graphic) == q.end()) q.push_back(graphic);
    EnsureUiLayoutHook();
}

void QueueLayout(const std::shared_ptr<MarletEngine::UI::LayoutGroup>& group) {
    auto& q = Ui().layoutQueue;
    if (std::find(q.begin(), q.end(), group) == q.end()) q.push_back(group);
    EnsureUiLayoutHook();
}

bool HierarchyBefore(const SceneObject& a, const SceneObject& b) { return HierarchyPath(a) < HierarchyPath(b); }

void RaycastGraphics(MarletEngine::Vector2 screenPoint, std::vector<MarletEngine::EventSystems::RaycastResult>& out,
                     bool firstOnly) {
    // The results are written over the caller's old ones: a hit that names the same
    // object, graphic and camera as the one before it in that place copies no pointer.
    size_t count = 0;
    // The cache is held for the walk: a filter's callback may change the scene.
    const auto cache = CurrentCache();
    int32_t rayGroup = -1;
    MarletEngine::Ray ray;
    MarletEngine::Vector3 slopeNormal;
    float slope = 0, originHeight = 0;
    const size_t entries = cache->entries.size();
    for (size_t i = 0; i < entries; ++i) {
        const Entry& e = cache->entries[i];
        if (!Inside(cache->bounds[i], cache->quads[i], screenPoint)) continue;
        const auto& group = cache->groups[static_cast<size_t>(e.group)];
        // While the scene is as the cache saw it, no graphic of it is destroyed (every
        // destruction moves the revision); a filter called out may have changed that.
        if (detail::SceneRevision() != cache->revision && e.graphic->IsDestroyed()) continue;
        if (!e.graphic->Raycast(screenPoint, group.camera)) continue;
        SceneObject* owner = e.owner;
        if (detail::SceneRevision() != cache->revision) {
            owner = HostAccess::Owner(*e.graphic);
            if (!owner || owner->IsDestroyed()) continue;
        }
        if (count == out.size()) out.emplace_back();
        auto& r = out[count];
        if (r.gameObject.get() != owner) {
            r.gameObject = e.graphic->GetSceneObject();
            if (!r.gameObject) continue;
        }
        if (r.graphic != e.graphic) r.graphic = e.graphic;
        if (r.eventCamera != group.camera) r.eventCamera = group.camera;
        r.depth = e.depth;
        r.sortingOrder = group.sortingOrder;
        r.index = static_cast<int32_t>(count);
        r.screenPosition = screenPoint;
        // One ray per canvas group (the camera decides it), and its slope against one
        // plane orientation at a time: neighbours mostly share both.
        if (rayGroup != e.group) {
            ray = MarletEngine::RectTransformUtility::ScreenPointToRay(group.camera, screenPoint);
            rayGroup = e.group;
            slopeNormal = e.planeNormal;
            slope = MarletEngine::Vector3::Dot(ray.direction, slopeNormal);
            originHeight = MarletEngine::Vector3::Dot(ray.origin, slopeNormal);
        } else if (!SameDirection(slopeNormal, e.planeNormal)) {
            slopeNormal = e.planeNormal;
            slope = MarletEngine::Vector3::Dot(ray.direction, slopeNormal);
            originHeight = MarletEngine::Vector3::Dot(ray.origin, slopeNormal);
        }
        if (slope != 0.0f) {
            const float t = (e.planeDistance - originHeight) / slope;
            r.worldPosition = ray.GetPoint(t);
            r.distance = group.camera ? t : 0.0f;
        } else {
            r.worldPosition = MarletEngine::Vector3::zero();
            r.distance = 0;
        }
        ++count;
        if (firstOnly) break;
    }
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(count), out.end());
}

std::vector<std::shared_ptr<Canvas>> RootCanvasesInDrawingOrder() {
    const auto cache = CurrentCache();
    std::vector<std::shared_ptr<Canvas>> out;
    for (int32_t i : cache->drawOrder) {
        const auto& g = cache->groups[static_cast<size_t>(i)];
        if (g.isRoot) out.push_back(g.canvas);
    }
    return out;
}

}  // namespace detail

void UiHost::Layout() { RunLayout(); }

std::string UiHost::Dump() { return detail::DumpUi(detail::RootCanvasesInDrawingOrder()); }

}  // namespace Norq::Platform
