/*
 * Serves assets out of the bundles a catalog lists. A request becomes an operation whose step runs
 * in a per-frame pump: it plans downloads once, waits for them, then opens the bundle and makes
 * the result. Loaded assets are counted, and an operation's references go back when it fails or is
 * released. All of this lives in one StoreState, and Reset raises its epoch so that older work can
 * tell it is out of date. No lock guards the state, so calls must come from the thread that pumps.
 */
#include "platform/assets/asset_store.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <coroutine>
#include <deque>
#include <map>
#include <optional>
#include <system_error>
#include <unordered_map>

#include "platform/assets/asset_catalog.h"
#include "platform/assets/asset_stream_converter.h"
#include "platform/core/exceptions.h"
#include "platform/core/stream.h"
#include "platform/core/type_builder.h"
#include "platform/crypto/digest.h"
#include "platform/engine/application.h"
#include "platform/engine/field_table.h"
#include "platform/engine/host.h"
#include "platform/engine/host_internal.h"
#include "platform/engine/scene_description.h"
#include "platform/engine/time.h"
#include "platform/engine/unhandled_error.h"
#include "platform/http/http_client.h"

NORQ_TYPE(MarletEngine::TextAsset) { b.Base<MarletEngine::Object>(); }
NORQ_TYPE(Norq::Platform::AssetLocation) {}
NORQ_TYPE_EXTERN(Norq::Platform::SceneInstance) {}
NORQ_TYPE(Norq::Platform::IAssetStreamConverter) {}

namespace MarletEngine {

TextAsset::TextAsset(std::string name, std::vector<uint8_t> bytes) : Object(std::move(name)), bytes_(std::move(bytes)) {}
TextAsset::~TextAsset() = default;

std::string TextAsset::Text() const {
    size_t skip = 0;
    // Leaves off a UTF-8 byte order mark: EF BB BF 41 gives "A". The size test comes first so that
    // a payload under three bytes is not read past its end.
    if (bytes_.size() >= 3 && bytes_[0] == 0xEF && bytes_[1] == 0xBB && bytes_[2] == 0xBF) skip = 3;
    return std::string(bytes_.begin() + static_cast<std::ptrdiff_t>(skip), bytes_.end());
}

}  // namespace MarletEngine

namespace Norq::Platform {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using System::ObjectPtr;

std::string ToText(AsyncOperationStatus status) {
    switch (status) {
        case AsyncOperationStatus::None: return "None";
        case AsyncOperationStatus::Succeeded: return "Succeeded";
        case AsyncOperationStatus::Failed: return "Failed";
    }
    // Reached by a value outside the named ones, which is shown as its number.
    return System::ToText(static_cast<int32_t>(status));
}

AssetLocation::AssetLocation(std::string internalId, std::string primaryKey, const System::Type* resourceType)
    : internalId_(std::move(internalId)), primaryKey_(std::move(primaryKey)), resourceType_(resourceType) {}
AssetLocation::~AssetLocation() = default;

// Held through a shared pointer, so the load operation, the instance handed out and a later unload
// all see the same activation.
struct SceneInstance::State {
    MarletEngine::Scene scene;
    bool activated = false;
    Json description;  // kept until the scene is built
    MarletEngine::LoadSceneMode mode = MarletEngine::LoadSceneMode::Single;
    int32_t priority = 100;
    // Weak because the operation owns the scene instance and through it this state; a strong
    // pointer back would keep both alive for good.
    std::weak_ptr<detail::Operation> loadOperation;
};

MarletEngine::Scene SceneInstance::Scene() const { return state_ ? state_->scene : MarletEngine::Scene(); }
bool SceneInstance::IsActivated() const { return state_ && state_->activated; }
// Builds the scene at most once. The flag is set after Load has returned, so when Load raises, the
// description is still there for another attempt.
void SceneInstance::Activate() const {
    if (!state_ || state_->activated) return;
    state_->scene = SceneDescription::Load(state_->description, state_->mode);
    state_->activated = true;
    state_->description = Json();
}

struct AssetStoreAccess {
    static std::shared_ptr<SceneInstance::State>& StateOf(SceneInstance& s) { return s.state_; }
    static const std::shared_ptr<SceneInstance::State>& StateOf(const SceneInstance& s) { return s.state_; }
};

// ---------------------------------------------------------------------------
// Operations

namespace detail {

struct DownloadJob;

// The shared record behind the handles. done and valid are separate: a finished operation stays
// valid until it is released, and one released while pending is invalid without ever being done.
struct Operation {
    // A completion callback, or a coroutine waiting (co_await) on the operation.
    struct Waiter {
        // One of the two is set; Finish looks at the callback first and otherwise resumes the
        // coroutine.
        std::function<void(const AssetOperationHandle&)> callback;
        std::coroutine_handle<> coroutine;
    };

    // The store's epoch at creation. ReleaseOperation compares it, so an operation from before a
    // Reset does not touch the counts of a newer catalog.
    uint64_t epoch = 0;
    std::string debugName;
    // The pump runs the step in a later frame than this one, so a caller has time to attach
    // callbacks.
    int32_t createdFrame = 0;
    bool valid = true;
    bool done = false;
    AsyncOperationStatus status = AsyncOperationStatus::None;
    float percent = 0;
    DownloadStatus download;
    std::exception_ptr error;
    std::vector<Waiter> waiters;

    ObjectPtr asset;
    std::vector<ObjectPtr> assets;
    std::vector<AssetLocationPtr> locations;
    int64_t size = 0;
    SceneInstance scene;

