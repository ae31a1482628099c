/*
 * Reads and writes the JSON catalog and the binary bundle container, and refuses malformed input
 * with a FormatException. Parse checks the JSON's shape and turns each asset's bundle name into an
 * index, then hands over to Index, which checks the values and builds the lookups. ToJson writes
 * only the source fields, since Parse derives the rest again. For bundles, Write lays out header,
 * index and payloads, and ReadIndex reads the first two back through a bounds-checked cursor
 * without copying a payload.
 */
#include "platform/assets/asset_catalog.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "platform/core/exceptions.h"

namespace Norq::Platform {

using Json = nlohmann::json;

namespace {

[[noreturn]] void Refuse(const std::string& where, const std::string& problem) {
    throw System::FormatException("Asset catalog: " + where + ": " + problem);
}

// Names the entry by its zero-based position, and by its name once that is known: bundle 0
// "ui.bundle".
std::string BundleWhere(size_t index, const std::string& name) {
    return "bundle " + std::to_string(index) + (name.empty() ? "" : " \"" + name + "\"");
}
std::string AssetWhere(size_t index, const std::string& key) {
    return "asset " + std::to_string(index) + (key.empty() ? "" : " \"" + key + "\"");
}

// A missing optional field gives an empty text, but a field that is present with another type,
// null included, is refused even when optional.
std::string Text(const Json& object, const char* field, const std::string& where, bool required = true) {
    auto it = object.find(field);
    if (it == object.end()) {
        if (required) Refuse(where, std::string("\"") + field + "\" is missing");
        return {};
    }
    if (!it->is_string()) Refuse(where, std::string("\"") + field + "\" must be a text");
    return it->get<std::string>();
}

bool IsHex64(std::string_view s) {
    // The cast matters: isxdigit is undefined for a negative char, which a byte above 0x7F can be.
    return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

std::string Lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    }
    return s;
}

}  // namespace

// The length is counted in bytes, not characters. ".." is refused anywhere, so "a..b" fails too.
bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name == "." || name.find("..") != std::string_view::npos) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // Compared unsigned, so the bytes of a UTF-8 name (0x80 and up) are not taken for control
        // characters where char is signed.
        const auto u = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7F;
    });
}

// The directory goes first, so a dot in a folder name cuts nothing: "v1.2/readme" gives "readme".
// Only the last extension is dropped: "a.tar.gz" gives "a.tar".
std::string FileNameWithoutExtension(std::string_view path) {
    const size_t slash = path.find_last_of("/\\");
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    const size_t dot = path.rfind('.');
    if (dot != std::string_view::npos) path = path.substr(0, dot);
    return std::string(path);
}

Catalog Catalog::Parse(std::string_view text) {
    Json root;
    try {
        root = Json::parse(text);
    } catch (const Json::exception& e) {
        // Rethrown as a FormatException, so a syntax error reaches the caller as the same type as
        // a refused entry.
        throw System::FormatException(std::string("Asset catalog: malformed JSON: ") + e.what());
    }
    if (!root.is_object()) Refuse("the catalog", "expected a JSON object");
    auto version = root.find("version");
    // The type is tested before the value is read, since get would convert a fraction silently;
    // 1.0 is a floating number to the parser and is refused.
    if (version == root.end() || !version->is_number_integer() || version->get<int64_t>() != 1)
        Refuse("the catalog", "\"version\" must be 1");
    auto bundles = root.find("bundles");
    auto assets = root.find("assets");
    if (bundles == root.end() || !bundles->is_array()) Refuse("the catalog", "\"bundles\" must be a list");
    if (assets == root.end() || !assets->is_array()) Refuse("the catalog", "\"assets\" must be a list");

    Catalog catalog;
    std::unordered_map<std::string, size_t> bundleByName;
    for (size_t i = 0; i < bundles->size(); ++i) {
        const Json& b = (*bundles)[i];
        if (!b.is_object()) Refuse(BundleWhere(i, {}), "expected a JSON object");
        CatalogBundle bundle;
        // The name is not known yet, so an error here can give only the position; later errors
        // quote the name as well.
        bundle.name = Text(b, "name", BundleWhere(i, {}));
        const std::string where = BundleWhere(i, bundle.name);
        auto size = b.find("size");
        if (size == b.end() || !size->is_number_integer() || size->get<int64_t>() < 0)
            Refuse(where, "\"size\" must be a whole number of bytes");
        bundle.size = size->get<int64_t>();
        // Brought to lower case, so hashes written in either case come out as the same text.
        // Whether it is a hash at all is left to Index.
        bundle.sha256 = Lower(Text(b, "sha256", where));
        auto remote = b.find("remote");
        if (remote != b.end()) {
            if (!remote->is_boolean()) Refuse(where, "\"remote\" must be true or false");
            bundle.remote = remote->get<bool>();
        }
        bundle.converter = Text(b, "converter", where, false);
        catalog.bundles.push_back(std::move(bundle));
    }
    for (size_t i = 0; i < assets->size(); ++i) {
        const Json& a = (*assets)[i];
        if (!a.is_object()) Refuse(AssetWhere(i, {}), "expected a JSON object");
        CatalogAsset asset;
        asset.key = Text(a, "key", AssetWhere(i, {}));
        const std::string where = AssetWhere(i, asset.key);
        asset.internalId = Text(a, "id", where);
        asset.typeName = Text(a, "type", where);
        auto labels = a.find("labels");
        if (labels != a.end()) {
            if (!labels->is_array()) Refuse(where, "\"labels\" must be a list of texts");
            for (const Json& l : *labels) {
                if (!l.is_string()) Refuse(where, "\"labels\" must be a list of texts");
                asset.labels.push_back(l.get<std::string>());
            }
        }
        const std::string bundleName = Text(a, "bundle", where);
        // Assets are read after all bundles, because the name is resolved to a position here. Of
        // two bundles with one name this finds the first, but Index then refuses the catalog.
        auto found = std::find_if(catalog.bundles.begin(), catalog.bundles.end(),
                                  [&](const CatalogBundle& b) { return b.name == bundleName; });
        if (found == catalog.bundles.end()) Refuse(where, "no bundle \"" + bundleName + "\"");
        asset.bundle = static_cast<size_t>(found - catalog.bundles.begin());
        catalog.assets.push_back(std::move(asset));
    }
    catalog.Index();
    return catalog;
}

