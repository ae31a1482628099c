#pragma once
// Writes a call-site tree as compact JSON-like text (diagnosis only): no blanks but
// the one before each quoted value, no line breaks, values not escaped.

#include <string>
#include <unordered_set>

#include "container/callsite/call_site_visitor.h"

namespace Norq {

// One position in the text being written. Copies share the buffer and the set of
// call sites written; each copy keeps its own first-item flag.
class CallSiteFormatterContext {
public:
    CallSiteFormatterContext(std::string* builder, std::unordered_set<const ServiceCallSite*>* processed)
        : _processedCallSites(processed), Builder(builder) {}

    // True the first time the call site is met in this Format (and records it).
    bool ShouldFormat(const ServiceCallSite& callSite) { return _processedCallSites->insert(&callSite).second; }
    CallSiteFormatterContext StartObject();
    void EndObject() { Builder->push_back('}'); }
    CallSiteFormatterContext StartArray();
    void EndArray() { Builder->push_back(']'); }
    void StartProperty(std::string_view name);
    void StartArrayItem();
    void WriteProperty(std::string_view name, const std::string* value);
    void WriteProperty(std::string_view name, const std::string& value) { WriteProperty(name, &value); }

    int32_t Offset() const { return offset_; }

private:
    CallSiteFormatterContext Child() const;

    std::unordered_set<const ServiceCallSite*>* _processedCallSites;
    bool _firstItem = true;
    int32_t offset_ = 0;
    std::string* Builder;
};

class CallSiteJsonFormatter final : public CallSiteVisitor<CallSiteFormatterContext, System::ObjectPtr> {
public:
    static CallSiteJsonFormatter& Instance();

    std::string Format(ServiceCallSite& callSite);

protected:
    System::ObjectPtr VisitCallSiteMain(ServiceCallSite& callSite, CallSiteFormatterContext argument) override;
    System::ObjectPtr VisitConstructor(ConstructorCallSite& callSite, CallSiteFormatterContext argument) override;
    System::ObjectPtr VisitConstant(ConstantCallSite& callSite, CallSiteFormatterContext argument) override;
    System::ObjectPtr VisitServiceProvider(ServiceProviderCallSite& callSite,
                                           CallSiteFormatterContext argument) override;
    System::ObjectPtr VisitIEnumerable(IEnumerableCallSite& callSite, CallSiteFormatterContext argument) override;
    System::ObjectPtr VisitFactory(FactoryCallSite& callSite, CallSiteFormatterContext argument) override;

private:
    CallSiteJsonFormatter() = default;
};

}  // namespace Norq
