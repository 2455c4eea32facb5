/*
 * Builds the form in a fixed order: the whole text is parsed before anything is created, then the
 * form is named, the object tree is walked, the postponed actions run and the published fields are
 * set last. A Reader serves one read and is itself the context handed to the property setters,
 * which look up handlers and components or postpone work through it. objectName_ and propertyPath_
 * tell which property is being worked on, so they are set before each setter or postponed action
 * runs.
 */
#include "LayoutReader.h"

#include "Exception.h"
#include "Form.h"
#include "LayoutClasses.h"
#include "LayoutParser.h"

#include <functional>
#include <vector>

namespace {

class Reader : public TLayoutContext {
public:
    Reader(TForm& form, const TPublishedTable& published)
        : form_(form), published_(published), context_("Layout of " + published.ClassName()) {}

    void read(std::string_view text) {
        const TLayoutObject root = ParseLayout(text, context_);
        if (!SameText(root.className, published_.ClassName())) {
            throw Exception(context_ + ": the layout describes a " + root.className + ", not a " +
                            published_.ClassName() + ".");
        }
        guarded(root.name, [&] { form_.SetName(root.name); });
        // The form class's own properties when it registered some, else those of TForm.
        const TLayoutClass* formClass = LayoutClasses().Find(published_.ClassName());
        if (formClass == nullptr) formClass = LayoutClasses().Find("TForm");
        build(root, form_, *formClass, &form_);
        // Run only after the whole tree exists, so that a property can refer to a component
        // written further down. The names saved by Later are put back first so that Where reports
        // the property that asked, not the last one built.
        for (Pending& pending : later_) {
            objectName_ = pending.object;
            propertyPath_ = pending.property;
            pending.action(*this);
        }
        bindFields();
    }

    AnsiString Where() const override { return context_ + ": " + objectName_ + "." + propertyPath_; }

    TNotifyEvent Handler(const AnsiString& name) const override {
        const TPublishedTable::HandlerEntry* handler = published_.FindHandler(name);
        if (handler == nullptr) {
            Fail("names the handler " + name + ", which " + published_.ClassName() + " does not publish.");
        }
        return handler->bind(form_);
    }

    TComponent* Component(const AnsiString& name) const override {
        // The form is compared by its own name because FindComponent searches what it owns. A
        // component written further down is not found until build has reached it, so such a lookup
        // belongs in Later.
        TComponent* found = SameText(name, form_.Name()) ? &form_ : form_.FindComponent(name);
        if (found == nullptr) Fail("names " + name + ", which " + form_.Name() + " does not own.");
        return found;
    }

    void Later(std::function<void(TLayoutContext&)> action) override {
        later_.push_back({objectName_, propertyPath_, std::move(action)});
    }

private:
    struct Pending {
        AnsiString object;
        AnsiString property;
        std::function<void(TLayoutContext&)> action;
    };

    // Runs `step`; an Exception from the platform (a refused name, a refused value) gets
    // the layout and the object put in front of its message.
    template <class Step>
    void guarded(const AnsiString& where, Step step) {
        try {
            step();
        } catch (const Exception& e) {
            const AnsiString& message = e.Message();
            // A message that already begins with the context passes unchanged, so the prefix is
            // not doubled. Otherwise "bad value" raised for Button1.Width becomes "Layout of
            // TForm1: Button1.Width: bad value".
            if (message.rfind(context_, 0) == 0) throw;
            throw Exception(context_ + ": " + where + ": " + message);
        }
    }

    // Sets the object's own properties first, then creates its children and recurses. `container`
    // is the nearest TWinControl at or above `component` and becomes the parent of child controls.
    void build(const TLayoutObject& object, TComponent& component, const TLayoutClass& cls,
               TWinControl* container) {
        objectName_ = object.name;
        for (const TLayoutProperty& property : object.properties) {
            propertyPath_ = property.path;
            const TPropertySetter* setter = cls.FindProperty(property.path);
            if (setter == nullptr) {
                throw Exception(context_ + ": " + object.name + "." + property.path +
                                " is not a property of " + cls.ClassName() + ".");
            }
            guarded(object.name + "." + property.path, [&] { (*setter)(component, property.value, *this); });
        }
        for (const TLayoutObject& child : object.children) {
            const TLayoutClass* childClass = LayoutClasses().Find(child.className);
            if (childClass == nullptr) {
                throw Exception(context_ + ": " + child.name + " is of class " + child.className +
                                ", which is not registered.");
            }
            if (!childClass->CanCreate()) {
                throw Exception(context_ + ": " + child.name + " is of class " + child.className +
                                ", which a layout cannot create.");
            }
            TComponent* made = nullptr;
            guarded(child.name, [&] {
                // The form owns each component whatever its depth, which lets form_.FindComponent
                // reach nested ones from Component and bindFields.
                made = childClass->Create(&form_);
                made->SetName(child.name);
            });
            auto* control = dynamic_cast<TControl*>(made);
            if (control != nullptr && container != nullptr) control->SetParent(container);
            auto* childContainer = dynamic_cast<TWinControl*>(made);
            // A child that is not a TWinControl hands its parent's container on: for a control
            // inside a non-visual component inside Panel1, the parent is Panel1.
            build(child, *made, *childClass, childContainer != nullptr ? childContainer : container);
            // The recursive call has overwritten this with the name of the child or one of its
            // descendants.
            objectName_ = object.name;
        }
    }

    void bindFields() {
        // Walks the fields, not the components, so a component without a published field is
        // accepted but a field without a component is an error.
        for (const TPublishedTable::FieldEntry& field : published_.Fields()) {
            TComponent* component = form_.FindComponent(field.name);
            if (component == nullptr) {
                throw Exception(context_ + ": " + published_.ClassName() + " publishes the field " +
                                field.name + ", which the layout does not create.");
            }
            // assign uses dynamic_cast, so a component of a derived class also fits. On a mismatch
            // typeid gives the component's run-time class for the message, with fallback texts for
            // classes that are not registered.
            if (!field.assign(form_, component)) {
                const TLayoutClass* actual = LayoutClasses().FindByType(typeid(*component));
                const TLayoutClass* wanted = LayoutClasses().FindByType(field.type);
                throw Exception(
                    context_ + ": " + field.name + " is a " +
                    (actual != nullptr ? actual->ClassName() : AnsiString("component of another class")) +
                    ", but " + published_.ClassName() + " publishes it as a " +
                    (wanted != nullptr ? wanted->ClassName() : AnsiString(field.type.name())) + ".");
            }
        }
    }

    TForm& form_;
    const TPublishedTable& published_;
    AnsiString context_;
    AnsiString objectName_;
    AnsiString propertyPath_;
    std::vector<Pending> later_;
};

}  // namespace

void ReadLayout(TForm& form, std::string_view layoutUtf8, const TPublishedTable& published) {
    Reader(form, published).read(layoutUtf8);
}
