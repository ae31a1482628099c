/*
 * Checks AssetStore's contract on packed content: when operations complete, who keeps an asset
 * loaded, how errors reach the handle, and how data assets, templates and scenes are built. The
 * AssetTests types are registered with the type and field tables so that the store can make them
 * from the names in the packed JSON. Rig packs two bundles that most tests share; tests start
 * operations, step frames through the rig's driver and then read the handles. Operations advance
 * in the driver's frames, so states checked before a Step() are those of a pending operation.
 * LoadedAssetCount() and LiveOperationCount() show what the store still holds after a release or
 * reset.
 */
#include "platform/assets/asset_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "platform/assets/asset_stream_converter.h"
#include "platform/core/exceptions.h"
#include "platform/core/stream.h"
#include "platform/core/type_builder.h"
#include "platform/engine/field_table.h"
#include "platform/engine/host.h"
#include "platform/engine/main_thread.h"
#include "platform/engine/script_component.h"
#include "platform/engine/unhandled_error.h"
#include "support/asset_content.h"
#include "toolbox/task/value_task.h"

namespace AssetTests {

using MarletEngine::TextAsset;

// Base of a data asset. A load may ask for this type and get a Config, and the level value is
// filled through this class's own field table.
class BaseConfig : public System::Object {
    NORQ_OBJECT(BaseConfig)
public:
    BaseConfig() = default;
    int32_t level = 0;
};

// The type the packed config asset names. Its words field holds another asset, written in the JSON
// as a reference by key.
class Config final : public BaseConfig {
    NORQ_OBJECT(Config)
public:
    Config() = default;
    std::string title;
    std::shared_ptr<TextAsset> words;
};

// Component placed on the packed template; its fields show that values and asset references in a
// template's JSON reach the components of the instance.
class Badge : public MarletEngine::ScriptComponent {
    NORQ_OBJECT(Badge)
public:
    Badge() = default;
    std::string label;
    std::shared_ptr<TextAsset> words;
};

// Releases a handle when it wakes: a scene's wake-up runs inside the store's pump.
class Releaser : public MarletEngine::ScriptComponent {
    NORQ_OBJECT(Releaser)
public:
    Releaser() = default;
    // Static because the store creates the component and the test has no way to reach it
    // beforehand. The test owns the handle pointed to and must set this back to null before that
    // handle goes out of scope; null means there is nothing to release.
    static inline Norq::Platform::AssetOperationHandle* handle = nullptr;
    static inline bool resetStore = false;

protected:
    // The tests set either the handle or the reset flag, so each wake-up exercises one of the two.
    void Awake() override {
        if (handle) Norq::Platform::AssetStore::Release(*handle);
        if (resetStore) Norq::Platform::AssetStore::Reset();
    }
};

// A kind of asset the store knows nothing of: a layer registers a loader for it.
class Picture : public MarletEngine::Object {
    NORQ_OBJECT(Picture)
public:
    Picture() = default;
    // Keeps the payload's byte count, not its bytes, which is enough to show that the loader was
    // given the right content.
    Picture(std::string name, size_t bytes) : Object(std::move(name)), size(bytes) {}
    size_t size = 0;
};
// The packed picture names this type, while the test registers a loader for its base, so the store
// has to walk up from Photo to Picture.
class Photo final : public Picture {
    NORQ_OBJECT(Photo)
public:
    Photo() = default;
    Photo(std::string name, size_t bytes) : Picture(std::move(name), bytes) {}
};

// Flips every byte: enough to show the store reads a bundle through its converter.
class XorStream final : public System::IO::Stream {
public:
    using Stream::Dispose;
    // Works in one direction, fixed here: a writing stream reports that it cannot read, and the
    // reverse.
    XorStream(std::shared_ptr<System::IO::Stream> inner, bool writing) : inner_(std::move(inner)), writing_(writing) {}
    bool CanRead() const override { return !writing_; }
    bool CanSeek() const override { return false; }
    bool CanWrite() const override { return writing_; }
    // Length, position and seeking are refused, so whoever reads through this stream has to read
    // forward to its end.
    int64_t Length() const override { throw System::NotSupportedException(); }
    int64_t Position() const override { throw System::NotSupportedException(); }
    void SetPosition(int64_t) override { throw System::NotSupportedException(); }
    // The inner stream may fill less than the buffer, so just the n bytes it returned are flipped.
    // The same XOR undoes itself: 0x4E becomes 0x14 when written and 0x4E again when read.
    size_t Read(std::span<uint8_t> buffer) override {
        const size_t n = inner_->Read(buffer);
        for (size_t i = 0; i < n; ++i) buffer[i] ^= 0x5A;
        return n;
    }
    // The caller's bytes are read-only, so the flip is done on a copy.
    void Write(std::span<const uint8_t> buffer) override {
        std::vector<uint8_t> flipped(buffer.begin(), buffer.end());
        for (auto& b : flipped) b ^= 0x5A;
        inner_->Write(flipped);
    }
    int64_t Seek(int64_t, System::IO::SeekOrigin) override { throw System::NotSupportedException(); }
    void SetLength(int64_t) override { throw System::NotSupportedException(); }
    // Write() hands its bytes on at once, so nothing is held back here.
    void Flush() override {}

protected:
    // Disposing the wrapper disposes the wrapped stream as well, so a caller needs to dispose the
    // outer one alone.
    void Dispose(bool) override { inner_->Dispose(); }

private:
    std::shared_ptr<System::IO::Stream> inner_;
    bool writing_;
};

// A catalog names this converter by its type name, so it needs the registration with an interface
// and a constructor further down. Neither method uses its string argument.
class XorConverter final : public Norq::Platform::IAssetStreamConverter {
    NORQ_OBJECT(XorConverter)
public:
    XorConverter() = default;
    std::shared_ptr<System::IO::Stream> CreateWriteStream(std::shared_ptr<System::IO::Stream> target, std::string) override {
        return std::make_shared<XorStream>(std::move(target), true);
    }
    std::shared_ptr<System::IO::Stream> CreateReadStream(std::shared_ptr<System::IO::Stream> source, std::string) override {
        return std::make_shared<XorStream>(std::move(source), false);
    }
};

}  // namespace AssetTests

