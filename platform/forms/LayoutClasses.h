// The registry of component classes that layouts may name, each with its factory and its
// property table. The platform's own classes (forms, controls, dialog, data components) are
// registered on the first call of LayoutClasses(); a program registers its own (say TCvCode)
// before the form that uses them is built:
//
//   LayoutClasses().Register<TCvCode>("TCvCode");
//   LayoutClasses().Register<TMyEdit>("TMyEdit", "TEdit")   // inherits TEdit's properties
//       .Integer("MaxLength", &TMyEdit::SetMaxLength);
//
// Registration happens on the UI thread before any layout is read; reading is read-only.
#pragma once

#include "AnsiString.h"
#include "Component.h"
#include "LayoutValue.h"

#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

class TLayoutContext;

// Applies one value to one component. Raise through TLayoutContext::Fail (or let the
// context's conversions raise) so that the message names the object and property.
using TPropertySetter =
    std::function<void(TComponent& target, const TLayoutValue& value, TLayoutContext& context)>;

class TLayoutClass {
public:
    using Factory = std::function<TComponent*(TComponent* owner)>;

    TLayoutClass(AnsiString name, std::type_index type, Factory factory, const TLayoutClass* base);

    const AnsiString& ClassName() const { return name_; }
    std::type_index Type() const { return type_; }
    const TLayoutClass* Base() const { return base_; }
    // False for classes registered with RegisterBase.
    bool CanCreate() const { return static_cast<bool>(factory_); }
    // A new component of this class owned by `owner`.
    TComponent* Create(TComponent* owner) const { return factory_(owner); }
    // The setter for `path` ("Caption", "Font.Name"), looked up in this class and then its
    // bases, ASCII case ignored; null when none.
    const TPropertySetter* FindProperty(const AnsiString& path) const;

    // Adds (or replaces) the property `path`.
    TLayoutClass& Property(const AnsiString& path, TPropertySetter setter);

    // Typed helpers: each checks the value's kind and calls the member function on the
    // component, taken as T (a class of the component or a base of it).
    template <class T, class A>
    TLayoutClass& Integer(const AnsiString& path, void (T::*set)(A));
    template <class T, class A>
    TLayoutClass& Text(const AnsiString& path, void (T::*set)(A));  // to the system code page
    template <class T>
    TLayoutClass& Boolean(const AnsiString& path, void (T::*set)(bool));
    // An identifier out of `names`, passed on as its value.
    template <class T, class E, class A>
    TLayoutClass& Identifier(const AnsiString& path, void (T::*set)(A),
                             std::vector<std::pair<AnsiString, E>> names);
    // A set of identifiers out of `names`, passed on as the bitwise or of their values.
    template <class T, class E, class A>
    TLayoutClass& Set(const AnsiString& path, void (T::*set)(A), std::vector<std::pair<AnsiString, E>> names);
    // An event: the identifier names a handler that the form publishes.
    template <class T>
    TLayoutClass& Event(const AnsiString& path, void (T::*set)(TNotifyEvent));
    // A reference to another component of the form, of class C; resolved after every
    // object of the layout exists.
    template <class T, class C>
    TLayoutClass& Reference(const AnsiString& path, void (T::*set)(C*));

private:
    AnsiString name_;
    std::type_index type_;
    Factory factory_;
    const TLayoutClass* base_;
    std::vector<std::pair<AnsiString, TPropertySetter>> properties_;
};

class TLayoutClasses {
public:
    // Registers T under `className`, made with `new T(owner)`, inheriting the properties of
    // the registered class `baseClassName` (none when empty). Registering a name again
    // replaces the earlier class. Raises Exception when the base is not registered.
    template <class T>
    TLayoutClass& Register(const AnsiString& className, const AnsiString& baseClassName = "") {
        return add(
            className, std::type_index(typeid(T)),
            [](TComponent* owner) -> TComponent* { return new T(owner); }, baseClassName);
    }
    // For classes that the layout never creates (the form class itself, abstract bases).
    template <class T>
    TLayoutClass& RegisterBase(const AnsiString& className, const AnsiString& baseClassName = "") {
        return add(className, std::type_index(typeid(T)), nullptr, baseClassName);
    }

    // By name, ASCII case ignored; null when not registered.
    const TLayoutClass* Find(const AnsiString& className) const;
    // The class registered for the C++ type `type`, or null.
    const TLayoutClass* FindByType(std::type_index type) const;

private:
    TLayoutClass& add(const AnsiString& className, std::type_index type, TLayoutClass::Factory factory,
                      const AnsiString& baseClassName);

    std::vector<std::unique_ptr<TLayoutClass>> classes_;
};

// The process's registry, with the platform's classes in it.
TLayoutClasses& LayoutClasses();

// What a property setter may ask of the reader while it applies a value.
class TLayoutContext {
public:
    virtual ~TLayoutContext() = default;

    // Raises Exception "Layout of <class>: <object>.<property> <what>".
    [[noreturn]] void Fail(const AnsiString& what) const;

    // The value as the kind asked for; a value of another kind fails with
    // "<object>.<property> takes an integer, not a string.".
    std::int64_t AsInteger(const TLayoutValue& value) const;
    int AsInt(const TLayoutValue& value) const;  // also fails outside the range of int
    bool AsBoolean(const TLayoutValue& value) const;
    const std::string& AsIdentifier(const TLayoutValue& value) const;
    const std::vector<AnsiString>& AsSet(const TLayoutValue& value) const;
    // A string, in the system code page; fails naming the first character it cannot hold.
    AnsiString AsText(const TLayoutValue& value) const;