    // Catalog assets this operation holds one reference of each.
    std::vector<size_t> held;
    // The scene object this operation made and must destroy on release; asset points to the same
    // object as the result.
    std::shared_ptr<MarletEngine::SceneObject> instance;
    // Downloads it waits for, with the bytes each counts for.
    std::vector<std::shared_ptr<DownloadJob>> jobs;
    // Finish releases the operation itself after its waiters have run.
    bool autoRelease = false;
    // The work: runs in the pump until it returns true (the outcome is set); raising
    // fails the operation.
    std::function<bool(Operation&)> step;
};

// Wraps the same record in a handle of any result type; the type is a matter of the handle, not of
// the record.
struct OperationAccess {
    template <class T>
    static AssetOperation<T> Make(std::shared_ptr<Operation> op) {
        return AssetOperation<T>(std::move(op));
    }
    static const std::shared_ptr<Operation>& Of(const AssetOperationHandle& h) { return h.op_; }
};

// A null operation means a handle that was never started, a cleared valid flag one that was
// released.
void CheckValid(const Operation* op) {
    if (!op || !op->valid)
        throw System::InvalidOperationException("Attempting to use an invalid asset operation handle (released, or never started).");
}

const ObjectPtr& OperationAsset(const Operation& op) { return op.asset; }
const std::vector<ObjectPtr>& OperationAssets(const Operation& op) { return op.assets; }
const std::vector<AssetLocationPtr>& OperationLocations(const Operation& op) { return op.locations; }
int64_t OperationSize(const Operation& op) { return op.size; }
const SceneInstance& OperationScene(const Operation& op) { return op.scene; }

}  // namespace detail

using detail::Operation;
using detail::OperationAccess;
using OperationPtr = std::shared_ptr<Operation>;

bool AssetOperationHandle::IsValid() const { return op_ && op_->valid; }

// The gate for the queries below: on a released or empty handle they raise instead of returning
// old values. IsValid is the query that does not go through it.
const Operation& AssetOperationHandle::Op() const {
    detail::CheckValid(op_.get());
    return *op_;
}

bool AssetOperationHandle::IsDone() const { return Op().done; }
float AssetOperationHandle::PercentComplete() const { return Op().percent; }
DownloadStatus AssetOperationHandle::GetDownloadStatus() const { return Op().download; }
AsyncOperationStatus AssetOperationHandle::Status() const { return Op().status; }
std::exception_ptr AssetOperationHandle::OperationException() const { return Op().error; }
std::string AssetOperationHandle::DebugName() const { return Op().debugName; }

// Before the end the callback is queued and run by Finish in the order added; after it, the
// callback runs inside this call. Op comes first, so an invalid handle raises even for an empty
// callback.
void AssetOperationHandle::Completed(std::function<void(const AssetOperationHandle&)> callback) const {
    const Operation& op = Op();
    if (!callback) return;
    if (!op.done) {
        op_->waiters.push_back({std::move(callback), nullptr});
        return;
    }
    // A copy: the callback may destroy whatever holds this handle.
    const AssetOperationHandle self = *this;
    // Handled as in Finish: an exception from a callback is reported and does not reach whoever
    // attached it.
    try {
        callback(self);
    } catch (...) {
        UnhandledError::Report(std::current_exception());
    }
}

// Op is called for its validity check alone. Finish empties the waiters once, so a coroutine must
// queue itself here only while the operation is not done, or nothing will resume it.
void AssetOperationHandle::Await(std::coroutine_handle<> h) const {
    Op();
    op_->waiters.push_back({nullptr, h});
}

void AssetOperationHandle::ThrowIfFailed() const {
    const Operation& op = Op();
    if (op.status == AsyncOperationStatus::Failed && op.error) std::rethrow_exception(op.error);
}

// ---------------------------------------------------------------------------
// Store state

namespace {

struct LoadedAsset {
    ObjectPtr object;
    // One per entry in the held lists of operations; Unref drops the asset when it reaches zero.
    int32_t refs = 0;
};

// A bundle's bytes as read (and converted), kept while assets of it are loaded.
struct OpenBundle {
    std::vector<uint8_t> bytes;
    // Asset id to offset and length within bytes.
    std::unordered_map<std::string, std::pair<uint64_t, uint64_t>> index;
    // Counts loaded assets made from this bundle, not operations: two operations holding the same
    // asset count once here.
    int32_t refs = 0;
};

// A cached remote bundle whose hash was checked this run.
struct CacheCheck {
    // Matches no real size, so a new entry makes IsCached hash the file.
    int64_t size = -1;
    fs::file_time_type written;
    std::string sha256;
};

}  // namespace

namespace detail {
// One transfer, shared by the operations that wait for its bundle. It passes from started to
// arrived to done, and a failure goes straight to done with error set.
struct DownloadJob {
    size_t bundle = 0;
    std::shared_ptr<HttpRequest> request;
    fs::path temp;
    bool started = false;
    bool arrived = false;  // the transfer ended well; the file waits to be checked
    bool done = false;
    std::exception_ptr error;
    // May lag behind the bytes actually received, and the file is installed once it has caught up.
    int64_t counted = 0;  // bytes the store has taken in (the per-frame cap applies)
};
}  // namespace detail

namespace {

using detail::DownloadJob;
using JobPtr = std::shared_ptr<DownloadJob>;

struct StoreState {
    // Raised by Reset. Code that calls out to callbacks keeps a copy and stops when the two
    // differ.
    uint64_t epoch = 1;
    bool initialized = false;
    Catalog catalog;
    fs::path localFolder;
    std::vector<const System::Type*> types;  // resolved asset types, by catalog index