// These registrations let names such as "AssetTests.Config" in packed content become objects.
// AssetTests.Unknown has none on purpose: tests rely on the store not knowing it.
NORQ_TYPE(AssetTests::BaseConfig) { b.Ctor<>(); }
// Naming the base is what lets a request for BaseConfig accept a Config; C++ inheritance alone
// does not tell the type table.
NORQ_TYPE(AssetTests::Config) { b.Base<AssetTests::BaseConfig>().Ctor<>(); }
// The names given here are the keys in the asset's JSON. Each table lists its own class's fields:
// level is filled from this one, title and words from the next.
NORQ_FIELDS(AssetTests::BaseConfig) { f.Field("level", &AssetTests::BaseConfig::level); }
NORQ_FIELDS(AssetTests::Config) { f.Field("title", &AssetTests::Config::title).Field("words", &AssetTests::Config::words); }
NORQ_TYPE(AssetTests::Badge) { b.Base<MarletEngine::ScriptComponent>().Ctor<>(); }
NORQ_FIELDS(AssetTests::Badge) { f.Field("label", &AssetTests::Badge::label).Field("words", &AssetTests::Badge::words); }
NORQ_TYPE(AssetTests::Releaser) { b.Base<MarletEngine::ScriptComponent>().Ctor<>(); }
NORQ_TYPE(AssetTests::Picture) { b.Base<MarletEngine::Object>().Ctor<>(); }
NORQ_TYPE(AssetTests::Photo) { b.Base<AssetTests::Picture>().Ctor<>(); }
NORQ_TYPE(AssetTests::XorConverter) { b.Interfaces<Norq::Platform::IAssetStreamConverter>().Ctor<>(); }

namespace Norq::Platform {
namespace {

using AssetTests::Config;
using MarletEngine::SceneObject;
using MarletEngine::TextAsset;
using Testing::AssetContent;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The object is called "Panel", its key is "ShopPanel" and its file "Shop_Panel.prefab", so a test
// can tell which of the three a result came from. The words field refers to an asset in the other
// bundle.
constexpr const char* kPanel = R"({ "name": "Panel",
    "components": [ { "type": "AssetTests.Badge", "fields": { "label": "shop", "words": { "asset": "/words.txt" } } } ],
    "children": [ { "name": "Title" } ] })";
constexpr const char* kLevel = R"({ "name": "Level", "objects": [ { "name": "Ground" } ] })";

// Base content: texts, a data asset, a template, a scene and a picture, in two bundles.
struct Rig : AssetContent {
    // Tests count on this content and its order. The label "GameAsset" covers four assets, the
    // last of an unregistered type; notes.txt begins with a UTF-8 byte-order mark; the photo's
    // payload is 7 bytes long. An asset added under these labels changes the expected counts.
    Rig() {
        Pack({
            Bundle("base.bundle",
                   {Text("/words.txt", "Assets/Texts/words.txt", "春，夏，秋", {"GameAsset", "Metadata"}),
                        Text("/notes.txt", "Assets/Texts/notes.txt", "\xEF\xBB\xBFnotes", {"GameAsset"}),
                        Of("AssetTests.Config", "/config.asset", "Assets/Config/config.asset",
                           R"({"level": 3, "title": "春天", "words": {"asset": "/words.txt"}})", {"GameAsset"}),
                    Of("AssetTests.Unknown", "/unknown.asset", "Assets/Config/unknown.asset", "{}", {"GameAsset"})}),
            Bundle("ui.bundle",
                   {Of("MarletEngine.SceneObject", "ShopPanel", "Assets/UI/Shop_Panel.prefab", kPanel, {"UI"}),
                        Of("Norq.Platform.SceneInstance", "Level", "Assets/Scenes/Level.unity", kLevel, {"Scene"}),
                    Of("AssetTests.Photo", "photo", "Assets/Art/photo.png", "PNGDATA", {"UI"})}),
        });
    }
};

// Text of the operation's exception, used in checks and as the message when an operation that
// should succeed has failed.
template <class T>
std::string ErrorOf(const AssetOperation<T>& op) {
    return System::ExceptionMessage(op.OperationException());
}

