#pragma once
// An ordered map from a key to a list of values (the KCP-over-UDP service's timer map:
// due time to channel ids). Count, key-order enumeration and erasing a whole key are
// the ordered map's own. A key is present while its list is non-empty when changed
// through Add and Remove.

#include <algorithm>
#include <map>
#include <vector>

namespace Tessel {

template <class T, class K>
class MultiMap : public std::map<T, std::vector<K>> {
    using Base = std::map<T, std::vector<K>>;

public:
    MultiMap() = default;

    // Appends, also a value the list already holds.
    void Add(const T& key, const K& value) { Base::operator[](key).push_back(value); }

    // Removes the first equal value; drops the key when its list empties.
    bool Remove(const T& key, const K& value) {
        auto it = this->find(key);
        if (it == this->end()) return false;
        auto& list = it->second;
        auto pos = std::find(list.begin(), list.end(), value);
        if (pos == list.end()) return false;
        list.erase(pos);
        if (list.empty()) this->erase(it);
        return true;
    }

    bool Contains(const T& key, const K& value) const {
        auto it = this->find(key);
        return it != this->end() && std::find(it->second.begin(), it->second.end(), value) != it->second.end();
    }

    // The key's own list, or the shared empty list for an absent key (never inserts).
    const std::vector<K>& operator[](const T& key) const {
        auto it = this->find(key);
        return it == this->end() ? empty_ : it->second;
    }

    std::vector<K> GetAll(const T& key) const { return (*this)[key]; }

    // The first value, or the default value for an absent key or an empty list.
    K GetOne(const T& key) const {
        const auto& list = (*this)[key];
        return list.empty() ? K{} : list.front();
    }

private:
    std::vector<K> empty_;
};

}  // namespace Tessel