    // Operations whose step still has to finish, pumped in the order they were started.
    std::vector<OperationPtr> pending;
    // Every operation not yet released: the store keeps it (and what it holds) until then.
    std::unordered_map<Operation*, OperationPtr> live;
    std::vector<std::coroutine_handle<>> orphans;  // awaiting operations released while pending
    // Keyed by index into the catalog's assets, while open below is keyed by index into its
    // bundles; both lose their meaning when the catalog changes.
    std::unordered_map<size_t, LoadedAsset> loaded;
    std::unordered_map<size_t, std::shared_ptr<OpenBundle>> open;
    std::deque<JobPtr> downloads;  // the front one runs
    std::unordered_map<std::string, CacheCheck> verified;
    // Weak, so that tracking an instance does not keep its operation alive.
    std::unordered_map<const MarletEngine::SceneObject*, std::weak_ptr<Operation>> instances;
    std::unordered_map<std::string, std::shared_ptr<IAssetStreamConverter>> converters;
    FrameHook pump;
    // Keeps Pump from running inside itself when a step or callback leads back to it.
    bool pumping = false;
};

// Never destroyed: handles released at exit must not find the state gone.
StoreState& S() {
    static auto* state = new StoreState;
    return *state;
}

// Kept apart from StoreState because Reset clears that state while registered loaders stay.
struct LoaderRegistry {
    std::map<const System::Type*, AssetStore::Loader> loaders;
};
LoaderRegistry& Loaders() {
    static auto* registry = new LoaderRegistry;
    return *registry;
}

// Reset alone leaves the pump hooked in; here the hook goes too, and EnsurePump adds it again with
// the next operation.
void OnHostReset() {
    AssetStore::Reset();
    S().pump.Release();
}
// Registered during static initialization: the comma expression runs the call and then gives the
// constant its value.
[[maybe_unused]] const bool resetRegistered = (detail::AddResetHook(&OnHostReset), true);

ObjectPtr ResolveFieldAsset(const System::Type* type, const std::string& key);
[[maybe_unused]] const bool resolverInstalled = (FieldTables::SetAssetResolver(&ResolveFieldAsset), true);

void Pump();

void EnsurePump() {
    if (!S().pump) S().pump = EngineHost::AddFramePump("AssetStore", &Pump);
}

// Initialize can raise. The flag then stays false, so the next call tries to load the catalog
// again.
void EnsureCatalog() {
    if (!S().initialized) AssetStore::Initialize();
}

const Catalog& Cat() { return S().catalog; }

// The asset type of a catalog entry, once its record is registered.
const System::Type* TypeOfAsset(size_t index) {
    auto& s = S();
    // Only a found type is remembered; a null is looked up again each time, so a type registered
    // later is still picked up.
    if (!s.types[index]) s.types[index] = System::Type::GetType(s.catalog.assets[index].typeName);
    return s.types[index];
}

// A null wanted type accepts any entry. An entry whose type is not registered matches no
// particular wanted type, while CheckType lets such an entry pass.
bool IsA(size_t index, const System::Type* wanted) {
    if (!wanted) return true;
    const System::Type* t = TypeOfAsset(index);
    return t && wanted->IsAssignableFrom(t);
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

[[noreturn]] void ThrowNoKey(const std::string& key) {
    throw System::KeyNotFoundException("No asset of the catalog has the key or label " + Quoted(key) + ".");
}

// The entries of a key (its one asset) or else of a label; empty when neither.
std::vector<size_t> EntriesOf(const std::string& keyOrLabel) {
    const Catalog& c = Cat();
    // A key wins over a label of the same text, and the label's assets are then not looked at.
    if (auto it = c.byKey.find(keyOrLabel); it != c.byKey.end()) return {it->second};
    if (auto it = c.byLabel.find(keyOrLabel); it != c.byLabel.end()) return it->second;
    return {};
}

size_t EntryOf(const AssetLocationPtr& location) {
    if (!location) throw System::ArgumentNullException("location");
    const Catalog& c = Cat();
    // Key and internal id must both match, so a location from an earlier catalog is refused when
    // its key now names another asset.
    auto it = c.byKey.find(location->PrimaryKey());
    if (it == c.byKey.end() || c.assets[it->second].internalId != location->InternalId())
        throw System::KeyNotFoundException("The location " + Quoted(location->InternalId()) + " is not in the catalog.");
    return it->second;
}

// The one entry an operation is about: its location's, or its key's (the first asset
// of that label when no address matches).
size_t EntryFor(const std::string& key, const AssetLocationPtr& location) {
    if (location) return EntryOf(location);
    auto entries = EntriesOf(key);
    if (entries.empty()) ThrowNoKey(key);
    return entries.front();
}

fs::path CacheFolderPath() {
    const auto& settings = MarletEngine::Application::Settings();
    if (!settings.assetCacheFolder.empty()) return settings.assetCacheFolder;
    return fs::path(MarletEngine::Application::PersistentDataPath()) / "AssetCache";
}

fs::path BundlePath(size_t bundle) {
    const CatalogBundle& b = Cat().bundles[bundle];
    // Local bundles lie beside the catalog file, remote ones in the cache folder.
    return (b.remote ? CacheFolderPath() : S().localFolder) / b.name;
}

std::string Sha256OfFile(const fs::path& path, int64_t* size = nullptr) {
    System::IO::FileStream file(path, System::IO::FileMode::Open, System::IO::FileAccess::Read);
    Digest digest(DigestAlgorithm::Sha256);
    // Reads in pieces of 65536 bytes (1 << 16), so hashing a large bundle does not need it whole
    // in memory. A read of 0 bytes ends the loop.
    std::vector<uint8_t> chunk(1 << 16);
    int64_t total = 0;
    while (const size_t n = file.Read(chunk)) {
        digest.Update(std::span<const uint8_t>(chunk.data(), n));
        total += static_cast<int64_t>(n);
    }
    if (size) *size = total;
    return Digest::ToHex(digest.Finish());
}

// A remote bundle in the cache with the catalog's size and hash.
bool IsCached(size_t bundle) {
    const CatalogBundle& b = Cat().bundles[bundle];
    const fs::path path = CacheFolderPath() / b.name;
    // The error-code overloads turn any file-system trouble into "not cached", which leads to a
    // new download instead of an exception.
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (ec || !fs::is_regular_file(status)) return false;
    const auto size = fs::file_size(path, ec);
    // The size is compared first because it is cheap; a file of the wrong length is never hashed.
    if (ec || static_cast<int64_t>(size) != b.size) return false;
    const auto written = fs::last_write_time(path, ec);
    if (ec) return false;
    auto& memo = S().verified[b.name];
    // The hash is reused while size and write time stay the same. Both are stored after hashing
    // has worked, so a failed read is tried again at the next call.
    if (memo.size != b.size || memo.written != written) {
        try {
            memo.sha256 = Sha256OfFile(path);
        } catch (const System::Exception&) {
            return false;
        }
        memo.size = b.size;
        memo.written = written;
    }
    return memo.sha256 == b.sha256;
}

// A local bundle counts as present without a look at the disk; if its file is missing, Open
// reports that.
bool IsOnDevice(size_t bundle) { return !Cat().bundles[bundle].remote || IsCached(bundle); }

std::shared_ptr<IAssetStreamConverter> ConverterNamed(const std::string& name) {
    auto& cache = S().converters;
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    const System::Type* type = System::Type::GetType(name);
    if (!type) throw System::InvalidOperationException("The stream converter " + Quoted(name) + " is not registered.");
    auto converter = System::detail::CastObject<IAssetStreamConverter>(type->CreateInstance());
    if (!converter)
        throw System::InvalidOperationException("The type " + Quoted(name) +
                                                " is no stream converter with a public parameterless constructor.");
    // Stored after the checks, so a failed lookup is repeated next time. One converter object
    // serves all bundles that name it until Reset.
    cache.emplace(name, converter);
    return converter;
}

// Reads a bundle on this device: its stored bytes must match the catalog, then they
// pass through its converter and its index is checked.
std::shared_ptr<OpenBundle> Open(size_t bundle) {
    auto& s = S();
    // A bundle that is already open is returned without reading or hashing it again.
    if (auto it = s.open.find(bundle); it != s.open.end()) return it->second;
    const CatalogBundle& b = Cat().bundles[bundle];
    std::vector<uint8_t> stored;
    try {
        System::IO::FileStream file(BundlePath(bundle), System::IO::FileMode::Open, System::IO::FileAccess::Read);
        stored = file.ReadToEnd();
    } catch (const System::IOException& e) {
        throw System::IOException("Cannot read the bundle " + Quoted(b.name) + ": " + e.Message());
    }
    // Checked on the stored bytes, before the converter sees them; the catalog knows nothing of
    // the converted form.
    if (static_cast<int64_t>(stored.size()) != b.size || Digest::Sha256Hex(stored) != b.sha256)
        throw System::IOException("The bundle " + Quoted(b.name) + " does not match the catalog's size and SHA-256.");
    auto opened = std::make_shared<OpenBundle>();
    if (b.converter.empty()) {
        opened->bytes = std::move(stored);
    } else {
        auto source = std::make_shared<System::IO::MemoryStream>(std::move(stored), false);
        auto converted = ConverterNamed(b.converter)->CreateReadStream(source, b.name);
        // The converted stream is read to its end at once, since the index holds offsets into the
        // whole container.
        opened->bytes = converted->ReadToEnd();
        converted->Dispose();
    }
    try {
        // Should an id occur twice, emplace keeps the first entry.
        for (auto& e : BundleFile::ReadIndex(opened->bytes)) opened->index.emplace(std::move(e.id), std::pair(e.offset, e.length));
    } catch (const System::FormatException& e) {
        throw System::FormatException("The bundle " + Quoted(b.name) + " is damaged: " + e.Message());
    }
    // Entered after all checks, so a damaged bundle does not stay open. Its count is still 0 here:
    // Acquire raises it, and otherwise the next sweep drops the bundle.
    s.open.emplace(bundle, opened);
    return opened;
}

// Drops open bundles no loaded asset holds (outside the pump, at once).
void SweepBundles() {
    // Pump calls this at its end, so steps of one pass that read the same bundle share one read. A
    // bundle opened just for a scene description has no references and goes here.
    auto& open = S().open;
    for (auto it = open.begin(); it != open.end();) {
        it = it->second->refs == 0 ? open.erase(it) : std::next(it);
    }
}

std::span<const uint8_t> PayloadOf(const OpenBundle& bundle, size_t index) {
    const CatalogAsset& a = Cat().assets[index];
    auto it = bundle.index.find(a.internalId);
    if (it == bundle.index.end())
        throw System::FormatException("The bundle " + Quoted(Cat().bundles[a.bundle].name) + " holds no " +
                                      Quoted(a.internalId) + ".");
    // The span points into the bundle's own bytes, so the caller must keep the OpenBundle while
    // using it.
    return std::span<const uint8_t>(bundle.bytes.data() + it->second.first, static_cast<size_t>(it->second.second));
}

Json ParsePayload(size_t index, std::span<const uint8_t> bytes) {
    try {
        return Json::parse(bytes.begin(), bytes.end());
    } catch (const Json::exception& e) {
        throw System::FormatException("The asset " + Quoted(Cat().assets[index].key) + " is not a valid description: " +
                                      e.what());
    }
}

// Makes the asset object of a catalog entry from its payload.
ObjectPtr CreateAsset(size_t index, std::span<const uint8_t> bytes) {
    // Picks the way to build by type: text and templates are built in, scenes are refused, then a
    // registered loader is sought, and last the type's fields are filled from JSON.
    const CatalogAsset& a = Cat().assets[index];
    const System::Type* type = TypeOfAsset(index);
    if (!type)
        throw System::InvalidOperationException("The asset type " + Quoted(a.typeName) + " of " + Quoted(a.key) +
                                                " is not registered.");
    // The bytes are copied because the asset may outlive the open bundle.
    if (type == System::TypeOf<MarletEngine::TextAsset>())
        return std::make_shared<MarletEngine::TextAsset>(a.name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    if (type == System::TypeOf<MarletEngine::SceneObject>()) return SceneDescription::BuildTemplate(ParsePayload(index, bytes));
    if (type == System::TypeOf<SceneInstance>())
        throw System::InvalidOperationException("The asset " + Quoted(a.key) + " is a scene: load it with LoadSceneAsync.");
    const auto& loaders = Loaders().loaders;
    // Walks from the asset's type to its bases, so a loader registered for a base serves derived
    // types that have none. The nearest loader decides: if its result is unfit, the load fails
    // without trying a farther one.
    for (const System::Type* t = type; t; t = t->BaseType()) {
        if (auto it = loaders.find(t); it != loaders.end()) {
            // A copy: the loader may register or drop loaders.
            AssetStore::Loader loader = it->second;
            ObjectPtr made = loader(AssetPayload{type, a.key, a.internalId, a.name, bytes});
            // The result must be of the catalog's type, not merely of the type the loader was
            // registered for.
            if (!made || !type->IsInstanceOfType(made.get()))
                throw System::InvalidOperationException("The loader of " + type->FullName() + " made no " +
                                                        type->FullName() + " of " + Quoted(a.key) + ".");
            return made;
        }
    }
    ObjectPtr data = type->CreateInstance();
    if (!data)
        throw System::InvalidOperationException("The asset type " + type->FullName() +
                                                " has no loader and no public parameterless constructor.");
    SceneDescription::FillFields(*data, ParsePayload(index, bytes));
    return data;
}

// One more reference to a loaded asset, loading it when it is not (its bundle must be
// on this device).
ObjectPtr Acquire(size_t index) {
    // Pairs with Unref. Loading one asset through two operations leaves its refs at 2 and adds 1
    // to its bundle's refs.
    auto& s = S();
    if (auto it = s.loaded.find(index); it != s.loaded.end()) {
        ++it->second.refs;
        return it->second.object;
    }
    const size_t bundle = Cat().assets[index].bundle;
    std::shared_ptr<OpenBundle> opened = Open(bundle);
    ObjectPtr object = CreateAsset(index, PayloadOf(*opened, index));
    // A loader or a nested field asset may have loaded it meanwhile.
    if (auto it = s.loaded.find(index); it != s.loaded.end()) {
        // The object made above is dropped and the caller gets the one already in the table.
        ++it->second.refs;
        return it->second.object;
    }
    // The entry starts with the caller's reference. The bundle is counted after the asset is in
    // the table, once per loaded asset.
    s.loaded.emplace(index, LoadedAsset{object, 1});
    ++opened->refs;
    return object;
}

void Unref(size_t index) {
    auto& s = S();
    auto it = s.loaded.find(index);
    // An index that is not loaded is ignored; otherwise the decrement happens inside this test,
    // and the code below runs for the last reference.
    if (it == s.loaded.end() || --it->second.refs > 0) return;
    // The object is taken out and its entry erased before it is destroyed, so anything that calls
    // back into the store no longer finds it.
    ObjectPtr unloaded = std::move(it->second.object);
    s.loaded.erase(it);
    // The last loaded asset of a bundle closes the bundle as well.
    if (auto b = s.open.find(Cat().assets[index].bundle); b != s.open.end() && --b->second->refs <= 0) {
        s.open.erase(b);
    }
    // A template goes with its last handle; it never woke, so no callback runs.
    if (auto t = std::dynamic_pointer_cast<MarletEngine::SceneObject>(unloaded); t && MarletEngine::Alive(t))
        MarletEngine::Object::DestroyImmediate(t);
}

// ---------------------------------------------------------------------------
// Downloads

std::string UrlEncoded(std::string_view name) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because std::isalnum must not get a negative value and the shift below needs 0 to
    // 255. A space (0x20) picks digits 2 and 0, so "a b" becomes "a%20b"; a slash becomes "%2F".
    for (unsigned char c : name) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

void RemoveQuietly(const fs::path& path) {
    // The error is dropped on purpose: in most calls the file may simply not be there.
    std::error_code ignored;
    fs::remove(path, ignored);
}

// Ends a job with an error naming its bundle. The operations waiting for it find the error in
// DownloadsDone, and AdvanceDownloads takes the job off the queue.
void FailJob(DownloadJob& job, const std::string& cause) {
    job.done = true;
    job.error = std::make_exception_ptr(
        System::IOException("Cannot download the bundle " + Quoted(Cat().bundles[job.bundle].name) + ": " + cause));
    RemoveQuietly(job.temp);
    if (job.request) {
        job.request->Dispose();
        job.request.reset();
    }
}

// Every early return goes through FailJob, so the job is done and AdvanceDownloads can drop it in
// the same pass.
void StartJob(const JobPtr& job) {
    job->started = true;
    const CatalogBundle& b = Cat().bundles[job->bundle];
    std::string base = MarletEngine::Application::Settings().assetRemoteUrl;
    if (base.empty()) return FailJob(*job, "no remote content address is set");
    const fs::path folder = CacheFolderPath();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return FailJob(*job, "cannot create the cache folder: " + ec.message());
    // The transfer goes to a name with a suffix of its own, so a half-written file is not taken
    // for the cached bundle. What an earlier run left there is removed first.
    job->temp = folder / (b.name + std::string(kDownloadSuffix));
    RemoveQuietly(job->temp);
    // An address ending in "content" and one ending in "content/" thus give the same result.
    if (base.back() != '/') base += '/';
    try {
        job->request = HttpRequest::Get(base + UrlEncoded(b.name));
    } catch (const System::Exception& e) {
        return FailJob(*job, e.Message());
    }
    job->request->SetDownloadFile(job->temp);
    // The catalog's size bounds what reaches the file; a large bundle may take long, so
    // only a stalled transfer times out.
    job->request->SetMaxBodySize(static_cast<uint64_t>(b.size));
    job->request->SetTimeout(0);
    // The job owns the request and the request owns this callback, so a strong pointer here would
    // keep both alive.
    std::weak_ptr<DownloadJob> weak = job;
    const uint64_t epoch = S().epoch;
    job->request->Send([weak, epoch](const std::shared_ptr<HttpRequest>& request) {
        auto job = weak.lock();
        // Nothing to do when the job is gone, the store was reset since, or the job has already
        // failed.
        if (!job || S().epoch != epoch || job->done) return;
        switch (request->Result()) {
            // Success just sets a flag; the pump checks and installs the file once the counted
            // bytes have caught up.
            case HttpResult::Success: job->arrived = true; break;
            case HttpResult::HttpError: FailJob(*job, request->Error()); break;
            default: FailJob(*job, request->Error().empty() ? "the connection failed" : request->Error()); break;
        }
    });
}

// The file has arrived and been taken in: it replaces the cached one only when it
// matches the catalog.
void InstallJob(DownloadJob& job) {
    const CatalogBundle& b = Cat().bundles[job.bundle];
    int64_t size = -1;
    std::string sha;
    try {
        // Hashes the file as it lies on disk, which is what a later Open will read.
        sha = Sha256OfFile(job.temp, &size);
    } catch (const System::Exception& e) {
        return FailJob(job, e.Message());
    }
    if (size != b.size)
        return FailJob(job, "it has " + std::to_string(size) + " bytes, the catalog says " + std::to_string(b.size));
    if (sha != b.sha256) return FailJob(job, "its SHA-256 does not match the catalog");
    const fs::path target = CacheFolderPath() / b.name;
    std::error_code ec;
    // Both names lie in the cache folder, so the rename replaces an older cached bundle without
    // copying.
    fs::rename(job.temp, target, ec);
    if (ec) return FailJob(job, "cannot move it into the cache: " + ec.message());
    // Remembers the hash just computed, so IsCached need not read the file again. The write time
    // is taken from the installed file because that is what IsCached compares.
    auto& memo = S().verified[b.name];
    memo.size = size;
    memo.written = fs::last_write_time(target, ec);
    memo.sha256 = sha;
    job.done = true;
    job.request.reset();
}

// Moves the front download on; under the per-frame cap only it takes in bytes.
void AdvanceDownloads() {
    auto& s = S();
    const int64_t cap = MarletEngine::Application::Settings().assetBytesPerFrame;
    while (!s.downloads.empty()) {
        JobPtr job = s.downloads.front();
        if (!job->started) StartJob(job);
        if (!job->done) {
            const int64_t received =
                job->request ? static_cast<int64_t>(job->request->DownloadedBytes()) : job->counted;
            // With a cap of 100 and 250 bytes already received, counted goes 100, 200, 250 over
            // three passes, and the file is installed in the third. A cap of 0 or less takes in
            // everything at once.
            job->counted = cap > 0 ? std::min(received, job->counted + cap) : received;
            if (job->arrived && job->counted >= received) InstallJob(*job);
        }
        // An unfinished job stays at the front, so the ones behind it wait their turn.
        if (!job->done) return;
        s.downloads.pop_front();
        // Under a cap, one pass finishes at most one bundle. Without it the loop goes on and
        // starts the next job in the same pass.
        if (cap > 0) return;
    }
}

// The download of a remote bundle, joined when one runs.
JobPtr JobFor(size_t bundle) {
    // Finished jobs are taken off the queue, so a request made after a failed download has been
    // dropped starts a new one.
    for (const JobPtr& job : S().downloads) {
        if (job->bundle == bundle) return job;
    }
    auto job = std::make_shared<DownloadJob>();
    job->bundle = bundle;
    S().downloads.push_back(job);
    return job;
}

std::vector<size_t> BundlesOf(const std::vector<size_t>& entries) {
    std::vector<size_t> bundles;
    for (size_t e : entries) {
        const size_t b = Cat().assets[e].bundle;
        // Keeps each bundle once, in order of first use: assets in bundles 2, 0, 2 give {2, 0}.
        // The sizes summed from this list thus count no bundle twice.
        if (std::find(bundles.begin(), bundles.end(), b) == bundles.end()) bundles.push_back(b);
    }
    return bundles;
}

// Starts (or joins) the downloads of the bundles not on this device; the operation's
// download status counts them.
void PlanDownloads(Operation& op, const std::vector<size_t>& bundles) {
    // Must run once per operation, because it adds to the total. Two operations that join the same
    // job each count the bundle's full size.
    for (size_t b : bundles) {
        if (IsOnDevice(b)) continue;
        op.jobs.push_back(JobFor(b));
        op.download.TotalBytes += Cat().bundles[b].size;
    }
}

// True once every planned download has finished; raises the first failure.
bool DownloadsDone(Operation& op) {
    int64_t counted = 0;
    bool done = true;
    // The operation keeps its own pointers to the jobs, so it still sees an outcome after the
    // queue has dropped the job. Without jobs the result is true at once and the percentage is
    // left alone.
    for (const JobPtr& job : op.jobs) {
        if (job->done && job->error) std::rethrow_exception(job->error);
        // A finished job counts with the catalog's size, a running one with what has been taken in
        // so far.
        counted += job->done ? Cat().bundles[job->bundle].size : job->counted;
        done = done && job->done;
    }
    op.download.DownloadedBytes = std::min(counted, op.download.TotalBytes);
    if (op.download.TotalBytes > 0) op.percent = op.download.Percent();
    if (done) op.jobs.clear();
    return done;
}

// ---------------------------------------------------------------------------
// Completion and release

void Finish(const OperationPtr& op, std::exception_ptr error) {
    // The outcome is complete before any waiter runs, so a callback that asks the handle sees a
    // finished operation.
    op->done = true;
    op->error = error;
    op->status = error ? AsyncOperationStatus::Failed : AsyncOperationStatus::Succeeded;
    op->percent = 1;
    op->download.IsDone = true;
    op->jobs.clear();
    op->step = nullptr;
    // A step may fail after taking some assets; their references go back here and the partial
    // results are cleared.
    if (error) {
        for (size_t index : op->held) Unref(index);
        op->held.clear();
        op->asset.reset();
        op->assets.clear();
        op->locations.clear();
    }
    // Moved out first, because a waiter may release the operation, which clears its list. The
    // remaining waiters still run in that case, with a handle that is no longer valid.
    std::vector<Operation::Waiter> waiters = std::move(op->waiters);
    op->waiters.clear();
    const AssetOperationHandle handle = OperationAccess::Make<void>(op);
    for (auto& w : waiters) {
        try {
            if (w.callback) {
                w.callback(handle);
            } else {
                w.coroutine.resume();
            }
        } catch (...) {
            UnhandledError::Report(std::current_exception());
        }
    }
    // A waiter may already have released the operation, and Release raises on a second call.
    if (op->autoRelease && op->valid) AssetStore::Release(handle);
}

void ReleaseOperation(OperationPtr op) {
    auto& s = S();
    op->valid = false;
    // `op` keeps the operation: the store's own reference may go first.
    s.live.erase(op.get());
    // After a Reset the held indexes belong to a catalog that is gone along with its counts, so
    // they are dropped without Unref.
    const bool current = op->epoch == s.epoch;
    // Taken out of the operation first and destroyed at the very end, when the store's tables no
    // longer mention it.
    std::shared_ptr<MarletEngine::SceneObject> instance = std::move(op->instance);
    op->instance.reset();
    if (current) {
        if (instance) s.instances.erase(instance.get());
        for (size_t index : op->held) Unref(index);
    }
    op->held.clear();
    op->jobs.clear();
    op->step = nullptr;
    op->asset.reset();
    op->assets.clear();
    op->locations.clear();
    // A pending operation's callbacks never run; coroutines awaiting it go on in the
    // next pump and find it released.
    for (auto& w : op->waiters) {
        if (w.coroutine && current) s.orphans.push_back(w.coroutine);
    }
    op->waiters.clear();
    if (instance && MarletEngine::Alive(instance)) MarletEngine::Object::Destroy(instance);
}

// The operation goes into two lists: pending until its work ends, live until it is released.
// Dropping a handle without releasing it therefore leaves the operation and its assets in place.
OperationPtr NewOperation(std::string debugName, std::function<bool(Operation&)> step) {
    auto& s = S();
    EnsurePump();
    auto op = std::make_shared<Operation>();
    op->epoch = s.epoch;
    op->debugName = std::move(debugName);
    op->createdFrame = MarletEngine::Time::FrameCount();
    op->step = std::move(step);
    s.pending.push_back(op);
    s.live.emplace(op.get(), op);
    return op;
}

void Pump() {
    auto& s = S();
    if (s.pumping) return;
    // An idle frame ends here, before the sweep is set up.
    if (s.pending.empty() && s.downloads.empty() && s.orphans.empty()) return;
    s.pumping = true;
    // A destructor does the clean-up so that the early returns after a reset get it too. The flag
    // is cleared before bundles are swept.
    struct Unmark {
        ~Unmark() {
            S().pumping = false;
            SweepBundles();
        }
    } unmark;
    const uint64_t epoch = s.epoch;
    const int32_t frame = MarletEngine::Time::FrameCount();

    // Moved out because a resumed coroutine may release further operations; the coroutines that
    // adds wait for the next pump.
    std::vector<std::coroutine_handle<>> orphans = std::move(s.orphans);
    s.orphans.clear();
    for (auto h : orphans) {
        try {
            h.resume();
        } catch (...) {
            UnhandledError::Report(std::current_exception());
        }
        // A coroutine has reset the store, so what is left of this pass concerns the old catalog.
        if (s.epoch != epoch) return;
    }

    if (!s.initialized && !s.pending.empty()) {
        try {
            EnsureCatalog();
        } catch (...) {
            // Every operation due fails with it below.
        }
    }
    // Comes before the steps, so a download that finishes now is seen by its operations in the
    // same pass.
    if (s.initialized) AdvanceDownloads();

    // Operations started during this pass wait for the next frame.
    const std::vector<OperationPtr> due = s.pending;
    for (const OperationPtr& op : due) {
        // Skips what was released or finished meanwhile and what was started in this frame: an
        // operation from frame 10 first runs in frame 11.
        if (!op->valid || op->done || op->createdFrame >= frame) continue;
        std::exception_ptr error;
        bool finished = false;
        // The step owns itself while it runs: what it calls (a scene's wake-up, a loader)
        // may release the operation.
        std::function<bool(Operation&)> step = std::move(op->step);
        op->step = nullptr;
        try {
            // Inside the try, so a catalog that cannot be loaded fails this operation with the
            // reason.
            EnsureCatalog();
            finished = step(*op);
        } catch (...) {
            error = std::current_exception();
            finished = true;
        }
        // The step is put back just for an operation that still wants it; one released or reset
        // while running has already been emptied.
        if (!finished && op->valid && s.epoch == epoch) op->step = std::move(step);
        if (finished && op->valid) Finish(op, error);
        if (s.epoch != epoch) return;
    }
    // Done once after the loop, since steps may append to the list while it runs.
    std::erase_if(s.pending, [](const OperationPtr& op) { return !op->valid || op->done; });
}

// Assets that fields of scene descriptions and templates name ({"asset": key}): loaded
// at once from a bundle on this device, shared with a loaded asset of that key.
ObjectPtr ResolveFieldAsset(const System::Type* type, const std::string& key) {
    EnsureCatalog();
    auto it = Cat().byKey.find(key);
    // An unknown key gives null, not an error. Labels are not searched here.
    if (it == Cat().byKey.end()) return nullptr;
    const size_t index = it->second;
    ObjectPtr object;
    if (auto loaded = S().loaded.find(index); loaded != S().loaded.end()) {
        // No reference is counted: the field's own pointer keeps the object alive, even after the
        // store has unloaded the entry.
        object = loaded->second.object;
    } else {
        const size_t bundle = Cat().assets[index].bundle;
        // The caller needs the object now and cannot wait for frames to pass, so a missing bundle
        // is an error instead of a download.
        if (!IsOnDevice(bundle))
            throw System::FormatException("The asset " + Quoted(key) + " is in the bundle " +
                                          Quoted(Cat().bundles[bundle].name) + ", which is not downloaded.");
        std::shared_ptr<OpenBundle> opened = Open(bundle);
        // The object is not entered among the loaded assets, so another lookup of the same key
        // builds another one until an operation loads the asset.
        object = CreateAsset(index, PayloadOf(*opened, index));
        // Inside the pump the sweep at its end does this.
        if (!S().pumping) SweepBundles();
    }
    // A component of a template (a template audio source, say): the template's component
    // of that type, holding the template alive as long as the reference lives.
    if (type && System::TypeOf<MarletEngine::Component>()->IsAssignableFrom(type)) {
        if (auto templateObject = std::dynamic_pointer_cast<MarletEngine::SceneObject>(object)) {
            auto component = templateObject->GetComponent(type);
            if (!component)
                throw System::FormatException("The template " + Quoted(key) + " has no " + type->FullName() + ".");
            // The pointer shows the component but shares ownership of the whole template object.
            return ObjectPtr(templateObject, static_cast<System::Object*>(component.get()));
        }
    }
    if (type && !type->IsInstanceOfType(object.get()))
        throw System::FormatException("The asset " + Quoted(key) + " is a " + object->GetType()->FullName() +
                                      ", not a " + type->FullName() + ".");
    return object;
}

// Runs before a download is planned, so a wrong type fails early. An entry whose type is not
// registered yet passes here and is settled when the asset is made.
void CheckType(size_t index, const System::Type* wanted) {
    const System::Type* t = TypeOfAsset(index);
    if (wanted && t && !wanted->IsAssignableFrom(t))
        throw System::InvalidCastException("The asset " + Quoted(Cat().assets[index].key) + " is a " + t->FullName() +
                                           ", not a " + wanted->FullName() + ".");
}

// How an operation names its target in DebugName.
std::string Named(const std::string& what, const std::string& key, const AssetLocationPtr& location) {
    return what + " " + (location ? location->PrimaryKey() : key);
}

}  // namespace

// ---------------------------------------------------------------------------
// AssetStore

void AssetStore::RegisterLoader(const System::Type* type, Loader loader) {
    if (!type) throw System::ArgumentNullException("type");
    if (!loader) throw System::ArgumentNullException("loader");
    // Registering a type again replaces its loader; assets already loaded stay as they are.
    Loaders().loaders[type] = std::move(loader);
}

void AssetStore::UnregisterLoader(const System::Type* type) { Loaders().loaders.erase(type); }

namespace {
// A catalog replacing a loaded one takes everything loaded under it along; operations
// started before the first catalog only wait for it.
void InstallCatalog(Catalog catalog, fs::path localFolder) {
    if (S().initialized) AssetStore::Reset();
    auto& s = S();
    s.catalog = std::move(catalog);
    s.localFolder = std::move(localFolder);
    // One slot per catalog asset, since TypeOfAsset indexes this list without a range check.
    s.types.assign(s.catalog.assets.size(), nullptr);
    s.initialized = true;
}
}  // namespace

void AssetStore::Initialize() {
    const std::string& path = MarletEngine::Application::Settings().assetCatalogPath;
    // Without a path an empty catalog is installed, so the store counts as initialized and lookups
    // find nothing.
    if (path.empty()) return InstallCatalog(Catalog(), {});
    LoadCatalog(path);
}

void AssetStore::LoadCatalog(const std::filesystem::path& catalogFile) {
    std::string text;
    try {
        System::IO::FileStream file(catalogFile, System::IO::FileMode::Open, System::IO::FileAccess::Read);
        std::vector<uint8_t> bytes = file.ReadToEnd();
        text.assign(bytes.begin(), bytes.end());
    } catch (const System::IOException& e) {
        throw System::IOException("Cannot read the asset catalog: " + e.Message());
    }
    // The text is parsed before InstallCatalog is entered, so a catalog that fails to parse leaves
    // the present one and its assets in place.
    InstallCatalog(Catalog::Parse(text), catalogFile.parent_path());
}

bool AssetStore::IsInitialized() { return S().initialized; }

AssetOperationHandle AssetStore::LoadAsset(const std::string& key, const AssetLocationPtr& location,
                                           const System::Type* type) {
    auto op = NewOperation(Named("LoadAsset", key, location),
                           [key, location, type, index = size_t(0), planned = false](Operation& op) mutable {
                               // index and planned live in the mutable closure from one frame to
                               // the next, so planning happens in the first run alone.
                               if (!planned) {
                                   index = EntryFor(key, location);
                                   CheckType(index, type);
                                   PlanDownloads(op, BundlesOf({index}));
                                   planned = true;
                               }
                               if (!DownloadsDone(op)) return false;
                               ObjectPtr object = Acquire(index);
                               // Noted right after Acquire: if the check below raises, Finish
                               // gives the reference back.
                               op.held.push_back(index);
                               // Repeats the check on the object itself, because an entry with an
                               // unregistered type gets past CheckType.
                               if (type && !type->IsInstanceOfType(object.get()))
                                   throw System::InvalidCastException("The asset " + Quoted(Cat().assets[index].key) +
                                                                      " is a " + object->GetType()->FullName() +
                                                                      ", not a " + type->FullName() + ".");
                               op.asset = std::move(object);
                               return true;
                           });
    return OperationAccess::Make<void>(op);
}

AssetOperationHandle AssetStore::LoadAssets(const std::string& keyOrLabel, const System::Type* type) {
    auto op = NewOperation("LoadAssets " + keyOrLabel,
                           [keyOrLabel, type, entries = std::vector<size_t>(), planned = false](Operation& op) mutable {
                               if (!planned) {
                                   // Entries of another type are left out instead of failing the
                                   // operation, and a key that matches nothing gives an empty list
                                   // and success. LoadAsset raises in both cases.
                                   for (size_t e : EntriesOf(keyOrLabel)) {
                                       if (IsA(e, type)) entries.push_back(e);
                                   }
                                   PlanDownloads(op, BundlesOf(entries));
                                   planned = true;
                               }
                               if (!DownloadsDone(op)) return false;
                               // All or nothing: a failure gives back what was taken.
                               for (size_t e : entries) {
                                   op.assets.push_back(Acquire(e));
                                   op.held.push_back(e);
                               }
                               return true;
                           });
    return OperationAccess::Make<void>(op);
}

AssetOperation<std::vector<AssetLocationPtr>> AssetStore::LoadResourceLocationsAsync(const std::string& keyOrLabel,
                                                                                     const System::Type* type) {
    auto op = NewOperation("LoadResourceLocations " + keyOrLabel, [keyOrLabel, type](Operation& op) {
        for (size_t e : EntriesOf(keyOrLabel)) {
            if (!IsA(e, type)) continue;
            const CatalogAsset& a = Cat().assets[e];
            // Carries the key and internal id that EntryOf compares when the location is used. The
            // type is null while it is not registered. Nothing is downloaded for this.
            op.locations.push_back(std::make_shared<AssetLocation>(a.internalId, a.key, TypeOfAsset(e)));
        }
        return true;
    });
    return OperationAccess::Make<std::vector<AssetLocationPtr>>(op);
}

namespace {
AssetOperation<std::shared_ptr<MarletEngine::SceneObject>> Instantiate(const std::string& key,
                                                                       const AssetLocationPtr& location,
                                                                       const std::shared_ptr<MarletEngine::Transform>& parent,
                                                                       bool inWorldSpace, bool track) {
    std::weak_ptr<MarletEngine::Transform> weakParent = parent;
    // Remembered separately because an expired weak pointer looks the same as no parent at all.
    const bool hasParent = parent != nullptr;
    auto op = NewOperation(
        Named("Instantiate", key, location),
        [key, location, weakParent, hasParent, inWorldSpace, track, index = size_t(0), planned = false](
            Operation& op) mutable {
            if (!planned) {
                index = EntryFor(key, location);
                CheckType(index, System::TypeOf<MarletEngine::SceneObject>());
                PlanDownloads(op, BundlesOf({index}));
                planned = true;
            }
            if (!DownloadsDone(op)) return false;
            // Looked up after the downloads, as the parent may have been destroyed while they ran.
            auto parentNow = weakParent.lock();
            if (hasParent && !MarletEngine::Alive(parentNow))
                throw System::InvalidOperationException("The parent of the instance of " +
                                                        Quoted(Cat().assets[index].key) + " was destroyed.");
            // The template's reference is held for as long as the operation lives, next to the
            // instance made from it.
            auto original = std::dynamic_pointer_cast<MarletEngine::SceneObject>(Acquire(index));
            op.held.push_back(index);
            if (!original) CheckType(index, System::TypeOf<MarletEngine::SceneObject>());
            auto instance = MarletEngine::Object::Instantiate(original, parentNow, inWorldSpace);
            // The instance woke inside that call: it may have released this operation or
            // reset the store, and then it goes as a release would take it.
            auto live = S().live.find(&op);
            // Returning true is enough here: the pump does not call Finish for an operation that
            // is no longer valid.
            if (!op.valid || live == S().live.end()) {
                if (MarletEngine::Alive(instance)) MarletEngine::Object::Destroy(instance);
                return true;
            }
            op.instance = instance;
            op.asset = instance;
            // Lets ReleaseInstance find the operation from the object. An untracked instance is
            // released through its handle.
            if (track) S().instances[instance.get()] = live->second;
            return true;
        });
    return OperationAccess::Make<std::shared_ptr<MarletEngine::SceneObject>>(op);
}
}  // namespace

AssetOperation<std::shared_ptr<MarletEngine::SceneObject>> AssetStore::InstantiateAsync(
    const std::string& key, const std::shared_ptr<MarletEngine::Transform>& parent, bool instantiateInWorldSpace,
    bool trackHandle) {
    return Instantiate(key, nullptr, parent, instantiateInWorldSpace, trackHandle);
}

AssetOperation<std::shared_ptr<MarletEngine::SceneObject>> AssetStore::InstantiateAsync(
    const AssetLocationPtr& location, const std::shared_ptr<MarletEngine::Transform>& parent,
    bool instantiateInWorldSpace, bool trackHandle) {
    return Instantiate({}, location, parent, instantiateInWorldSpace, trackHandle);
}

bool AssetStore::ReleaseInstance(const std::shared_ptr<MarletEngine::SceneObject>& instance) {
    if (!instance) return false;
    auto& s = S();
    auto it = s.instances.find(instance.get());
    if (it == s.instances.end()) return false;
    OperationPtr op = it->second.lock();
    // Erased before the release, so a second call for the same instance returns false.
    s.instances.erase(it);
    if (!op || !op->valid) return false;
    ReleaseOperation(op);
    return true;
}

AssetOperation<int64_t> AssetStore::GetDownloadSizeAsync(const std::string& keyOrLabel) {
    auto op = NewOperation("GetDownloadSize " + keyOrLabel, [keyOrLabel](Operation& op) {
        auto entries = EntriesOf(keyOrLabel);
        if (entries.empty()) ThrowNoKey(keyOrLabel);
        int64_t size = 0;
        // Sums each bundle once, at its full stored size; the result is 0 when all of them are on
        // this device.
        for (size_t b : BundlesOf(entries)) {
            if (!IsOnDevice(b)) size += Cat().bundles[b].size;
        }
        op.size = size;
        return true;
    });
    return OperationAccess::Make<int64_t>(op);
}

AssetOperation<void> AssetStore::DownloadDependenciesAsync(const std::string& keyOrLabel, bool autoReleaseHandle) {
    // Shared rather than kept in the closure, because the code after NewOperation sets the same
    // flag to keep the step from planning a second time.
    auto planned = std::make_shared<bool>(false);
    auto op = NewOperation("DownloadDependencies " + keyOrLabel, [keyOrLabel, planned](Operation& op) {
        if (!*planned) {
            auto entries = EntriesOf(keyOrLabel);
            if (entries.empty()) ThrowNoKey(keyOrLabel);
            PlanDownloads(op, BundlesOf(entries));
            *planned = true;
        }
        return DownloadsDone(op);
    });
    op->autoRelease = autoReleaseHandle;
    // Planned at once when the catalog is in, so the download status tells the total
    // from the start (a loading screen shows it); anything wrong waits for the pump.
    if (S().initialized) {
        auto entries = EntriesOf(keyOrLabel);
        // An unknown key is left to the step, which raises in the pump, so the failure reaches the
        // caller through the handle.
        if (!entries.empty()) {
            PlanDownloads(*op, BundlesOf(entries));
            *planned = true;
        }
    }
    return OperationAccess::Make<void>(op);
}

namespace {
AssetOperation<SceneInstance> LoadScene(const std::string& key, const AssetLocationPtr& location,
                                        MarletEngine::LoadSceneMode mode, bool activateOnLoad, int32_t priority) {
    auto op = NewOperation(
        Named("LoadScene", key, location),
        [key, location, mode, activateOnLoad, priority, index = size_t(0), planned = false](Operation& op) mutable {
            if (!planned) {
                index = EntryFor(key, location);
                CheckType(index, System::TypeOf<SceneInstance>());
                // CheckType lets an unregistered type pass, so the type must also be exactly the
                // scene type here.
                if (TypeOfAsset(index) != System::TypeOf<SceneInstance>())
                    throw System::InvalidCastException("The asset " + Quoted(Cat().assets[index].key) + " is no scene.");
                PlanDownloads(op, BundlesOf({index}));
                planned = true;
            }
            if (!DownloadsDone(op)) return false;
            // A scene is not counted among the loaded assets: its description is parsed into
            // memory of its own, and the bundle may close at the end of the pump.
            std::shared_ptr<OpenBundle> opened = Open(Cat().assets[index].bundle);
            Json description = ParsePayload(index, PayloadOf(*opened, index));
            if (!description.is_object())
                throw System::FormatException("The scene " + Quoted(Cat().assets[index].key) + " is not a scene description.");
            // A scene is named and found by its asset unless its description says otherwise.
            if (!description.contains("name")) description["name"] = Cat().assets[index].name;
            if (!description.contains("path")) description["path"] = Cat().assets[index].internalId;
            auto state = std::make_shared<SceneInstance::State>();
            state->mode = mode;
            state->priority = priority;
            // The step gets a plain reference, so the shared owner is looked up in the live table.
            state->loadOperation = S().live[&op];
            state->description = std::move(description);
            SceneInstance instance;
            AssetStoreAccess::StateOf(instance) = state;
            // Without activation the description waits in the state until Activate is called on
            // the instance.
            if (activateOnLoad) instance.Activate();
            op.scene = instance;
            return true;
        });
    return OperationAccess::Make<SceneInstance>(op);
}
}  // namespace

AssetOperation<SceneInstance> AssetStore::LoadSceneAsync(const std::string& key, MarletEngine::LoadSceneMode mode,
                                                         bool activateOnLoad, int32_t priority) {
    return LoadScene(key, nullptr, mode, activateOnLoad, priority);
}

AssetOperation<SceneInstance> AssetStore::LoadSceneAsync(const AssetLocationPtr& location,
                                                         MarletEngine::LoadSceneMode mode, bool activateOnLoad,
                                                         int32_t priority) {
    return LoadScene({}, location, mode, activateOnLoad, priority);
}

AssetOperation<SceneInstance> AssetStore::UnloadSceneAsync(const SceneInstance& scene, bool autoReleaseHandle) {
    auto state = AssetStoreAccess::StateOf(scene);
    auto op = NewOperation("UnloadScene " + (state ? state->scene.Name() : std::string()),
                           [state, autoReleaseHandle](Operation& op) {
                               // Raised in the step, so an empty instance shows up as a failed
                               // operation and not as an exception from the call.
                               if (!state) throw System::ArgumentException("The scene instance is empty.", "scene");
                               // A scene that was never activated has nothing to unload, so the
                               // engine is not asked.
                               if (state->activated && !MarletEngine::Scenes::UnloadScene(state->scene))
                                   throw System::InvalidOperationException("The scene " + Quoted(state->scene.Name()) +
                                                                           " cannot be unloaded.");
                               AssetStoreAccess::StateOf(op.scene) = state;
                               if (autoReleaseHandle) {
                                   // Releases the operation that loaded the scene, unless its
                                   // owner has done so already.
                                   if (auto load = state->loadOperation.lock(); load && load->valid)
                                       ReleaseOperation(load);
                               }
                               return true;
                           });
    op->autoRelease = autoReleaseHandle;
    return OperationAccess::Make<SceneInstance>(op);
}

AssetOperation<SceneInstance> AssetStore::UnloadSceneAsync(const AssetOperationHandle& handle, bool autoReleaseHandle) {
    const OperationPtr& load = OperationAccess::Of(handle);
    detail::CheckValid(load.get());
    // If the load has produced no scene yet, the empty instance is passed on and the unload fails
    // in its step.
    return UnloadSceneAsync(load->scene, autoReleaseHandle);
}

int32_t AssetStore::ScenePriority(const SceneInstance& scene) {
    auto state = AssetStoreAccess::StateOf(scene);
    return state ? state->priority : 0;
}

void AssetStore::Release(const AssetOperationHandle& handle) {
    const OperationPtr& op = OperationAccess::Of(handle);
    if (!op) throw System::InvalidOperationException("Attempting to release an asset operation handle that was never started.");
    if (!op->valid) throw System::InvalidOperationException("Attempting to release an asset operation handle twice: \"" +
                                                            op->debugName + "\" was already released.");
    // The handle may be the operation's last owner.
    OperationPtr keep = op;
    // The copy above keeps the operation alive while it is emptied, even if that destroys the
    // object holding the caller's handle.
    ReleaseOperation(keep);
}

std::filesystem::path AssetStore::CacheFolder() { return CacheFolderPath(); }

size_t AssetStore::LoadedAssetCount() { return S().loaded.size(); }
size_t AssetStore::LiveOperationCount() { return S().live.size(); }

void AssetStore::Reset() {
    auto& s = S();
    // Raised first, so a request callback that arrives during the clean-up sees that it is out of
    // date.
    ++s.epoch;
    // Holds the operations until the end of this function, so clearing the live table below does
    // not destroy them halfway.
    std::vector<OperationPtr> ops;
    for (auto& [raw, op] : s.live) ops.push_back(op);
    for (const OperationPtr& op : ops) {
        op->valid = false;
        // Dropped without Unref, because the whole table of loaded assets goes below. Waiters are
        // dropped as well: neither callbacks nor coroutines run after a reset.
        op->held.clear();
        op->jobs.clear();
        op->step = nullptr;
        op->waiters.clear();
        op->instance.reset();
    }
    // Taken out of the store before the requests are disposed, so the store's own queue is already
    // empty by then.
    std::deque<JobPtr> downloads = std::move(s.downloads);
    s.downloads.clear();
    for (const JobPtr& job : downloads) {
        if (job->request) job->request->Dispose();
        if (!job->temp.empty()) RemoveQuietly(job->temp);
    }
    // The next operation to be pumped loads the catalog from the settings again. Loaders and the
    // frame pump are left in place.
    s.initialized = false;
    s.catalog = Catalog();
    s.localFolder.clear();
    s.types.clear();
    s.pending.clear();
    s.live.clear();
    s.orphans.clear();
    s.instances.clear();
    s.verified.clear();
    s.converters.clear();
    // Assets go last: their destructors may come back to the store.
    auto loaded = std::move(s.loaded);
    auto open = std::move(s.open);
    // A moved-from map has no promised content, so both are cleared; what the destructors reach
    // through the store is then empty.
    s.loaded.clear();
    s.open.clear();
    // Templates are destroyed as an unload destroys them, so references among their
    // own objects (a component naming its root) do not keep them alive.
    for (auto& [index, entry] : loaded) {
        if (auto t = std::dynamic_pointer_cast<MarletEngine::SceneObject>(entry.object); t && MarletEngine::Alive(t))
            MarletEngine::Object::DestroyImmediate(t);
    }
}

}  // namespace Norq::Platform