TEST(AssetStoreTest, OperationsCompleteInALaterFramesPumpNeverInsideTheCall) {
    Rig rig;
    auto load = AssetStore::LoadAssetAsync<TextAsset>("/words.txt");
    int completed = 0;
    load.Completed([&](const auto&) { ++completed; });
    EXPECT_FALSE(load.IsDone());
    EXPECT_EQ(load.Status(), AsyncOperationStatus::None);
    EXPECT_EQ(load.Result(), nullptr);
    // A single frame is enough for a local asset: the same step loads it, sets the status and runs
    // the callback.
    rig.driver.Step();
    ASSERT_TRUE(load.IsDone());
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(load.Status(), AsyncOperationStatus::Succeeded);
    EXPECT_EQ(load.PercentComplete(), 1.0f);
    EXPECT_EQ(load.Result()->Text(), "春，夏，秋");
    EXPECT_EQ(load.Result()->ToString(), "words");

    // Started inside a frame before the pumps ran: still the next frame.
    AssetOperation<std::shared_ptr<TextAsset>> inFrame;
    // The posted call runs inside the next Step(). The load it starts must still be pending when
    // that step ends, and completes in the one after.
    MainThread::Post([&] { inFrame = AssetStore::LoadAssetAsync<TextAsset>("/notes.txt"); });
    rig.driver.Step();
    ASSERT_TRUE(inFrame.IsValid());
    EXPECT_FALSE(inFrame.IsDone());
    rig.driver.Step();
    ASSERT_TRUE(inFrame.IsDone());
    EXPECT_EQ(inFrame.Result()->Text(), "notes");  // without its byte-order mark
}

// Callbacks run in the order they were added, one that throws does not stop those after it, and
// one added to a finished operation runs straight away.
TEST(AssetStoreTest, CompletionCallbacksRunInOrderAndAtOnceWhenDone) {
    Rig rig;
    // Takes the exception thrown by the second callback in place of the default handling; it is
    // reset at the end so that later tests get the usual behaviour back.
    UnhandledError::SetHook([](std::exception_ptr) {});
    std::vector<int> calls;
    auto load = AssetStore::LoadAssetAsync<TextAsset>("/words.txt");
    load.Completed([&](const auto&) { calls.push_back(1); });
    load.Completed([&](const auto&) {
        calls.push_back(2);
        throw System::InvalidOperationException("a listener fails");
    });
    load.Completed([&](const auto& op) { calls.push_back(op.Result() ? 3 : -3); });
    rig.RunUntilDone(load);
    // No frame is pumped between this and the check, so 4 can be in the list only if Completed()
    // ran the callback itself.
    load.Completed([&](const auto&) { calls.push_back(4); });
    EXPECT_THAT(calls, ElementsAre(1, 2, 3, 4));
    UnhandledError::ResetHook();
}

// The callback destroys the very handle whose Completed() is still running. The handle passed to
// the callback has to stay usable after that, so it cannot be a reference to the destroyed one.
TEST(AssetStoreTest, ACallbackOfADoneOperationMayDestroyTheHandleItWasAddedThrough) {
    Rig rig;
    struct Holder {
        AssetOperationHandle handle;
    };
    auto holder = std::make_unique<Holder>();
    auto load = AssetStore::LoadAssetAsync<TextAsset>("/words.txt");
    // The untyped handle refers to the same operation as the typed one. Destroying it releases
    // nothing, so the typed handle is still valid for Release() at the end.
    holder->handle = load;
    rig.RunUntilDone(load);
    bool valid = false;
    holder->handle.Completed([&](const AssetOperationHandle& h) {
        holder.reset();
        valid = h.IsValid();
    });
    EXPECT_TRUE(valid);
    AssetStore::Release(load);
}

TEST(AssetStoreTest, ACallbackMayReleaseItsHandleOrResetTheStore) {
    Rig rig;
    auto first = AssetStore::LoadAssetAsync<TextAsset>("/words.txt");
    auto second = AssetStore::LoadAssetAsync<TextAsset>("/notes.txt");
    std::vector<std::string> calls;
    // Releasing from inside the callback does not cut off the callbacks of the same operation: the
    // next one still runs but finds its handle released. The reset drops the second operation
    // before its turn, so its callback is not called.
    first.Completed([&](const auto& op) {
        calls.push_back("first");
        AssetStore::Release(op);
        AssetStore::Reset();  // the other operations go with it
    });
    first.Completed([&](const auto& op) { calls.push_back(op.IsValid() ? "valid" : "released"); });
    second.Completed([&](const auto&) { calls.push_back("second"); });
    // One frame more than the loads need, so a callback that came late would show up in the list.
    rig.driver.StepFrames(2);
    EXPECT_THAT(calls, ElementsAre("first", "released"));
    EXPECT_FALSE(second.IsValid());
    EXPECT_EQ(AssetStore::LoadedAssetCount(), 0u);
    // The store starts again from the settings.
    auto again = AssetStore::LoadAssetAsync<TextAsset>("/words.txt");
    rig.RunUntilDone(again);
    EXPECT_TRUE(again.Result());
}

// The key is taken by value because the coroutine is suspended past the caller's full expression,
// where a reference to a temporary would dangle. Awaiting gives the asset or throws the
// operation's exception, which the task then throws again from Result().
Game::ValueTask<std::string> ReadText(std::string key) {
    std::shared_ptr<TextAsset> text = co_await AssetStore::LoadAssetAsync<TextAsset>(key);
    co_return text->Text();
}

TEST(AssetStoreTest, ToolboxCoroutinesAwaitHandles) {
    Rig rig;
    auto words = ReadText("/words.txt");
    auto missing = ReadText("/missing.txt");
    EXPECT_FALSE(words.IsCompleted());
    // Two frames leave room for the coroutine to go on in a frame after the one that completed its
    // operation.
    rig.driver.StepFrames(2);
    ASSERT_TRUE(words.IsCompleted());
    EXPECT_EQ(words.Result(), "春，夏，秋");
    ASSERT_TRUE(missing.IsCompleted());
    EXPECT_THROW(missing.Result(), System::KeyNotFoundException);
}