// Works on the public lists, so it also serves a catalog filled in by hand; call it again after
// changing them, because the maps hold positions in assets. The maps are rebuilt from nothing each
// time. Bundles are checked first, as the asset checks rely on their names.
void Catalog::Index() {
    byKey.clear();
    byLabel.clear();
    std::unordered_set<std::string> names;
    for (size_t i = 0; i < bundles.size(); ++i) {
        const CatalogBundle& b = bundles[i];
        const std::string where = BundleWhere(i, b.name);
        if (!IsPlainFileName(b.name))
            Refuse(where, "the file name must be a plain name (no separator, no \"..\", not absolute)");
        // Such a file is another bundle's download in progress, removed when it starts.
        if (b.name.ends_with(kDownloadSuffix)) Refuse(where, "the file name may not end in \".download\"");
        if (!names.insert(b.name).second) Refuse(where, "a second bundle of that name");
        if (b.size < 0) Refuse(where, "\"size\" must be a whole number of bytes");
        if (!IsHex64(b.sha256)) Refuse(where, "\"sha256\" must be 64 hexadecimal digits");
    }
    std::unordered_set<std::string> ids;
    for (size_t i = 0; i < assets.size(); ++i) {
        CatalogAsset& a = assets[i];
        const std::string where = AssetWhere(i, a.key);
        if (a.key.empty()) Refuse(where, "the key is empty");
        if (a.internalId.empty()) Refuse(where, "the internal id is empty");
        if (a.typeName.empty()) Refuse(where, "the type name is empty");
        if (a.bundle >= bundles.size()) Refuse(where, "no such bundle");
        if (!byKey.emplace(a.key, i).second) Refuse(where, "a second asset under that key");
        // The line feed cannot occur in a bundle name, which the first loop has checked, so two
        // different pairs of bundle and id never join to the same text.
        if (!ids.insert(bundles[a.bundle].name + '\n' + a.internalId).second)
            Refuse(where, "a second asset of that internal id in its bundle");
        a.name = FileNameWithoutExtension(a.internalId);
        for (const std::string& label : a.labels) {
            auto& list = byLabel[label];
            // Positions arrive in ascending order, so looking at the last one is enough to skip a
            // label repeated within one asset: asset 3 with "ui" twice is listed once.
            if (list.empty() || list.back() != i) list.push_back(i);
        }
    }
}

std::string Catalog::ToJson() const {
    // The explicit empty arrays make a catalog without entries write [] for both lists, which
    // Parse requires.
    Json root = {{"version", 1}, {"bundles", Json::array()}, {"assets", Json::array()}};
    for (const CatalogBundle& b : bundles) {
        root["bundles"].push_back(
            {{"name", b.name}, {"size", b.size}, {"sha256", b.sha256}, {"remote", b.remote}, {"converter", b.converter}});
    }
    for (const CatalogAsset& a : assets) {
        root["assets"].push_back({{"key", a.key},
                                  {"id", a.internalId},
                                  {"type", a.typeName},
                                  {"labels", a.labels},
                                  {"bundle", bundles.at(a.bundle).name}});
    }
    return root.dump(2);
}

