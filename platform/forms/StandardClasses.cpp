// The platform's classes as layouts name them, with the properties a layout may set.
#include "Button.h"
#include "DBGrid.h"
#include "DBNavigator.h"
#include "Edit.h"
#include "Form.h"
#include "Label.h"
#include "LayoutClasses.h"
#include "OpenDialog.h"

#include "DataSource.h"
#include "Database.h"
#include "Query.h"
#include "Table.h"

namespace {

// The table serves both the lookup and the list of names in addColor's message, so a colour added
// here is accepted and listed at once. It is built on the first call and then shared, which lets
// callers keep pointers to its entries.
const std::vector<std::pair<AnsiString, TColor>>& colorNames() {
    static const std::vector<std::pair<AnsiString, TColor>> names{{"clBlack", clBlack},
                                                                  {"clMaroon", clMaroon},
                                                                  {"clGreen", clGreen},
                                                                  {"clNavy", clNavy},
                                                                  {"clGray", clGray},
                                                                  {"clSilver", clSilver},
                                                                  {"clRed", clRed},
                                                                  {"clBlue", clBlue},
                                                                  {"clWhite", clWhite},
                                                                  {"clWindow", clWindow},
                                                                  {"clWindowText", clWindowText},
                                                                  {"clBtnFace", clBtnFace},
                                                                  {"clBtnText", clBtnText},
                                                                  {"clHighlight", clHighlight},
                                                                  {"clHighlightText", clHighlightText}};
    return names;
}

// A colour property: one of the names above, or an integer 0x00BBGGRR.
template <class T>
void addColor(TLayoutClass& cls, const AnsiString& path, std::function<void(T&, TColor)> set) {
    // The setter is captured by copy because the parameter is gone once addColor returns, while
    // the handler gets its component and value as arguments later.
    cls.Property(path, [set](TComponent& c, const TLayoutValue& v, TLayoutContext& ctx) {
        // The cast to a reference throws std::bad_cast when the component is not a T, so the
        // setter never runs on an object of another class.
        T& target = dynamic_cast<T&>(c);
        // An integer skips the name table and is cast as it stands: 255 is 0x000000FF, which in
        // this byte order is full red with no green or blue.
        if (v.kind == TLayoutValue::Kind::Integer) {
            set(target, static_cast<TColor>(ctx.AsInt(v)));
            return;
        }
        const std::string& name = ctx.AsIdentifier(v);
        const auto* entry = layout_detail::findName(colorNames(), name);
        // The line after this block dereferences the entry, so the handler relies on Fail not
        // returning. The same holds for the charset lookup in addFont.
        if (entry == nullptr) {
            ctx.Fail("takes one of " + layout_detail::nameList(colorNames()) + " or an integer, not " + name +
                     ".");
        }
        set(target, entry->second);
    });
}

// The parts of a font property `prefix` ("Font", "TitleFont"): Charset, Color, Height,
// Name, Size and Style.
template <class T>
void addFont(TLayoutClass& cls, const AnsiString& prefix, TFont& (T::*font)()) {
    using Names = std::vector<std::pair<AnsiString, int>>;
    // Both tables hold int, so one pair type serves fonts' charsets and styles alike, and the
    // handlers cast back to the proper type at the end. Being static, the tables outlive this
    // call, and the lambdas can use them without a capture.
    static const Names charsets{{"ANSI_CHARSET", ANSI_CHARSET},
                                {"DEFAULT_CHARSET", DEFAULT_CHARSET},
                                {"GB2312_CHARSET", GB2312_CHARSET},
                                {"CHINESEBIG5_CHARSET", CHINESEBIG5_CHARSET}};
    // The Style handler combines these values with OR, so it takes them as bit masks and not as
    // positions in a list.
    static const Names styles{{"fsBold", static_cast<int>(TFontStyle::fsBold)},
                              {"fsItalic", static_cast<int>(TFontStyle::fsItalic)},
                              {"fsUnderline", static_cast<int>(TFontStyle::fsUnderline)},
                              {"fsStrikeOut", static_cast<int>(TFontStyle::fsStrikeOut)}};
    // Only the accessor is captured, and the font is looked up from the component at the time of
    // setting, so one handler serves any number of instances. The return type must be spelled out:
    // without it the lambda would return a copy, and the setters below would change that copy
    // instead of the component's font.
    const auto part = [font](TComponent& c) -> TFont& { return (dynamic_cast<T&>(c).*font)(); };
    cls.Property(prefix + ".Charset", [part](TComponent& c, const TLayoutValue& v, TLayoutContext& ctx) {
        const auto* entry = layout_detail::findName(charsets, ctx.AsIdentifier(v));
        if (entry == nullptr) {
            ctx.Fail("takes one of " + layout_detail::nameList(charsets) + ", not " + v.text + ".");
        }
        // Unlike a colour, a charset is taken by name only; there is no branch for a plain
        // integer.
        part(c).SetCharset(static_cast<TFontCharset>(entry->second));
    });
    // addColor hands over a component already cast to T, so this lambda uses the accessor directly
    // and not `part`, which starts from a TComponent. T is given explicitly because it cannot be
    // deduced from a lambda passed where a std::function is expected.
    addColor<T>(cls, prefix + ".Color", [font](T& c, TColor color) { (c.*font)().SetColor(color); });
    cls.Property(prefix + ".Height", [part](TComponent& c, const TLayoutValue& v, TLayoutContext& ctx) {
        part(c).SetHeight(ctx.AsInt(v));
    });
    // Size and Height set the same measure in different units: a size of 18 reads back as a height
    // of -24. If a layout gives both, the one applied last holds.
    cls.Property(prefix + ".Size", [part](TComponent& c, const TLayoutValue& v, TLayoutContext& ctx) {
        part(c).SetSize(ctx.AsInt(v));
    });
    cls.Property(prefix + ".Name", [part](TComponent& c, const TLayoutValue& v, TLayoutContext& ctx) {
        part(c).SetName(ctx.AsText(v));
    });
    cls.Property(prefix + ".Style", [part](TComponent& c, const TLayoutValue& v, TLayoutContext& ctx) {
        // Starting from 0 means the set replaces the old style and does not add to it; an empty
        // set turns bold, italic, underline and strike-out off.
        TFontStyles bits = 0;
        for (const AnsiString& member : ctx.AsSet(v)) {
            const auto* entry = layout_detail::findName(styles, member);
            if (entry == nullptr) {
                ctx.Fail("takes a set of " + layout_detail::nameList(styles) + ", not " + member + ".");
            }
            bits |= static_cast<TFontStyles>(entry->second);
        }
        // The style is set once, after the whole set has been read, so the font is not touched
        // member by member while names are still being checked.
        part(c).SetStyle(bits);
    });
}

// Each class here is registered after the one it names as its parent, and a class lists only the
// properties it adds: TButton gives Caption and OnClick and names TWinControl for the tab
// properties, which in turn names TControl for position, font and colour. Keep the parent first
// when adding a class.
void registerControls(TLayoutClasses& classes) {
    classes.RegisterBase<TComponent>("TComponent");

    // The class is kept in a reference because addFont and addColor are free functions that take
    // it as an argument and cannot be part of the chain.
    TLayoutClass& control = classes.RegisterBase<TControl>("TControl", "TComponent");
    control.Integer("Left", &TControl::SetLeft)
        .Integer("Top", &TControl::SetTop)
        .Integer("Width", &TControl::SetWidth)
        .Integer("Height", &TControl::SetHeight)
        .Boolean("Visible", &TControl::SetVisible)
        .Boolean("Enabled", &TControl::SetEnabled)
        .Boolean("ParentFont", &TControl::SetParentFont)
        .Text("Hint", &TControl::SetHint)
        .Boolean("ShowHint", &TControl::SetShowHint);
    // Changing a control's font turns its ParentFont off, so it matters whether a layout gives
    // ParentFont before or after the parts of Font.
    addFont<TControl>(control, "Font", &TControl::Font);
    addColor<TControl>(control, "Color", [](TControl& c, TColor color) { c.SetColor(color); });

    // TabOrder may be set while the control has no parent yet; TWinControl then holds the number
    // until a parent takes the control in.
    classes.RegisterBase<TWinControl>("TWinControl", "TControl")
        .Integer("TabOrder", &TWinControl::SetTabOrder)
        .Boolean("TabStop", &TWinControl::SetTabStop);

    classes.RegisterBase<TForm>("TForm", "TWinControl")
        .Text("Caption", &TForm::SetCaption)
        .Integer("PixelsPerInch", &TForm::SetPixelsPerInch)
        .Integer("TextHeight", &TForm::SetTextHeight)
        .Boolean("OldCreateOrder", &TForm::SetOldCreateOrder);

    classes.Register<TButton>("TButton", "TWinControl")
        .Text("Caption", &TButton::SetCaption)
        .Event("OnClick", &TButton::SetOnClick);

    // A label descends from TControl directly, so it has no TabOrder or TabStop to set and takes
    // no place in the tab order.
    classes.Register<TLabel>("TLabel", "TControl")
        .Text("Caption", &TLabel::SetCaption)
        .Boolean("AutoSize", &TLabel::SetAutoSize)
        .Boolean("Transparent", &TLabel::SetTransparent);

    classes.Register<TEdit>("TEdit", "TWinControl")
        .Text("Text", &TEdit::SetText)
        .Boolean("ReadOnly", &TEdit::SetReadOnly)
        .Event("OnChange", &TEdit::SetOnChange);

    classes.Register<TOpenDialog>("TOpenDialog", "TComponent")
        .Text("InitialDir", &TOpenDialog::SetInitialDir)
        .Text("Filter", &TOpenDialog::SetFilter)
        .Text("FileName", &TOpenDialog::SetFileName)
        .Text("Title", &TOpenDialog::SetTitle);

    TLayoutClass& grid = classes.Register<TDBGrid>("TDBGrid", "TWinControl");
    grid.Reference("DataSource", &TDBGrid::SetDataSource).Boolean("ReadOnly", &TDBGrid::SetReadOnly);
    // This is the grid's second font: the parts of Font come with TControl, those of TitleFont are
    // added here. The accessor belongs to TDBGrid, so the component is cast to that class.
    addFont<TDBGrid>(grid, "TitleFont", &TDBGrid::TitleFont);

    // The button masks are separate bits, 0 to 9, so that members can be combined: nbFirst with
    // nbLast is 1 | 8 = 9, and all ten together are 1023. SetVisibleButtons receives these bits,
    // so a changed value here has to match what the navigator uses.
    classes.Register<TDBNavigator>("TDBNavigator", "TWinControl")
        .Reference("DataSource", &TDBNavigator::SetDataSource)
        .Boolean("ConfirmDelete", &TDBNavigator::SetConfirmDelete)
        .Set("VisibleButtons", &TDBNavigator::SetVisibleButtons,
             std::vector<std::pair<AnsiString, TButtonSet>>{{"nbFirst", 1u << 0},
                                                            {"nbPrior", 1u << 1},
                                                            {"nbNext", 1u << 2},
                                                            {"nbLast", 1u << 3},
                                                            {"nbInsert", 1u << 4},
                                                            {"nbDelete", 1u << 5},
                                                            {"nbEdit", 1u << 6},
                                                            {"nbPost", 1u << 7},
                                                            {"nbCancel", 1u << 8},
                                                            {"nbRefresh", 1u << 9}});
}

void registerDataComponents(TLayoutClasses& classes) {
    classes.Register<TDataSource>("TDataSource", "TComponent")
        .Reference("DataSet", &TDataSource::SetDataSet)
        .Boolean("AutoEdit", &TDataSource::SetAutoEdit);

    // TDataSet has no properties of its own here; it is registered so that TTable and TQuery have
    // a common class to name as their parent, and it must therefore come before them.
    classes.RegisterBase<TDataSet>("TDataSet", "TComponent");

    classes.Register<TTable>("TTable", "TDataSet")
        .Text("TableName", &TTable::SetTableName)
        .Text("DatabaseName", &TTable::SetDatabaseName)
        .Boolean("ReadOnly", &TTable::SetReadOnly);

    classes.Register<TQuery>("TQuery", "TDataSet")
        .Text("DatabaseName", &TQuery::SetDatabaseName)
        .Boolean("RequestLive", &TQuery::SetRequestLive);

    classes.Register<TDatabase>("TDatabase", "TComponent")
        .Text("DatabaseName", &TDatabase::SetDatabaseName)
        .Text("AliasName", &TDatabase::SetAliasName)
        .Boolean("LoginPrompt", &TDatabase::SetLoginPrompt)
        .Text("SessionName", &TDatabase::SetSessionName);
}

}  // namespace

// The controls must come first: registerControls registers TComponent, which
// registerDataComponents names as the parent of its own classes.
void RegisterPlatformClasses(TLayoutClasses& classes) {
    registerControls(classes);
    registerDataComponents(classes);
}