// None of the six calls may throw, though none can succeed. The error waits in the handle until
// the next frame, so callers have one place to look for failures.
TEST(AssetStoreTest, BadRequestsFailTheirHandleAndNeverThrow) {
    Rig rig;
    auto unknown = AssetStore::LoadAssetAsync<TextAsset>("/nope");
    auto wrongType = AssetStore::LoadAssetAsync<SceneObject>("/words.txt");
    // The request type would accept anything; the load fails because the entry's own type is not
    // registered.
    auto unregistered = AssetStore::LoadAssetAsync<System::Object>("/unknown.asset");
    // A scene cannot be loaded as an asset even when the request is for Object, and the error
    // names the call to use instead.
    auto scene = AssetStore::LoadAssetAsync<System::Object>("Level");
    auto notAScene = AssetStore::LoadSceneAsync("/words.txt");
    // An unknown label is an error when asking for a download size, whereas LoadAssetsAsync with
    // one succeeds with an empty list.
    auto noSize = AssetStore::GetDownloadSizeAsync("NoSuchLabel");
    rig.driver.Step();
    EXPECT_THAT(ErrorOf(unknown), HasSubstr("\"/nope\""));
    EXPECT_THROW(std::rethrow_exception(unknown.OperationException()), System::KeyNotFoundException);
    EXPECT_THROW(std::rethrow_exception(wrongType.OperationException()), System::InvalidCastException);
    EXPECT_THAT(ErrorOf(unregistered), HasSubstr("AssetTests.Unknown"));
    EXPECT_THAT(ErrorOf(scene), HasSubstr("LoadSceneAsync"));
    EXPECT_THROW(std::rethrow_exception(notAScene.OperationException()), System::InvalidCastException);
    EXPECT_THROW(std::rethrow_exception(noSize.OperationException()), System::KeyNotFoundException);
    for (const AssetOperationHandle& h : {AssetOperationHandle(unknown), AssetOperationHandle(wrongType),
                                          AssetOperationHandle(unregistered), AssetOperationHandle(noSize)}) {
        EXPECT_EQ(h.Status(), AsyncOperationStatus::Failed) << h.DebugName();
    }
    EXPECT_EQ(AssetStore::LoadedAssetCount(), 0u);
}

// Each load call adds its own operation, and the asset stays until the last of them is released.
// Copies of a handle do not count: they share one operation and become invalid together.
TEST(AssetStoreTest, AnAssetUnloadsWithItsLastHandle) {
    Rig rig;
    auto first = AssetStore::LoadAssetAsync<TextAsset>("/words.txt");
    auto second = AssetStore::LoadAssetAsync<TextAsset>("/words.txt");
    auto copy = first;
    rig.driver.Step();
    ASSERT_TRUE(second.IsDone());
    EXPECT_EQ(first.Result(), second.Result());
    EXPECT_EQ(AssetStore::LoadedAssetCount(), 1u);
    // Weak, so that the test itself does not keep the asset alive and the check at the end shows
    // whether the store let go of it.
    const std::weak_ptr<TextAsset> asset = first.Result();

    AssetStore::Release(first);
    EXPECT_FALSE(copy.IsValid());  // copies share the operation
    EXPECT_THROW(copy.Result(), System::InvalidOperationException);
    EXPECT_THROW(copy.IsDone(), System::InvalidOperationException);
    EXPECT_THROW(AssetStore::Release(copy), System::InvalidOperationException);
    // The second operation still holds the text.
    EXPECT_EQ(AssetStore::LoadedAssetCount(), 1u);

    AssetStore::Release(second);
    EXPECT_EQ(AssetStore::LoadedAssetCount(), 0u);
    EXPECT_EQ(AssetStore::LiveOperationCount(), 0u);
    EXPECT_TRUE(asset.expired());
    // An empty handle is refused with the same exception as a released one.
    EXPECT_THROW(AssetStore::Release(AssetOperationHandle()), System::InvalidOperationException);
}

// Letting a handle go out of scope does not release it. Twenty loads leave twenty live operations
// on one shared asset.
TEST(AssetStoreTest, AHandleDroppedWithoutReleaseKeepsItsOperationInTheStore) {
    Rig rig;
    for (int i = 0; i < 20; ++i) {
        auto load = AssetStore::LoadAssetAsync<TextAsset>("/words.txt");
        rig.RunUntilDone(load);
    }  // never released: whoever loads releases, as in the store's contract
    EXPECT_EQ(AssetStore::LiveOperationCount(), 20u);
    EXPECT_EQ(AssetStore::LoadedAssetCount(), 1u);
    // Later operations are told apart from the dropped ones.
    auto made = AssetStore::InstantiateAsync("ShopPanel");
    rig.RunUntilDone(made);
    // Finds the operation by the object it made and releases that one alone: the count goes from
    // 21 back to 20.
    EXPECT_TRUE(AssetStore::ReleaseInstance(made.Result()));
    EXPECT_EQ(AssetStore::LiveOperationCount(), 20u);
}

// Both arguments must suit a suspended coroutine: the handle is its own copy, and the flag has to
// outlive it. Awaiting an operation that was released throws InvalidOperationException on
// resuming, which is what sets the flag.
Game::ValueTask<> AwaitReleased(AssetOperation<std::shared_ptr<TextAsset>> load, bool* resumed) {
    try {
        co_await load;
    } catch (const System::InvalidOperationException&) {
        *resumed = true;
    }
}

