#include "container/registration/service_collection.h"

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"

namespace Norq {

namespace {
[[noreturn]] void ThrowIndex() { throw System::ArgumentOutOfRangeException("index"); }
}  // namespace

void ServiceCollection::CheckReadOnly() const {
    if (_isReadOnly) throw System::InvalidOperationException("ServiceCollectionReadOnly");
}

const ServiceDescriptorPtr& ServiceCollection::operator[](int32_t index) const {
    if (index < 0 || index >= Count()) ThrowIndex();
    return _descriptors[static_cast<size_t>(index)];
}

void ServiceCollection::SetItem(int32_t index, ServiceDescriptorPtr item) {
    CheckReadOnly();
    if (index < 0 || index >= Count()) ThrowIndex();
    _descriptors[static_cast<size_t>(index)] = std::move(item);
}

int32_t ServiceCollection::IndexOf(const ServiceDescriptorPtr& item) const {
    auto it = std::find(_descriptors.begin(), _descriptors.end(), item);
    return it == _descriptors.end() ? -1 : static_cast<int32_t>(it - _descriptors.begin());
}

void ServiceCollection::Insert(int32_t index, ServiceDescriptorPtr item) {
    CheckReadOnly();
    if (index < 0 || index > Count()) ThrowIndex();
    _descriptors.insert(_descriptors.begin() + index, std::move(item));
}

void ServiceCollection::RemoveAt(int32_t index) {
    CheckReadOnly();
    if (index < 0 || index >= Count()) ThrowIndex();
    _descriptors.erase(_descriptors.begin() + index);
}

void ServiceCollection::Add(ServiceDescriptorPtr item) {
    CheckReadOnly();
    _descriptors.push_back(item);
    // A copy: a listener may rewrite the chain while it runs.
    AddServiceHandler handler = onAddService_;
    if (handler) handler(item);
}

void ServiceCollection::Clear() {
    CheckReadOnly();
    _descriptors.clear();
}

bool ServiceCollection::Contains(const ServiceDescriptorPtr& item) const { return IndexOf(item) >= 0; }

void ServiceCollection::CopyTo(std::vector<ServiceDescriptorPtr>& array, int32_t arrayIndex) const {
    if (arrayIndex < 0) throw System::ArgumentOutOfRangeException("arrayIndex");
    if (array.size() < static_cast<size_t>(arrayIndex) + _descriptors.size()) {
        throw System::ArgumentException(
            "Destination array was not long enough. Check the destination index, length, and the array's lower "
            "bounds.",
            "destinationArray");
    }
    std::copy(_descriptors.begin(), _descriptors.end(), array.begin() + arrayIndex);
}

bool ServiceCollection::Remove(const ServiceDescriptorPtr& item) {
    CheckReadOnly();
    auto it = std::find(_descriptors.begin(), _descriptors.end(), item);
    if (it == _descriptors.end()) return false;
    _descriptors.erase(it);
    return true;
}

}  // namespace Norq

NORQ_TYPE(Norq::IServiceCollection) {}
NORQ_TYPE(Norq::ServiceCollection) { b.Interfaces<Norq::IServiceCollection>().Ctor<>(); }
