/*
 * Drives AssetStore downloads of packed bundles and checks what callers see: sizes, progress by
 * frame, caching, and errors for bad content. Rig packs a catalog and bundles, tests change its
 * settings and call Apply(), then start an operation and pump frames through rig.driver until the
 * handle is done. Results are read from the handle first, then checked against the cache folder
 * and the server's request count. A server route can stand in for the packed remote folder, which
 * lets a test send wrong bytes, stall or drop the connection.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "platform/assets/asset_store.h"
#include "platform/core/exceptions.h"
#include "platform/core/stream.h"
#include "platform/http/http_client.h"
#include "support/asset_content.h"
#include "support/host_pump.h"
#include "support/test_http_server.h"

namespace Norq::Platform {
namespace {

namespace fs = std::filesystem;
using MarletEngine::TextAsset;
using Testing::AssetContent;
using Testing::HttpRoute;
using Testing::PumpUntil;
using Testing::TestHttpServer;
using ::testing::HasSubstr;
using ::testing::Not;

// The same n and seed give the same text, since the standard fixes the output of mt19937. Tests
// therefore call it again to get the expected text instead of keeping a copy. Taking rng() % 26
// rather than a standard distribution keeps this true across standard libraries.
std::string Noise(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>('a' + rng() % 26);
    return s;
}

// A file that cannot be opened gives an empty string, not an error. Binary mode matters because
// the results are compared byte for byte and served as bundles.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lists unfinished downloads by their last extension: "more.bundle.download" counts, "more.bundle"
// does not. A folder that does not exist yet gives an empty list, where directory_iterator alone
// would throw.
std::vector<std::string> TempFiles(const fs::path& folder) {
    std::vector<std::string> out;
    if (!fs::exists(folder)) return out;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().extension() == ".download") out.push_back(e.path().filename().string());
    }
    return out;
}

// A local bundle and two remote ones under the label "GameAsset".
struct Rig : AssetContent {
    Rig() {
        catalog = Pack({
            Bundle("base.bundle", {Text("/words.txt", "Assets/words.txt", "春，夏", {"Base"})}),
            Bundle("pics.bundle", {Text("pic", "Assets/pic.txt", Noise(100000, 1), {"GameAsset"})}, true),
            Bundle("more.bundle", {Text("more", "Assets/more.txt", Noise(30000, 2), {"GameAsset"})}, true),
        });
    }
    // The whole bundle's size as the catalog states it, not the length of the text inside; -1 for
    // a name the catalog lacks.
    int64_t Size(const std::string& bundle) const {
        for (const auto& b : catalog.bundles) {
            if (b.name == bundle) return b.size;
        }
        return -1;
    }
    // Serves the packed remote bundles from the test server.
    void Serve(TestHttpServer& server) {
        for (const char* name : {"pics.bundle", "more.bundle"}) {
            // The file is read now and its bytes become the route's body, so the bundles must be
            // packed before this runs; the constructor has done that.
            server.Route("GET", std::string("/content/") + name, {.body = ReadAll(Remote() / name)});
        }
        settings.assetRemoteUrl = server.Url("/content");
        Apply();
    }
    Catalog catalog;
};

// Over the test server and over file:// (which arrives at once: the cap spreads it).
class SizeAndProgress : public ::testing::TestWithParam<bool> {};

// The parameter picks the source: true starts a server and points the settings at it, false keeps
// the address the rig came with. The expectations are the same for both, except the request count,
// which needs a server.
TEST_P(SizeAndProgress, SizeThenRisingProgressThenNothingLeft) {
    Rig rig;
    std::unique_ptr<TestHttpServer> server;
    if (GetParam()) {
        server = std::make_unique<TestHttpServer>();
        rig.Serve(*server);
    }
    // At most 16384 bytes may be counted per frame, which stretches the download over several
    // frames so that there is progress to watch.
    rig.settings.assetBytesPerFrame = 16384;
    rig.Apply();
    const int64_t total = rig.Size("pics.bundle") + rig.Size("more.bundle");

    auto size = AssetStore::GetDownloadSizeAsync("GameAsset");
    auto local = AssetStore::GetDownloadSizeAsync("Base");
    // The driver waits for the first handle alone. The second was started in the same frame and
    // must be done by then too; its label lies in the local bundle, so there is nothing to fetch.
    rig.RunUntilDone(size);
    EXPECT_EQ(size.Result(), total);
    EXPECT_EQ(local.Result(), 0);

    auto download = AssetStore::DownloadDependenciesAsync("GameAsset");
    EXPECT_EQ(download.GetDownloadStatus().TotalBytes, total);  // known before the first frame
    std::vector<int64_t> seen;
    std::vector<float> percents;
    // Progress is sampled before IsDone() is asked, so the last sample belongs to the finished
    // download and can be compared with the total.
    ASSERT_TRUE(PumpUntil(rig.driver, [&] {
        seen.push_back(download.GetDownloadStatus().DownloadedBytes);
        percents.push_back(download.PercentComplete());
        return download.IsDone();
    }));
    ASSERT_EQ(download.Status(), AsyncOperationStatus::Succeeded) << System::ExceptionMessage(download.OperationException());
    // Steps of at most 16384 bytes need many samples: a total of 131072 would take 8 steps, so 9
    // samples counting the one at zero, and 9 > 8 holds.
    EXPECT_GT(seen.size(), static_cast<size_t>(total / 16384));
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_GE(seen[i], seen[i - 1]);
        // Equal neighbours are allowed, since a frame may pass with no new bytes; a fall or a jump
        // above the cap is not.
        EXPECT_LE(seen[i] - seen[i - 1], 16384);
        EXPECT_GE(percents[i], percents[i - 1]);
    }
    EXPECT_EQ(download.GetDownloadStatus().TotalBytes, total);
    EXPECT_EQ(seen.back(), total);
    EXPECT_EQ(download.PercentComplete(), 1.0f);
    EXPECT_TRUE(download.IsValid());  // no automatic release
    AssetStore::Release(download);

    auto after = AssetStore::GetDownloadSizeAsync("GameAsset");
    // The second argument asks for automatic release, so this handle becomes invalid once it
    // completes, unlike the first download's.
    auto nothing = AssetStore::DownloadDependenciesAsync("GameAsset", true);
    rig.RunUntilDone(after);
    EXPECT_EQ(after.Result(), 0);
    EXPECT_FALSE(nothing.IsValid());  // released after its callbacks
    EXPECT_EQ(ReadAll(rig.Cache() / "pics.bundle"), ReadAll(rig.Remote() / "pics.bundle"));
    EXPECT_TRUE(TempFiles(rig.Cache()).empty());
    if (server) {
        // One request for each remote bundle. The size queries and the second download of cached
        // bundles added none.
        EXPECT_EQ(server->RequestCount(), 2u);
    }
}
INSTANTIATE_TEST_SUITE_P(Sources, SizeAndProgress, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "TestServer" : "FileUrl"; });

// Both loads start before any frame is pumped, so the second finds the bundle not yet cached and
// has to share the first one's download.
TEST(AssetDownloadTest, LoadingFromARemoteBundleDownloadsItFirstOnce) {
    Rig rig;
    TestHttpServer server;
    rig.Serve(server);
    auto first = AssetStore::LoadAssetAsync<TextAsset>("pic");
    auto second = AssetStore::LoadAssetAsync<TextAsset>("pic");
    ASSERT_TRUE(PumpUntil(rig.driver, [&] { return first.IsDone() && second.IsDone(); }));
    ASSERT_TRUE(first.Result()) << System::ExceptionMessage(first.OperationException());
    EXPECT_EQ(first.Result()->Text(), Noise(100000, 1));
    EXPECT_EQ(first.GetDownloadStatus().TotalBytes, rig.Size("pics.bundle"));
    EXPECT_EQ(server.RequestCount(), 1u);  // one download for both
    EXPECT_EQ(server.Requests()[0].Path(), "/content/pics.bundle");

    // Cached now: a later load needs no request.
    AssetStore::Release(first);
    AssetStore::Release(second);
    auto again = AssetStore::LoadAssetAsync<TextAsset>("pic");
    rig.RunUntilDone(again);
    EXPECT_TRUE(again.Result());
    EXPECT_EQ(server.RequestCount(), 1u);
}

// Each case replaces the route of pics.bundle with a faulty answer and names a text the error must
// contain. Whatever the cause, the file already in the cache stays as it was, and a load fails as
// the download did.
TEST(AssetDownloadTest, AFailedDownloadKeepsTheOldBundleAndLeavesNoTemporaryFile) {
    struct Case {
        const char* what;
        HttpRoute route;
        const char* cause;
    };
    // The bundle's real bytes, taken from a rig that is gone before the cases run. They fit the
    // later rigs' catalogs because every Rig packs the same content.
    const std::string good = [] {
        Rig rig;
        return ReadAll(rig.Remote() / "pics.bundle");
    }();
    std::string tampered = good;
    // Flipping one bit keeps the length, so a size check passes and the checksum has to catch it.
    tampered[tampered.size() / 2] ^= 1;
    const Case cases[] = {
        {"not found", {.status = 404, .body = "gone"}, "404"},
        {"dropped mid-body", {.body = good, .dropAfter = good.size() / 2}, "\"pics.bundle\""},
        {"wrong checksum", {.body = tampered}, "SHA-256 does not match"},
        {"wrong size", {.body = good.substr(0, 1000)}, "the catalog says"},
        {"longer than announced", {.body = good + Noise(1 << 20, 3)}, "longer than"},
        {"longer, unannounced", {.body = good + Noise(1 << 20, 3), .chunked = true}, "longer than"},
        // 8 MiB that would stall after 64 KiB: the error is not read to its end.
        {"a long error body", {.status = 500, .body = Noise(8 << 20, 4), .pauseAfter = 64 << 10, .pause = std::chrono::hours(1)},
         "HTTP/1.1 500 Internal Server Error"},
        {"a silent server", {.delay = std::chrono::hours(1)}, "too slow"},
    };
    for (const Case& c : cases) {
        Rig rig;
        HttpClient::SetDefaultTimeout(1);  // the silent server ends at the stall limit
        TestHttpServer server;
        rig.Serve(server);
        // Must follow Serve(), which routes the same path to the intact bundle.
        server.Route("GET", "/content/pics.bundle", c.route);
        fs::create_directories(rig.Cache());
        // Does not match the catalog, so the bundle still needs a download, and its text shows
        // afterwards whether the failure touched the file. The folder is made first because
        // ofstream creates no directories.
        std::ofstream(rig.Cache() / "pics.bundle", std::ios::binary) << "an older version";

        auto download = AssetStore::DownloadDependenciesAsync("pic");
        ASSERT_TRUE(PumpUntil(rig.driver, [&] { return download.IsDone(); })) << c.what;
        EXPECT_EQ(download.Status(), AsyncOperationStatus::Failed) << c.what;
        const std::string error = System::ExceptionMessage(download.OperationException());
        EXPECT_THAT(error, HasSubstr("Cannot download the bundle \"pics.bundle\"")) << c.what;
        EXPECT_THAT(error, HasSubstr(c.cause)) << c.what;
        // The error names the bundle but must not show the server's address.
        EXPECT_THAT(error, Not(HasSubstr("127.0.0.1"))) << c.what;
        EXPECT_EQ(ReadAll(rig.Cache() / "pics.bundle"), "an older version") << c.what;
        EXPECT_TRUE(TempFiles(rig.Cache()).empty()) << c.what;

        // A load that needs the bundle fails the same way, and nothing is loaded.
        auto load = AssetStore::LoadAssetAsync<TextAsset>("pic");
        ASSERT_TRUE(PumpUntil(rig.driver, [&] { return load.IsDone(); })) << c.what;
        EXPECT_EQ(load.Status(), AsyncOperationStatus::Failed) << c.what;
        EXPECT_EQ(AssetStore::LoadedAssetCount(), 0u);
    }
}

// No byte beyond the catalog's size reaches the temporary file, whatever the server sends.
TEST(AssetDownloadTest, NoByteBeyondTheCatalogSizeReachesTheTemporaryFile) {
    Rig rig;
    TestHttpServer server;
    rig.Serve(server);
    const std::string good = ReadAll(rig.Remote() / "more.bundle");
    // The server sends all but 10 of the allowed bytes, pauses 30 ms, then goes on far past the
    // limit. The pause leaves frames in which the temporary file can be seen, and chunked sending
    // announces no length, so the excess shows only as it arrives.
    server.Route("GET", "/content/more.bundle",
                 {.body = good + Noise(1 << 20, 5), .pauseAfter = good.size() - 10, .pause = std::chrono::milliseconds(30),
                  .chunked = true});
    const fs::path temp = rig.Cache() / "more.bundle.download";
    auto download = AssetStore::DownloadDependenciesAsync("more");
    uintmax_t largest = 0;
    ASSERT_TRUE(PumpUntil(rig.driver, [&] {
        std::error_code ec;
        // The error_code form is needed because the file is missing before the download starts and
        // after it is cleaned up; those samples are skipped instead of throwing.
        const uintmax_t size = fs::file_size(temp, ec);
        if (!ec) largest = std::max(largest, size);
        return download.IsDone();
    }));
    // Shows that at least one sample caught the file; without it the upper bound would hold even
    // if nothing had been seen.
    EXPECT_GT(largest, 0u);
    EXPECT_LE(largest, static_cast<uintmax_t>(rig.Size("more.bundle")));
    EXPECT_EQ(download.Status(), AsyncOperationStatus::Failed);
    EXPECT_THAT(System::ExceptionMessage(download.OperationException()),
                HasSubstr("longer than " + std::to_string(rig.Size("more.bundle")) + " bytes"));
    EXPECT_TRUE(TempFiles(rig.Cache()).empty());
}

// Two ways to have no source: an address where nothing listens, and no address at all. Both end in
// the handle's exception, not in a throw from the call.
TEST(AssetDownloadTest, ARefusedConnectionOrNoRemoteAddressFailsTheHandle) {
    Rig rig;
    rig.settings.assetRemoteUrl = "http://127.0.0.1:" + std::to_string(TestHttpServer::ClosedPort()) + "/content";
    rig.Apply();
    auto refused = AssetStore::LoadAssetAsync<TextAsset>("more");
    ASSERT_TRUE(PumpUntil(rig.driver, [&] { return refused.IsDone(); }));
    EXPECT_THAT(System::ExceptionMessage(refused.OperationException()), HasSubstr("\"more.bundle\""));

    rig.settings.assetRemoteUrl.clear();
    rig.Apply();
    auto nowhere = AssetStore::DownloadDependenciesAsync("GameAsset");
    rig.RunUntilDone(nowhere);
    EXPECT_THAT(System::ExceptionMessage(nowhere.OperationException()), HasSubstr("no remote content address"));
}

TEST(AssetDownloadTest, ACachedBundleThatNoLongerMatchesIsDownloadedAgain) {
    Rig rig;
    auto download = AssetStore::DownloadDependenciesAsync("more");
    rig.RunUntilDone(download);
    ASSERT_EQ(download.Status(), AsyncOperationStatus::Succeeded);
    {
        // Opening with in and out together keeps the content, where out alone would empty the
        // file. One byte changes and the length stays, so comparing sizes would not notice. The
        // block closes the file, and so writes the byte out, before the store looks at it.
        std::fstream file(rig.Cache() / "more.bundle", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(100);
        file.put('#');
    }
    auto size = AssetStore::GetDownloadSizeAsync("more");
    rig.RunUntilDone(size);
    // The full size is due again: a damaged copy counts as not cached.
    EXPECT_EQ(size.Result(), rig.Size("more.bundle"));
    auto load = AssetStore::LoadAssetAsync<TextAsset>("more");
    rig.RunUntilDone(load);
    ASSERT_TRUE(load.Result());
    EXPECT_EQ(load.Result()->Text(), Noise(30000, 2));
}

}  // namespace
}  // namespace Norq::Platform