// Release treats the two kinds of waiter differently. Completion callbacks are dropped, but an
// awaiting coroutine is resumed with an exception in a later frame, since otherwise it would stay
// suspended for good.
TEST(AssetStoreTest, AReleasedPendingOperationStopsAndItsAwaitersGoOn) {
    Rig rig;
    auto load = AssetStore::LoadAssetAsync<TextAsset>("/words.txt");
    bool called = false, resumed = false;
    load.Completed([&](const auto&) { called = true; });
    auto waiting = AwaitReleased(load, &resumed);
    AssetStore::Release(load);
    EXPECT_FALSE(resumed);  // not inside Release
    rig.driver.StepFrames(2);
    EXPECT_TRUE(resumed);
    EXPECT_TRUE(waiting.IsCompleted());
    EXPECT_FALSE(called);
    EXPECT_EQ(AssetStore::LoadedAssetCount(), 0u);
}

TEST(AssetStoreTest, DataAssetsFillThroughTheirFieldTables) {
    Rig rig;
    auto load = AssetStore::LoadAssetAsync<AssetTests::BaseConfig>("/config.asset");
    rig.RunUntilDone(load);
    // The request was for the base type; the object made has the type the catalog entry names.
    auto config = std::dynamic_pointer_cast<Config>(load.Result());
    ASSERT_TRUE(config);
    EXPECT_EQ(config->level, 3);
    EXPECT_EQ(config->title, "春天");
    ASSERT_TRUE(config->words);
    // The reference was resolved as part of the same load, with no second request by the test.
    EXPECT_EQ(config->words->Text(), "春，夏，秋");
}

TEST(AssetStoreTest, TemplatesInstantiateUnderAParentAndReleaseWithTheirInstance) {
    Rig rig;
    auto canvas = SceneObject::Create("Canvas");
    // Moves the parent away from the origin to tell local from world placement: the instance's
    // local x must be 0, while keeping its world place would give -100.
    canvas->GetTransform()->SetPosition({100, 0, 0});
    auto made = AssetStore::InstantiateAsync("ShopPanel", canvas->GetTransform());
    rig.RunUntilDone(made);
    ASSERT_EQ(made.Status(), AsyncOperationStatus::Succeeded) << ErrorOf(made);
    std::shared_ptr<SceneObject> panel = made.Result();
    // Comes from the name in the template's JSON, not from its key or file name.
    EXPECT_EQ(panel->Name(), "Panel(Clone)");
    EXPECT_EQ(panel->GetTransform()->Parent(), canvas->GetTransform());
    EXPECT_EQ(panel->GetTransform()->LocalPosition().x, 0.0f);  // local placement
    auto badge = panel->GetComponent<AssetTests::Badge>();
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->label, "shop");
    EXPECT_EQ(badge->words->Text(), "春，夏，秋");
    // The text the badge refers to is not counted by itself.
    EXPECT_EQ(AssetStore::LoadedAssetCount(), 1u);  // the template

    EXPECT_TRUE(AssetStore::ReleaseInstance(panel));
    // Releasing by instance also ends the handle that made it, so the caller must not release that
    // handle again.
    EXPECT_FALSE(made.IsValid());
    EXPECT_FALSE(AssetStore::ReleaseInstance(panel));
    // An instance already released, or an object the store did not make, gives false and no
    // exception.
    EXPECT_FALSE(AssetStore::ReleaseInstance(canvas));
    // The object is destroyed with the next frame, not inside ReleaseInstance(), so the check
    // needs a step.
    rig.driver.Step();
    EXPECT_FALSE(MarletEngine::Alive(panel));
    EXPECT_EQ(AssetStore::LoadedAssetCount(), 0u);

    // Releasing the handle destroys the instance too.
    auto again = AssetStore::InstantiateAsync("ShopPanel");
    rig.RunUntilDone(again);
    auto root = again.Result();
    // With no parent given, the instance goes into the active scene.
    EXPECT_EQ(root->GetScene(), MarletEngine::Scenes::ActiveScene());
    AssetStore::Release(again);
    rig.driver.Step();
    EXPECT_FALSE(MarletEngine::Alive(root));

    // A parent destroyed before the instance is made fails the operation.
    auto gone = SceneObject::Create("Gone");
    auto orphan = AssetStore::InstantiateAsync("ShopPanel", gone->GetTransform());
    // DestroyImmediate takes effect before the next frame, so the pending operation finds its
    // parent gone when it comes to make the instance. It must then also let go of the template, as
    // the count of 0 shows.
    MarletEngine::Object::DestroyImmediate(gone);
    rig.RunUntilDone(orphan);
    EXPECT_EQ(orphan.Status(), AsyncOperationStatus::Failed);
    EXPECT_EQ(AssetStore::LoadedAssetCount(), 0u);
}

