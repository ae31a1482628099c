#pragma once
// An SDK bean as the SDK's Java side has it: an object of getters and setters, one pair
// a property. A bean's fields are one table of (property, member) pairs, so reading a
// bean from Java and writing one to Java name each field once, in the table's order:
//
//   constexpr std::tuple kGoods{JavaBeanField{"Goodsid", &RQPayGoods::GoodsId}, ...};
//   ReadJavaBean(goods, *this, kGoods);                    // GoodsId = goods.getGoodsid()
//   return WriteJavaBean("com.rq.sdk.RQPayGoods", *this, kGoods);  // setGoodsid(GoodsId)

#include <string>
#include <tuple>
#include <type_traits>

#include "platform/java/java_bridge.h"

namespace Plugins {

template <class Bean, class T>
struct JavaBeanField {
    using Type = T;
    constexpr JavaBeanField(const char* name, T Bean::*field) : property(name), member(field) {}
    const char* property;  // "Goodsid": getGoodsid / setGoodsid
    T Bean::*member;
};

// Each member from its getter.
template <class Bean, class... Field>
void ReadJavaBean(const Norq::Platform::JavaObject& o, Bean& bean, const std::tuple<Field...>& fields) {
    std::apply(
        [&](const auto&... f) {
            ((bean.*f.member = o.template Call<typename std::decay_t<decltype(f)>::Type>(std::string("get") + f.property)),
             ...);
        },
        fields);
}

// A new object of `javaClass`, each member given to its setter.
template <class Bean, class... Field>
Norq::Platform::JavaObject WriteJavaBean(const char* javaClass, const Bean& bean, const std::tuple<Field...>& fields) {
    Norq::Platform::JavaObject o(javaClass);
    std::apply([&](const auto&... f) { (o.Call(std::string("set") + f.property, bean.*f.member), ...); }, fields);
    return o;
}

}  // namespace Plugins
