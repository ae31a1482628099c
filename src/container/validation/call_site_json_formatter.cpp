#include "container/validation/call_site_json_formatter.h"

#include "platform/core/format.h"

namespace Norq {

using System::ObjectPtr;

CallSiteFormatterContext CallSiteFormatterContext::Child() const {
    CallSiteFormatterContext child(Builder, _processedCallSites);
    child.offset_ = offset_ + 4;
    return child;
}

CallSiteFormatterContext CallSiteFormatterContext::StartObject() {
    Builder->push_back('{');
    return Child();
}

CallSiteFormatterContext CallSiteFormatterContext::StartArray() {
    Builder->push_back('[');
    return Child();
}

void CallSiteFormatterContext::StartProperty(std::string_view name) {
    if (_firstItem) {
        _firstItem = false;
    } else {
        Builder->push_back(',');
    }
    Builder->push_back('"');
    Builder->append(name);
    Builder->append("\":");
}

void CallSiteFormatterContext::StartArrayItem() {
    if (_firstItem) {
        _firstItem = false;
    } else {
        Builder->push_back(',');
    }
}

void CallSiteFormatterContext::WriteProperty(std::string_view name, const std::string* value) {
    StartProperty(name);
    if (value != nullptr) {
        Builder->append(" \"");
        Builder->append(*value);
        Builder->push_back('"');
    } else {
        Builder->append("null");
    }
}

CallSiteJsonFormatter& CallSiteJsonFormatter::Instance() {
    static CallSiteJsonFormatter* const instance = new CallSiteJsonFormatter();
    return *instance;
}

std::string CallSiteJsonFormatter::Format(ServiceCallSite& callSite) {
    std::string builder;
    std::unordered_set<const ServiceCallSite*> processed;
    VisitCallSite(callSite, CallSiteFormatterContext(&builder, &processed));
    return builder;
}

namespace {
std::string NameOf(const System::Type* type) { return type ? type->FullName() : std::string(); }
}  // namespace

ObjectPtr CallSiteJsonFormatter::VisitCallSiteMain(ServiceCallSite& callSite, CallSiteFormatterContext argument) {
    if (argument.ShouldFormat(callSite)) {
        CallSiteFormatterContext child = argument.StartObject();
        child.WriteProperty("serviceType", NameOf(callSite.ServiceType()));
        child.WriteProperty("kind", ToText(callSite.Kind()));
        child.WriteProperty("cache", ToText(callSite.Cache().Location));
        CallSiteVisitor::VisitCallSiteMain(callSite, child);
    } else {
        CallSiteFormatterContext child = argument.StartObject();
        child.WriteProperty("ref", NameOf(callSite.ServiceType()));
    }
    argument.EndObject();
    return nullptr;
}

ObjectPtr CallSiteJsonFormatter::VisitConstructor(ConstructorCallSite& callSite, CallSiteFormatterContext argument) {
    argument.WriteProperty("implementationType", NameOf(callSite.ImplementationType()));
    if (!callSite.ParameterCallSites().empty()) {
        argument.StartProperty("arguments");
        CallSiteFormatterContext array = argument.StartArray();
        for (const ServiceCallSitePtr& parameter : callSite.ParameterCallSites()) {
            array.StartArrayItem();
            VisitCallSite(*parameter, array);
        }
        argument.EndArray();
    }
    return nullptr;
}

ObjectPtr CallSiteJsonFormatter::VisitConstant(ConstantCallSite& callSite, CallSiteFormatterContext argument) {
    argument.WriteProperty("value", System::ToText(callSite.DefaultValue()));
    return nullptr;
}

ObjectPtr CallSiteJsonFormatter::VisitServiceProvider(ServiceProviderCallSite&, CallSiteFormatterContext) {
    return nullptr;
}

ObjectPtr CallSiteJsonFormatter::VisitIEnumerable(IEnumerableCallSite& callSite, CallSiteFormatterContext argument) {
    argument.WriteProperty("itemType", NameOf(callSite.ItemType()));
    argument.WriteProperty("size", System::Format("{0}", static_cast<int32_t>(callSite.ServiceCallSites().size())));
    if (!callSite.ServiceCallSites().empty()) {
        argument.StartProperty("items");
        CallSiteFormatterContext array = argument.StartArray();
        for (const ServiceCallSitePtr& item : callSite.ServiceCallSites()) {
            array.StartArrayItem();
            VisitCallSite(*item, array);
        }
        argument.EndArray();
    }
    return nullptr;
}

ObjectPtr CallSiteJsonFormatter::VisitFactory(FactoryCallSite& callSite, CallSiteFormatterContext argument) {
    argument.WriteProperty("method", callSite.Factory().MethodName());
    return nullptr;
}

}  // namespace Norq