TEST(AssetStoreTest, LayersLoadTheirOwnAssetTypesThroughRegisteredLoaders) {
    Rig rig;
    std::vector<std::string> seen;
    // The loader captures a local by reference, so it must not outlive this test; registering
    // again for the same type below replaces it.
    AssetStore::RegisterLoader(System::TypeOf<AssetTests::Picture>(), [&](const AssetPayload& p) -> System::ObjectPtr {
        // Records what a loader is given: the key, the catalog's path, the file name without its
        // extension, and the entry's own type, which is Photo though the loader is for Picture.
        seen.push_back(p.key + " " + p.internalId + " " + p.name + " " + p.type->FullName());
        return std::make_shared<AssetTests::Photo>(p.name, p.bytes.size());
    });
    // The entry's type is a Photo: its base's loader serves it.
    auto photo = AssetStore::LoadAssetAsync<AssetTests::Picture>("photo");
    rig.RunUntilDone(photo);
    ASSERT_TRUE(photo.Result()) << ErrorOf(photo);
    // The length of "PNGDATA", so the loader got the asset's bytes alone and not the whole bundle.
    EXPECT_EQ(photo.Result()->size, 7u);
    EXPECT_THAT(seen, ElementsAre("photo Assets/Art/photo.png photo AssetTests.Photo"));

    // A loader that makes the wrong kind of object, or raises, fails the load.
    AssetStore::Release(photo);
    AssetStore::RegisterLoader(System::TypeOf<AssetTests::Picture>(),
                               [](const AssetPayload& p) -> System::ObjectPtr { return std::make_shared<AssetTests::Picture>(p.name, 0); });
    auto wrong = AssetStore::LoadAssetAsync<AssetTests::Picture>("photo");
    // Registered after the load was started and still used by it, so the loader is looked up when
    // the operation runs. A loader for the exact type also goes before its base's.
    AssetStore::RegisterLoader(System::TypeOf<AssetTests::Photo>(),
                               [](const AssetPayload&) -> System::ObjectPtr { throw System::FormatException("bad image"); });
    rig.RunUntilDone(wrong);
    EXPECT_THAT(ErrorOf(wrong), HasSubstr("bad image"));
    // With the exact loader gone, the next load falls back to the one for Picture.
    AssetStore::UnregisterLoader(System::TypeOf<AssetTests::Photo>());
    auto made = AssetStore::LoadAssetAsync<AssetTests::Picture>("photo");
    rig.RunUntilDone(made);
    // The loader's Picture would satisfy the request, but the entry says Photo, and the result is
    // held to the entry's type.
    EXPECT_THAT(ErrorOf(made), HasSubstr("made no AssetTests.Photo"));
    // Loaders are not tied to the Rig, so the test takes out those it put in.
    AssetStore::UnregisterLoader(System::TypeOf<AssetTests::Picture>());
}

// A type filter keeps entries whose type can be assigned to it, so a base type matches assets of
// derived types. Results come in the order in which the assets were packed.
TEST(AssetStoreTest, LabelsAndLocationsFilterByAssignableAssetTypes) {
    Rig rig;
    auto texts = AssetStore::LoadAssetsAsync<TextAsset>("GameAsset");
    auto none = AssetStore::LoadAssetsAsync<TextAsset>("NoSuchLabel");
    auto templates = AssetStore::LoadResourceLocationsAsync("UI", System::TypeOf<SceneObject>());
    auto everything = AssetStore::LoadResourceLocationsAsync("GameAsset");
    auto objects = AssetStore::LoadResourceLocationsAsync("GameAsset", System::TypeOf<System::Object>());
    auto configs = AssetStore::LoadResourceLocationsAsync("GameAsset", System::TypeOf<AssetTests::BaseConfig>());
    auto scenes = AssetStore::LoadResourceLocationsAsync("Scene", System::TypeOf<SceneInstance>());
    auto byKey = AssetStore::LoadResourceLocationsAsync("/words.txt");
    rig.driver.Step();

    ASSERT_EQ(texts.Result().size(), 2u);
    EXPECT_EQ(texts.Result()[0]->Name(), "words");
    EXPECT_EQ(texts.Result()[1]->Name(), "notes");
    // A label nobody carries is an empty success here, not a failure.
    EXPECT_EQ(none.Status(), AsyncOperationStatus::Succeeded);
    EXPECT_TRUE(none.Result().empty());

    auto ids = [](const std::vector<AssetLocationPtr>& locations) {
        std::vector<std::string> out;
        for (const auto& l : locations) out.push_back(l->InternalId());
        return out;
    };
    EXPECT_THAT(ids(templates.Result()), ElementsAre("Assets/UI/Shop_Panel.prefab"));
    EXPECT_EQ(templates.Result()[0]->PrimaryKey(), "ShopPanel");
    EXPECT_EQ(templates.Result()[0]->ResourceType(), System::TypeOf<SceneObject>());
    // No filter keeps the asset of an unregistered type; a filter cannot match it.
    EXPECT_EQ(everything.Result().size(), 4u);
    // The fourth packed entry is AssetTests.Unknown; with no registered type its location has a
    // null resource type, so callers must check before using it.
    EXPECT_EQ(everything.Result()[3]->ResourceType(), nullptr);
    // The two texts and the config; even a filter on Object leaves out the entry with no type.
    EXPECT_EQ(objects.Result().size(), 3u);
    EXPECT_THAT(ids(configs.Result()), ElementsAre("Assets/Config/config.asset"));
    EXPECT_THAT(ids(scenes.Result()), ElementsAre("Assets/Scenes/Level.unity"));
    EXPECT_THAT(ids(byKey.Result()), ElementsAre("Assets/Texts/words.txt"));

    // A location loads its asset.
    auto viaLocation = AssetStore::LoadAssetAsync<TextAsset>(byKey.Result()[0]);
    rig.RunUntilDone(viaLocation);
    EXPECT_EQ(viaLocation.Result()->Name(), "words");
}

