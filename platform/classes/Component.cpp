/*
 * Keeps the ownership tree and the notification lists that let components refer to one another
 * without dangling. Construction appends a component to its owner's list; destruction deletes the
 * owned components, then tells those on its notification list, then leaves the owner. A
 * notification request is stored in both components, so whichever goes first can take itself out
 * of the other's list.
 */
#include "Component.h"

#include "Exception.h"

#include <algorithm>
#include <cctype>

namespace {

bool isIdentifier(const AnsiString& s) {
    if (s.empty()) return false;
    const auto identStart = [](unsigned char c) { return std::isalpha(c) || c == '_'; };
    if (!identStart(static_cast<unsigned char>(s[0]))) return false;
    return std::all_of(s.begin() + 1, s.end(), [&](char c) {
        const auto u = static_cast<unsigned char>(c);
        return identStart(u) || std::isdigit(u);
    });
}

void eraseOne(std::vector<TComponent*>& list, TComponent* item) {
    const auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
}

}  // namespace

bool SameText(const AnsiString& a, const AnsiString& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

TComponent::TComponent(TComponent* owner) {
    if (owner != nullptr) owner->insertComponent(this);
}

TComponent::~TComponent() {
    destroying_ = true;
    // back() is read afresh on each pass because the delete shrinks the list through
    // removeComponent.
    while (!components_.empty()) {
        delete components_.back();  // its destructor removes it from components_
    }
    // Copy: a notified component may drop its own request while being told.
    const std::vector<TComponent*> notifies = freeNotifies_;
    for (TComponent* other : notifies) {
        // Erased from the other side first, so that it holds no pointer to this component by the
        // time it is told.
        eraseOne(other->freeNotifies_, this);
        other->Notification(this, TOperation::opRemove);
    }
    if (owner_ != nullptr) owner_->removeComponent(this);
}

void TComponent::SetName(const AnsiString& name) {
    if (name == name_) return;
    if (!name.empty() && !isIdentifier(name)) {
        throw Exception("'" + name + "' is not a valid component name.");
    }
    if (owner_ != nullptr && !name.empty()) {
        const TComponent* other = owner_->FindComponent(name);
        // Finding the component itself is no clash, so "Button1" can be renamed to "button1".
        if (other != nullptr && other != this) {
            throw Exception("A component named " + name + " already exists.");
        }
    }
    name_ = name;
}

TComponent* TComponent::FindComponent(const AnsiString& name) const {
    if (name.empty()) return nullptr;
    for (TComponent* c : components_) {
        if (SameText(c->name_, name)) return c;
    }
    return nullptr;
}

void TComponent::FreeNotification(TComponent* component) {
    if (component == nullptr || component == this) return;
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end()) {
        freeNotifies_.push_back(component);
        // Being stored on both sides, the request also makes `component` hear of it when the asker
        // is destroyed first.
        component->freeNotifies_.push_back(this);
    }
}

void TComponent::RemoveFreeNotification(TComponent* component) {
    if (component == nullptr) return;
    eraseOne(freeNotifies_, component);
    eraseOne(component->freeNotifies_, this);
}

void TComponent::Notification(TComponent* component, TOperation operation) {
    if (operation == TOperation::opRemove) RemoveFreeNotification(component);
}

void TComponent::insertComponent(TComponent* component) {
    components_.push_back(component);
    component->owner_ = this;
    // Runs inside the new component's base constructor: its name is still empty and its derived
    // part is not yet built.
    Notification(component, TOperation::opInsert);
}

void TComponent::removeComponent(TComponent* component) {
    eraseOne(components_, component);
    component->owner_ = nullptr;
    // An owner in its own destructor has already lost its derived part, so it is not told of the
    // components it deletes.
    if (!destroying_) Notification(component, TOperation::opRemove);
}
