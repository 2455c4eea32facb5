/*
 * Keeps the table that leads from a class name in a layout to a factory and property setters, and
 * converts layout values for those setters. A class is added first and its properties are then
 * chained onto the returned entry; lookups follow the base pointers between entries. The
 * conversions accept just the kind asked for, and a mismatch ends in Fail, which throws with the
 * place in the layout.
 */
#include "LayoutClasses.h"

#include "CodePageText.h"
#include "Exception.h"
#include "SysCodePage.h"

#include <QString>

#include <climits>

void RegisterPlatformClasses(TLayoutClasses& classes);  // StandardClasses.cpp

TLayoutClass::TLayoutClass(AnsiString name, std::type_index type, Factory factory, const TLayoutClass* base)
    : name_(std::move(name)), type_(type), factory_(std::move(factory)), base_(base) {}

const TPropertySetter* TLayoutClass::FindProperty(const AnsiString& path) const {
    // The nearest class wins, so a property registered on a derived class hides the one of the
    // same name in its base.
    for (const TLayoutClass* c = this; c != nullptr; c = c->base_) {
        for (const auto& [name, setter] : c->properties_) {
            if (SameText(name, path)) return &setter;
        }
    }
    return nullptr;
}

TLayoutClass& TLayoutClass::Property(const AnsiString& path, TPropertySetter setter) {
    for (auto& [name, existing] : properties_) {
        if (SameText(name, path)) {
            existing = std::move(setter);
            return *this;
        }
    }
    // Bases are not searched here, so an inherited path is added as an override. Growing the
    // vector can move the setters, which leaves pointers from an earlier FindProperty dangling.
    properties_.emplace_back(path, std::move(setter));
    return *this;
}

TLayoutClass& TLayoutClasses::add(const AnsiString& className, std::type_index type,
                                  TLayoutClass::Factory factory, const AnsiString& baseClassName) {
    const TLayoutClass* base = nullptr;
    if (!baseClassName.empty()) {
        base = Find(baseClassName);
        if (base == nullptr) {
            throw Exception("The layout class " + className + " names the base class " + baseClassName +
                            ", which is not registered.");
        }
    }
    auto entry = std::make_unique<TLayoutClass>(className, type, std::move(factory), base);
    for (auto& existing : classes_) {
        if (SameText(existing->ClassName(), className)) {
            // Classes registered on the old entry keep pointing at it as their base, so
            // replace its contents rather than the object.
            *existing = std::move(*entry);
            return *existing;
        }
    }
    // Entries live on the heap, so base pointers and returned references stay valid when the
    // vector grows.
    classes_.push_back(std::move(entry));
    return *classes_.back();
}

const TLayoutClass* TLayoutClasses::Find(const AnsiString& className) const {
    for (const auto& c : classes_) {
        if (SameText(c->ClassName(), className)) return c.get();
    }
    return nullptr;
}

const TLayoutClass* TLayoutClasses::FindByType(std::type_index type) const {
    // When one C++ type is registered under several names, the entry added first is found.
    for (const auto& c : classes_) {
        if (c->Type() == type) return c.get();
    }
    return nullptr;
}

TLayoutClasses& LayoutClasses() {
    static TLayoutClasses registry = [] {
        TLayoutClasses classes;
        // Works on the local registry because calling LayoutClasses() from here would re-enter the
        // initialisation of the static.
        RegisterPlatformClasses(classes);
        return classes;
    }();
    return registry;
}

// ---- TLayoutContext ----

void TLayoutContext::Fail(const AnsiString& what) const { throw Exception(Where() + " " + what); }

void TLayoutContext::wrongKind(const TLayoutValue& value, TLayoutValue::Kind wanted) const {
    Fail(AnsiString("takes ") + TLayoutValue::KindName(wanted) + ", not " +
         TLayoutValue::KindName(value.kind) + ".");
}

std::int64_t TLayoutContext::AsInteger(const TLayoutValue& value) const {
    if (value.kind != TLayoutValue::Kind::Integer) wrongKind(value, TLayoutValue::Kind::Integer);
    return value.integer;
}

int TLayoutContext::AsInt(const TLayoutValue& value) const {
    const std::int64_t v = AsInteger(value);
    // The limits themselves pass: 2147483647 is taken, 2147483648 fails.
    if (v < INT_MIN || v > INT_MAX) Fail("takes an integer of 32 bits, not " + std::to_string(v) + ".");
    return static_cast<int>(v);
}

bool TLayoutContext::AsBoolean(const TLayoutValue& value) const {
    if (value.kind != TLayoutValue::Kind::Boolean) wrongKind(value, TLayoutValue::Kind::Boolean);
    return value.boolean;
}

// The reference points into the value, so an action passed to Later() needs its own copy, as
// Reference() makes.
const std::string& TLayoutContext::AsIdentifier(const TLayoutValue& value) const {
    if (value.kind != TLayoutValue::Kind::Identifier) wrongKind(value, TLayoutValue::Kind::Identifier);
    return value.text;
}

const std::vector<AnsiString>& TLayoutContext::AsSet(const TLayoutValue& value) const {
    if (value.kind != TLayoutValue::Kind::Set) wrongKind(value, TLayoutValue::Kind::Set);
    return value.members;
}

AnsiString TLayoutContext::AsText(const TLayoutValue& value) const {
    if (value.kind != TLayoutValue::Kind::String) wrongKind(value, TLayoutValue::Kind::String);
    const QString text = QString::fromUtf8(value.text.data(), static_cast<qsizetype>(value.text.size()));
    if (std::optional<AnsiString> bytes = TryFromUnicode(text, GetACP())) return *bytes;
    // The fallback U+FFFD lets the message be built even if no single character is found to blame.
    // Fail never returns, so this path needs no result.
    Fail("holds " + CodePointName(FirstUnencodable(text, GetACP()).value_or(0xFFFD)) + ", which code page " +
         std::to_string(GetACP()) + " cannot hold.");
}