    // The handler of that name that the form publishes, bound to the form; fails with
    // "names the handler X, which TForm1 does not publish.".
    virtual TNotifyEvent Handler(const AnsiString& name) const = 0;
    // The component of the form of that name; fails with "names X, which Form1 does not
    // own." Only valid in actions run by Later().
    virtual TComponent* Component(const AnsiString& name) const = 0;
    // Runs `action` once every object of the layout exists, in the order given, with the
    // same object and property named in its failures.
    virtual void Later(std::function<void(TLayoutContext&)> action) = 0;

protected:
    // "Layout of <class>: <object>.<property>", the place that Fail names.
    virtual AnsiString Where() const = 0;
    [[noreturn]] void wrongKind(const TLayoutValue& value, TLayoutValue::Kind wanted) const;
};

// ---- the typed helpers ----

namespace layout_detail {
template <class T>
T& as(TComponent& target) {
    return dynamic_cast<T&>(target);  // the registry pairs classes with their setters
}
template <class E>
const std::pair<AnsiString, E>* findName(const std::vector<std::pair<AnsiString, E>>& names,
                                         const AnsiString& name) {
    for (const auto& entry : names) {
        if (SameText(entry.first, name)) return &entry;
    }
    return nullptr;
}
template <class E>
AnsiString nameList(const std::vector<std::pair<AnsiString, E>>& names) {
    AnsiString out;
    for (const auto& entry : names) out += (out.empty() ? "" : ", ") + entry.first;
    return out;
}
}  // namespace layout_detail

template <class T, class A>
TLayoutClass& TLayoutClass::Integer(const AnsiString& path, void (T::*set)(A)) {
    return Property(path, [set](TComponent& c, const TLayoutValue& v, TLayoutContext& ctx) {
        (layout_detail::as<T>(c).*set)(ctx.AsInt(v));
    });
}

template <class T, class A>
TLayoutClass& TLayoutClass::Text(const AnsiString& path, void (T::*set)(A)) {
    return Property(path, [set](TComponent& c, const TLayoutValue& v, TLayoutContext& ctx) {
        (layout_detail::as<T>(c).*set)(ctx.AsText(v));
    });
}

template <class T>
TLayoutClass& TLayoutClass::Boolean(const AnsiString& path, void (T::*set)(bool)) {
    return Property(path, [set](TComponent& c, const TLayoutValue& v, TLayoutContext& ctx) {
        (layout_detail::as<T>(c).*set)(ctx.AsBoolean(v));
    });
}

template <class T, class E, class A>
TLayoutClass& TLayoutClass::Identifier(const AnsiString& path, void (T::*set)(A),
                                       std::vector<std::pair<AnsiString, E>> names) {
    return Property(
        path, [set, names = std::move(names)](TComponent& c, const TLayoutValue& v, TLayoutContext& ctx) {
            const std::string& name = ctx.AsIdentifier(v);
            const auto* entry = layout_detail::findName(names, name);
            if (entry == nullptr) {
                ctx.Fail("takes one of " + layout_detail::nameList(names) + ", not " + name + ".");
            }
            (layout_detail::as<T>(c).*set)(entry->second);
        });
}

template <class T, class E, class A>
TLayoutClass& TLayoutClass::Set(const AnsiString& path, void (T::*set)(A),
                                std::vector<std::pair<AnsiString, E>> names) {
    return Property(
        path, [set, names = std::move(names)](TComponent& c, const TLayoutValue& v, TLayoutContext& ctx) {
            std::uint64_t bits = 0;
            for (const AnsiString& member : ctx.AsSet(v)) {
                const auto* entry = layout_detail::findName(names, member);
                if (entry == nullptr) {
                    ctx.Fail("takes a set of " + layout_detail::nameList(names) + ", not " + member + ".");
                }
                bits |= static_cast<std::uint64_t>(entry->second);
            }
            (layout_detail::as<T>(c).*set)(static_cast<std::decay_t<A>>(bits));
        });
}

template <class T>
TLayoutClass& TLayoutClass::Event(const AnsiString& path, void (T::*set)(TNotifyEvent)) {
    return Property(path, [set](TComponent& c, const TLayoutValue& v, TLayoutContext& ctx) {
        (layout_detail::as<T>(c).*set)(ctx.Handler(ctx.AsIdentifier(v)));
    });
}

template <class T, class C>
TLayoutClass& TLayoutClass::Reference(const AnsiString& path, void (T::*set)(C*)) {
    return Property(path, [set](TComponent& c, const TLayoutValue& v, TLayoutContext& ctx) {
        const std::string name = ctx.AsIdentifier(v);
        TComponent* target = &c;
        ctx.Later([set, name, target](TLayoutContext& later) {
            TComponent* found = later.Component(name);
            C* typed = dynamic_cast<C*>(found);
            if (typed == nullptr) {
                const TLayoutClass* wanted = LayoutClasses().FindByType(typeid(C));
                later.Fail(
                    "names " + name + ", which is not a " +
                    (wanted != nullptr ? wanted->ClassName() : AnsiString("component of the right class")) +
                    ".");
            }
            (layout_detail::as<T>(*target).*set)(typed);
        });
    });
}
