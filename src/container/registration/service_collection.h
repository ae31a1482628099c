#pragma once
// The ordered list of registrations. Every descriptor added through Add is announced
// on OnAddService, which is how a provider built earlier learns of late registrations.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "container/registration/service_descriptor.h"
#include "platform/core/delegate.h"

namespace Norq {

using ServiceDescriptorPtr = std::shared_ptr<IServiceDescriptor>;
// The add event: called with each descriptor added through Add.
using AddServiceHandler = System::Action<const ServiceDescriptorPtr&>;

class IServiceCollection : public virtual System::Object {
    NORQ_INTERFACE(IServiceCollection)
public:
    // A plain property: writing replaces the chain; a listener joins with
    // SetOnAddService(OnAddService() + handler) and leaves the same way with "-".
    virtual const AddServiceHandler& OnAddService() const = 0;
    virtual void SetOnAddService(AddServiceHandler handler) = 0;

    virtual const ServiceDescriptorPtr& operator[](int32_t index) const = 0;
    virtual void SetItem(int32_t index, ServiceDescriptorPtr item) = 0;
    virtual int32_t IndexOf(const ServiceDescriptorPtr& item) const = 0;
    virtual void Insert(int32_t index, ServiceDescriptorPtr item) = 0;
    virtual void RemoveAt(int32_t index) = 0;
    virtual int32_t Count() const = 0;
    virtual bool IsReadOnly() const = 0;
    virtual void Add(ServiceDescriptorPtr item) = 0;
    virtual void Clear() = 0;
    virtual bool Contains(const ServiceDescriptorPtr& item) const = 0;
    // Copies into `array` from `arrayIndex`; argument error when it has no room.
    virtual void CopyTo(std::vector<ServiceDescriptorPtr>& array, int32_t arrayIndex) const = 0;
    virtual bool Remove(const ServiceDescriptorPtr& item) = 0;

    // Enumeration in index order.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ServiceDescriptorPtr;
        using difference_type = std::ptrdiff_t;
        using pointer = const ServiceDescriptorPtr*;
        using reference = const ServiceDescriptorPtr&;
        const_iterator() = default;
        const_iterator(const IServiceCollection* c, int32_t i) : c_(c), i_(i) {}
        reference operator*() const { return (*c_)[i_]; }
        pointer operator->() const { return &(*c_)[i_]; }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        const_iterator operator++(int) {
            auto old = *this;
            ++i_;
            return old;
        }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }

    private:
        const IServiceCollection* c_ = nullptr;
        int32_t i_ = 0;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, Count()); }
};

class ServiceCollection : public IServiceCollection {
    NORQ_OBJECT(ServiceCollection)
public:
    ServiceCollection() = default;

    const AddServiceHandler& OnAddService() const override { return onAddService_; }
    void SetOnAddService(AddServiceHandler handler) override { onAddService_ = std::move(handler); }

    const ServiceDescriptorPtr& operator[](int32_t index) const override;
    void SetItem(int32_t index, ServiceDescriptorPtr item) override;
    int32_t IndexOf(const ServiceDescriptorPtr& item) const override;
    void Insert(int32_t index, ServiceDescriptorPtr item) override;
    void RemoveAt(int32_t index) override;
    int32_t Count() const override { return static_cast<int32_t>(_descriptors.size()); }
    bool IsReadOnly() const override { return _isReadOnly; }
    // Appends, then raises the add event; a listener's error reaches the caller with
    // the item already in the collection.
    void Add(ServiceDescriptorPtr item) override;
    void Clear() override;
    bool Contains(const ServiceDescriptorPtr& item) const override;
    void CopyTo(std::vector<ServiceDescriptorPtr>& array, int32_t arrayIndex) const override;
    bool Remove(const ServiceDescriptorPtr& item) override;

    // No way back; every mutator then fails.
    void MakeReadOnly() { _isReadOnly = true; }

private:
    void CheckReadOnly() const;

    std::vector<ServiceDescriptorPtr> _descriptors;
    bool _isReadOnly = false;
    AddServiceHandler onAddService_;
};

}  // namespace Norq