TEST(AssetStoreTest, ScenesLoadReplaceOrAddAndUnload) {
    Rig rig;
    std::vector<std::string> loadedEvents;
    MarletEngine::Scenes::SceneLoaded() +=
        System::Action<MarletEngine::Scene, MarletEngine::LoadSceneMode>([&](MarletEngine::Scene s, MarletEngine::LoadSceneMode) {
            loadedEvents.push_back(s.Name());
        });
    // Adds the scene beside those loaded, activates it at once and passes priority 42, which
    // ScenePriority() must give back.
    auto added = AssetStore::LoadSceneAsync("Level", MarletEngine::LoadSceneMode::Additive, true, 42);
    rig.RunUntilDone(added);
    ASSERT_EQ(added.Status(), AsyncOperationStatus::Succeeded) << ErrorOf(added);
    SceneInstance level = added.Result();
    EXPECT_TRUE(level.IsActivated());
    EXPECT_EQ(level.Scene().Name(), "Level");
    EXPECT_EQ(level.Scene().Path(), "Assets/Scenes/Level.unity");
    EXPECT_EQ(level.Scene().RootCount(), 1);
    EXPECT_EQ(MarletEngine::Scenes::SceneCount(), 2);  // added beside "Main"
    EXPECT_EQ(AssetStore::ScenePriority(level), 42);
    EXPECT_THAT(loadedEvents, ElementsAre("Level"));

    auto unload = AssetStore::UnloadSceneAsync(level);
    AsyncOperationStatus unloaded = AsyncOperationStatus::None;
    // The status is copied in the callback because this handle is released by itself after its
    // callbacks and could not be asked afterwards.
    unload.Completed([&](const auto& op) { unloaded = op.Status(); });
    rig.driver.Step();
    EXPECT_EQ(unloaded, AsyncOperationStatus::Succeeded);
    EXPECT_FALSE(level.Scene().IsLoaded());
    EXPECT_FALSE(added.IsValid());  // the load's handle went with it
    EXPECT_FALSE(unload.IsValid());

    // Without activation the scene waits for Activate; Single replaces the loaded scenes.
    auto later = AssetStore::LoadSceneAsync("Level", MarletEngine::LoadSceneMode::Single, false);
    rig.RunUntilDone(later);
    SceneInstance pending = later.Result();
    // Done but not activated: the operation has succeeded, yet the old scene stays active until
    // Activate() is called.
    EXPECT_FALSE(pending.IsActivated());
    EXPECT_EQ(MarletEngine::Scenes::ActiveScene().Name(), "Main");
    pending.Activate();
    // No frame is stepped in between: Activate() swaps the scenes before it returns.
    EXPECT_EQ(MarletEngine::Scenes::ActiveScene().Name(), "Level");
    EXPECT_EQ(MarletEngine::Scenes::SceneCount(), 1);
    // The last loaded scene cannot go: the unload fails.
    auto last = AssetStore::UnloadSceneAsync(later, false);
    rig.RunUntilDone(last);
    EXPECT_EQ(last.Status(), AsyncOperationStatus::Failed);
    // A failed unload leaves the load's handle as it was, still to be used or released by its
    // owner.
    EXPECT_TRUE(later.IsValid());
}

// The scene's component releases the load while the store is still completing it. The operation
// ends without calling its callbacks, but the scene is already there and stays loaded.
TEST(AssetStoreTest, ASceneWhoseWakeUpReleasesItsOwnLoadEndsCleanly) {
    AssetContent content;
    content.Pack({AssetContent::Bundle(
        "scenes.bundle", {AssetContent::Of("Norq.Platform.SceneInstance", "Trap", "Assets/Trap.unity",
                                           R"({"objects": [ { "name": "R", "components": [ { "type": "AssetTests.Releaser" } ] } ] })")})});
    auto load = AssetStore::LoadSceneAsync("Trap", MarletEngine::LoadSceneMode::Additive);
    bool called = false;
    load.Completed([&](const auto&) { called = true; });
    // A separate untyped copy for the component to release. It is a local, so the static pointer
    // is cleared right after the frames have run.
    AssetOperationHandle handle = load;
    AssetTests::Releaser::handle = &handle;
    content.driver.StepFrames(2);
    AssetTests::Releaser::handle = nullptr;
    EXPECT_FALSE(load.IsValid());
    EXPECT_FALSE(called);
    EXPECT_EQ(MarletEngine::Scenes::GetSceneByName("Trap").RootCount(), 1);  // the scene itself stays
    EXPECT_EQ(AssetStore::LiveOperationCount(), 0u);
}

// The instance wakes inside the store's pump; releasing (or resetting the store) there
// must not leave the instance behind or a stale entry in the store.
TEST(AssetStoreTest, AnInstanceWhoseWakeUpReleasesItsHandleOrResetsTheStoreIsDestroyed) {
    // Runs the same template twice, first with the component releasing the handle, then with it
    // resetting the whole store.
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "release");
        AssetContent content;
        content.Pack({AssetContent::Bundle(
            "ui.bundle", {AssetContent::Of("MarletEngine.SceneObject", "Trap", "Assets/Trap.prefab",
                                           R"({"name": "Trap", "components": [ { "type": "AssetTests.Releaser" } ] })")})});
        auto made = AssetStore::InstantiateAsync("Trap");
        bool called = false;
        made.Completed([&](const auto&) { called = true; });
        AssetOperationHandle handle = made;
        AssetTests::Releaser::handle = reset ? nullptr : &handle;
        AssetTests::Releaser::resetStore = reset;
        content.driver.StepFrames(2);
        AssetTests::Releaser::handle = nullptr;
        AssetTests::Releaser::resetStore = false;
        EXPECT_FALSE(made.IsValid());
        EXPECT_FALSE(called);
        EXPECT_EQ(AssetStore::LiveOperationCount(), 0u);
        EXPECT_EQ(AssetStore::LoadedAssetCount(), 0u);
        // Unlike a scene, an instance belongs to its operation: when that is gone, the object must
        // not stay behind in the scene.
        EXPECT_EQ(MarletEngine::Scenes::ActiveScene().RootCount(), 0);
        AssetStore::Reset();  // finds nothing stale
    }
}

