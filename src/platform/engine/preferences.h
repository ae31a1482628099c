#pragma once
// The key-value preference store (text values), kept as a JSON file in the data folder
// (Application::PersistentDataPath()/preferences.json). Every change is written through
// at once: a temporary file of a unique name in the same folder, flushed to disk,
// renamed over the old file, and the folder flushed, so a crash leaves the old or the
// new file, never a torn one, and processes sharing the folder never meet in each
// other's temporary file (the last rename wins). A malformed file is logged, kept aside as preferences.json.bad, and the store
// starts empty. Thread-safe.

#include <string>

namespace MarletEngine {

class Preferences {
public:
    static bool HasKey(const std::string& key);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    // An I/O error when the file cannot be written (the store keeps its old value).
    static void SetString(const std::string& key, const std::string& value);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Nothing to do: every change is already on disk.
    static void Save() {}
    static std::string FilePath();
    // Forgets what was read, so the next use reads the file again.
    static void Reload();
};

}  // namespace MarletEngine
