#pragma once
// Scene references: a component on the root of a template or scene object that binds
// text keys to a handful of its own objects (a scene object or a component each), so
// code reaches them without searching the hierarchy.
//
// The entries come from the object's description ("_tempReferences": a list of
// {"key": text, "obj": {"ref": localId}}); the lookup table is built as soon as the
// host has set them, before the component wakes, and Instantiate's copy builds its own
// from the copied entries (whose references point into the copy). The first entry of a
// key wins; entries without a key are skipped.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/core/exceptions.h"
#include "platform/engine/scene_object.h"

namespace Norq::Game {

class GameReference : public virtual System::Object {
    NORQ_OBJECT(GameReference)
public:
    GameReference();
    ~GameReference() override;

    const std::string& Key() const { return key; }
    // An empty text keeps the key; any other is stored without blanks, "(" and ")".
    void SetKey(const std::string& value);

    // This entry itself, or the same bound object and the same Type (keys not compared).
    bool ObjEquals(const std::shared_ptr<GameReference>& other) const;

    std::shared_ptr<MarletEngine::Object> obj;
    const System::Type* Type = nullptr;
    // For editor binding tools; nothing here reads them.
    bool IsBinding = false;
    const System::Type* DataModel = nullptr;

private:
    friend class ReferenceManager;
    friend struct ReferenceManagerFields;
    // The type records as full names, for descriptions.
    std::string TypeName() const;
    void SetTypeName(const std::string& name);
    std::string DataModelName() const;
    void SetDataModelName(const std::string& name);

    std::string key;
};

class ReferenceManager : public MarletEngine::Component {
    NORQ_OBJECT(ReferenceManager)
public:
    ReferenceManager();
    ~ReferenceManager() override;

    // The bound object of the key, or none.
    std::shared_ptr<MarletEngine::Object> GetReference(const std::string& key) const;
    // The bound object when it is exactly a T; for T = SceneObject the object of the
    // bound component; otherwise the first T on the bound object's scene object (or
    // none). An entry without object is a null-reference error; one bound to neither a
    // scene object nor a component (an asset) an invalid-cast error.
    template <class T>
    std::shared_ptr<T> GetReference(const std::string& key) const {
        auto it = _referenceUnits.find(key);
        if (it == _referenceUnits.end()) return nullptr;
        const auto& o = it->second->obj;
        if (!o) throw System::NullReferenceException("The reference '" + key + "' holds no object.");
        if (o->GetType() == System::TypeOf<T>()) return System::detail::CastObject<T>(o);
        if constexpr (std::is_same_v<T, MarletEngine::SceneObject>) {
            auto component = System::detail::CastObject<MarletEngine::Component>(o);
            if (!component) ThrowNotConvertible(*o, System::TypeOf<T>());
            return component->GetSceneObject();
        } else {
            const auto sceneObject = SceneObjectOf(o);
            return sceneObject ? sceneObject->template GetComponent<T>() : nullptr;
        }
    }
    bool IsContentReference(const std::string& key) const { return _referenceUnits.count(key) != 0; }
    // The entries as the description gave them (run-time additions are not listed).
    const std::vector<std::shared_ptr<GameReference>>& GetAll() const { return _tempReferences; }
    // Replaces the entries and builds the table from them (what loading the description does).
    void SetTempReferences(std::vector<std::shared_ptr<GameReference>> references);
    // Adds the table entries of keys not present yet.
    void OnAfterDeserialize();

    // Adds an entry under exactly `key` to the table only, then raises
    // OnRuntimeAddReference. A key present already is the general error naming it.
    template <class T>
    void AddReference(const std::string& key, const std::shared_ptr<T>& reference) {
        AddRuntimeReference(key, std::static_pointer_cast<MarletEngine::Object>(reference));
    }

    System::Action<std::shared_ptr<GameReference>> OnRuntimeAddReference;

private:
    friend struct ReferenceManagerFields;
    void AddRuntimeReference(const std::string& key, std::shared_ptr<MarletEngine::Object> reference);
    [[noreturn]] static void ThrowNotConvertible(const MarletEngine::Object& o, const System::Type* type);
    static std::shared_ptr<MarletEngine::SceneObject> SceneObjectOf(const std::shared_ptr<MarletEngine::Object>& o);

    std::unordered_map<std::string, std::shared_ptr<GameReference>> _referenceUnits;
    std::vector<std::shared_ptr<GameReference>> _tempReferences;
};

}  // namespace Norq::Game