TEST(AssetStoreTest, BundlesReadThroughTheConverterTheCatalogNames) {
    AssetContent content;
    content.Pack({AssetContent::Bundle("secret.bundle", {AssetContent::Text("key", "Assets/secret.txt", "hidden text")},
                                       false, "AssetTests.XorConverter")});
    // Reads the file past the store, to see the bytes as they lie on disk.
    const auto stored = System::IO::FileStream(content.Content() / "secret.bundle", System::IO::FileMode::Open).ReadToEnd();
    // Even the leading mark is flipped, so the converter covers the bundle from its first byte and
    // the file cannot tell by itself how to read it: 'N' is 0x4E, and 0x4E ^ 0x5A is 0x14. The
    // length is given so that the comparison covers exactly 4 bytes.
    EXPECT_EQ(std::string(stored.begin(), stored.begin() + 4), std::string("\x14\x0B\x1B\x18", 4));  // "NQAB" flipped
    auto load = AssetStore::LoadAssetAsync<TextAsset>("key");
    content.RunUntilDone(load);
    ASSERT_TRUE(load.Result()) << ErrorOf(load);
    EXPECT_EQ(load.Result()->Text(), "hidden text");
}

// Two kinds of damage with different errors: a changed file fails its check against the catalog, a
// missing one cannot be read. Both name the bundle.
TEST(AssetStoreTest, ABundleThatNoLongerMatchesTheCatalogIsNotUsed) {
    Rig rig;
    {
        std::fstream file(rig.Content() / "base.bundle", std::ios::in | std::ios::out | std::ios::binary);
        // Steps back from the end to overwrite the last byte, which keeps the size the same and
        // leaves the start of the file intact.
        file.seekp(-1, std::ios::end);
        file.put('!');
    }
    auto load = AssetStore::LoadAssetAsync<TextAsset>("/words.txt");
    rig.RunUntilDone(load);
    EXPECT_THAT(ErrorOf(load), HasSubstr("\"base.bundle\" does not match the catalog"));
    std::filesystem::remove(rig.Content() / "ui.bundle");
    auto missing = AssetStore::LoadAssetAsync<SceneObject>("ShopPanel");
    rig.RunUntilDone(missing);
    EXPECT_THAT(ErrorOf(missing), HasSubstr("Cannot read the bundle \"ui.bundle\""));
}

// A catalog is taken whole or not at all. After two failed loads the earlier catalog still
// answers.
TEST(AssetStoreTest, ACatalogIsRefusedWholeAndTheStoreKeepsWhatItHad) {
    Rig rig;
    // The bundle name leads out of the content folder; a bundle's name has to be a plain file
    // name, so the whole catalog is refused.
    std::ofstream(rig.Root() / "bad.json") << R"({"version": 1, "bundles": [{"name": "../up", "size": 1,
        "sha256": "0000000000000000000000000000000000000000000000000000000000000000"}], "assets": []})";
    EXPECT_THROW(AssetStore::LoadCatalog(rig.Root() / "bad.json"), System::FormatException);
    // A missing file raises IOException, so callers can tell it from a catalog with bad content.
    EXPECT_THROW(AssetStore::LoadCatalog(rig.Root() / "none.json"), System::IOException);
    auto load = AssetStore::LoadAssetAsync<TextAsset>("/words.txt");
    rig.RunUntilDone(load);
    EXPECT_TRUE(load.Result());
}

// When the catalog comes from the settings there is no LoadCatalog call to throw, so its error is
// delivered through the operation that needed it.
TEST(AssetStoreTest, AStoreThatLoadsItsCatalogWithTheFirstOperationFailsThatOperation) {
    AssetContent content;
    // JSON cut off in the middle of its bundle list.
    std::ofstream(content.Root() / "bad.json") << "{\"version\": 1, \"bundles\": [";
    content.settings.assetCatalogPath = (content.Root() / "bad.json").string();
    content.Apply();
    auto first = AssetStore::LoadAssetAsync<TextAsset>("/words.txt");
    // Starting the load has left the store uninitialized, and the bad catalog has not made the
    // call throw.
    EXPECT_FALSE(AssetStore::IsInitialized());
    content.driver.Step();
    EXPECT_THROW(std::rethrow_exception(first.OperationException()), System::FormatException);
}

TEST(AssetStoreTest, AHostResetForgetsEveryOperationAndAsset) {
    Rig rig;
    auto load = AssetStore::LoadAssetAsync<TextAsset>("/words.txt");
    auto pending = AssetStore::LoadAssetAsync<TextAsset>("/notes.txt");
    rig.driver.Step();
    // Started after the step, so the reset meets finished and unfinished operations together. It
    // asks for a text already loaded, which is why the asset count stays at 2.
    auto later = AssetStore::LoadAssetAsync<TextAsset>("/notes.txt");
    EXPECT_EQ(AssetStore::LoadedAssetCount(), 2u);
    Norq::Platform::EngineHost::Reset();
    EXPECT_EQ(AssetStore::LoadedAssetCount(), 0u);
    EXPECT_EQ(AssetStore::LiveOperationCount(), 0u);
    // The test still holds its handles; they must report themselves invalid rather than point at
    // operations that are gone.
    EXPECT_FALSE(load.IsValid());
    EXPECT_FALSE(later.IsValid());
    EXPECT_FALSE(AssetStore::IsInitialized());
}

}  // namespace
}  // namespace Norq::Platform