// ---------------------------------------------------------------------------
// Bundle container

namespace {
constexpr uint8_t kMagic[4] = {'N', 'Q', 'A', 'B'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeader = 12;
// The id length (2), offset (8) and length (8): 18 bytes for each entry besides its id.
constexpr size_t kEntryFixed = 2 + 8 + 8;

[[noreturn]] void Damaged(const std::string& problem) {
    throw System::FormatException("Malformed bundle: " + problem);
}

// A cursor over the index. Each read checks the bytes left before it moves, so at_ never passes
// the end and Left() cannot wrap.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    size_t Left() const { return bytes_.size() - at_; }
    size_t At() const { return at_; }
    template <class U>
    U Read() {
        if (Left() < sizeof(U)) Damaged("the index is cut short");
        U v = 0;
        // Puts the bytes together lowest first, whatever the host's byte order: 34 12 reads as
        // 0x1234. Each byte is widened to U before the shift, which a 64-bit value needs for
        // shifts up to 56.
        for (size_t i = 0; i < sizeof(U); ++i) v = static_cast<U>(v | static_cast<U>(static_cast<U>(bytes_[at_ + i]) << (8 * i)));
        at_ += sizeof(U);
        return v;
    }
    std::string Text(size_t n) {
        if (Left() < n) Damaged("the index is cut short");
        std::string s(reinterpret_cast<const char*>(bytes_.data() + at_), n);
        at_ += n;
        return s;
    }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

template <class U>
void Put(std::vector<uint8_t>& out, U v) {
    for (size_t i = 0; i < sizeof(U); ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
}  // namespace

std::vector<BundleFile::Entry> BundleFile::ReadIndex(std::span<const uint8_t> bytes) {
    // The size is tested first: memcmp needs four bytes, and the two reads below need the rest of
    // the header.
    if (bytes.size() < kHeader || std::memcmp(bytes.data(), kMagic, 4) != 0) Damaged("not a bundle");
    Reader r(bytes.subspan(4));
    const uint32_t version = r.Read<uint32_t>();
    if (version != kVersion) Damaged("version " + std::to_string(version) + " is not known");
    const uint32_t count = r.Read<uint32_t>();
    // Each entry takes at least its fixed part: a count beyond the bytes is a lie.
    if (count > r.Left() / kEntryFixed) Damaged("the entry count exceeds the bundle");
    std::vector<Entry> entries;
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        Entry e;
        const uint16_t idLength = r.Read<uint16_t>();
        e.id = r.Text(idLength);
        e.offset = r.Read<uint64_t>();
        e.length = r.Read<uint64_t>();
        entries.push_back(std::move(e));
    }
    // The reader started after the four magic bytes, so they are added back to get a position in
    // the bundle. One entry with id "a" ends at 12 + 18 + 1 = 31.
    const uint64_t payloadStart = 4 + r.At();
    std::unordered_set<std::string> seen;
    for (const Entry& e : entries) {
        // The offset is tested before the subtraction, which therefore cannot wrap; adding offset
        // and length could. An empty payload may start exactly at the end.
        if (e.offset < payloadStart || e.offset > bytes.size() || e.length > bytes.size() - e.offset)
            Damaged("the payload of \"" + e.id + "\" lies outside the bundle");
        if (!seen.insert(e.id).second) Damaged("a second payload of \"" + e.id + "\"");
    }
    return entries;
}

// The first pass checks the ids and adds up the index size, because each entry stores an offset
// from the bundle's start. The second writes the index, and the last the payloads in the same
// order. Ids "a" and "b" with 3 and 5 bytes: the index ends at 12 + 19 + 19 = 50, so the payloads
// start at 50 and 53.
std::vector<uint8_t> BundleFile::Write(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& items) {
    if (items.size() > std::numeric_limits<uint32_t>::max()) throw System::ArgumentException("Too many entries for a bundle.");
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    Put<uint32_t>(out, kVersion);
    Put<uint32_t>(out, static_cast<uint32_t>(items.size()));
    uint64_t offset = kHeader;
    for (const auto& [id, payload] : items) {
        if (id.size() > std::numeric_limits<uint16_t>::max())
            throw System::ArgumentException("An internal id is too long for a bundle: " + id.substr(0, 64));
        offset += kEntryFixed + id.size();
    }
    for (const auto& [id, payload] : items) {
        Put<uint16_t>(out, static_cast<uint16_t>(id.size()));
        out.insert(out.end(), id.begin(), id.end());
        Put<uint64_t>(out, offset);
        Put<uint64_t>(out, payload.size());
        offset += payload.size();
    }
    for (const auto& [id, payload] : items) out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

}  // namespace Norq::Platform
