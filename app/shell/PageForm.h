#pragma once
// The plain preference pages of the settings sheet (scanning, button, volume,
// pre-touch point, probe assistant, optimisation, measurement, workpiece and
// the two image-mode pages) described without windows: the controls in
// display order with their ids and texts, and one binding per edited value
// from its control to the page's member. A page's window builds its controls
// from the items, fills them from the bindings and reads them back through
// ExchangeFromTexts, which reads typed numbers without regard to the locale
// and refuses a value outside the page's range before any member changes.
//
//   CPScan page(settings);                        // works on its own copy
//   std::vector<PageFieldText> typed = ...;       // what the window shows
//   std::string message;
//   if (page.ExchangeFromTexts(typed, message) != 0) ... // show message, stay
//   changed = page.Store(settings);               // after OK, by the sheet
//
// A value; the GUI thread only.

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "app/shell/PreferencePage.h"

enum class PageItemKind {
    kGroup,      // a group box; the items up to the next kEndGroup sit inside
    kEndGroup,
    kCheck,      // a check box
    kRadio,      // one button of a radio group; a group is a run of kRadio items
    kNumber,     // a number field with its label (labelId) and unit (unitId)
    kNote,       // a static text
    kSlider,     // a slider from minimum to maximum
    kBar,        // a progress bar (the optimisation page's visibility)
    kButton,     // a push button
};

// Decimals of a number field that takes whole numbers only, and of one that
// shows what the value needs ("%.15g").
inline constexpr int kWholeNumber = -1;
inline constexpr int kAnyDecimals = -2;
// The label id of a number field whose label has no control id of its own.
inline constexpr int kUnnamedLabel = -1;

struct PageItem {
    PageItemKind kind;
    int id = 0;
    const char* text = "";   // the control's own text; a number field's label
    int labelId = 0;         // kNumber: the label's control id; 0 shows no label
    int unitId = 0;          // kNumber: the unit's control id, 0 for none
    const char* unit = "";
    double minimum = 0.0;    // kNumber: accepted values (both allowed); kSlider: its range
    double maximum = 0.0;
    int decimals = -1;       // kNumber: shown decimals, kWholeNumber or kAnyDecimals
};

// A page's member as its window sees it: a check box or radio group as int,
// a number as one of the numeric types.
using PageMember = std::variant<int*, uint32_t*, float*, double*>;

struct PageBinding {
    int controlId;   // a radio group's first button
    PageMember member;
};

// What the window read from one control: for a check box "0" or "1", for a
// radio group the index of the checked button, for a number field the text.
struct PageFieldText {
    int controlId;
    std::string text;
};

// The member's value as a number (check boxes and radio groups as int).
double ReadPageMember(const PageMember& member);
// The value as text for its control: numbers with the item's decimals, in C form.
std::string PageMemberText(const PageMember& member, const PageItem* item);

// Reads a number typed into a field: the whole text, blanks around it
// allowed, must be one number written with a point ("12.5", never "12,5"),
// whole when the field takes whole numbers, and between the field's bounds.
// 0 and the value, or PAGEFORM_NUMBER_REFUSED with the message the user is
// told ("Incorrect value entered for 'Time step'\r\nEnter a value between
// 0 and 30000.").
[[nodiscard]] int ReadPageNumber(const std::string& text, const PageItem& field, double& value,
                                 std::string& message);
// The range message of the pages (PreferenceRangeMessage) for bounds that
// need not be whole numbers.
std::string PageRangeMessage(const std::string& label, double minimum, double maximum);

// The common part of the plain pages.
class PageForm : public PreferencePage {
public:
    explicit PageForm(const VornSettings& settings) : PreferencePage(settings) {}

    // The dialog caption, with "::" between a parent page and the page.
    virtual const char* Caption() const = 0;
    virtual std::span<const PageItem> Items() const = 0;
    virtual std::vector<PageBinding> Bindings() = 0;
    // False for a page that applies its access levels on its first display only.
    virtual bool ReappliesLevelsWhenShown() const { return true; }
    // Writes the members back into the settings tree, each value compared
    // before it is written; true when any differed. Access levels stay.
    virtual bool Store(VornSettings& settings) const = 0;
    // The sheet's write-back: Store into its tree.
    void StoreSettings(PreferenceWriteBack& back) override;

    // The item with this control id, or null.
    const PageItem* FindItem(int controlId) const;

    // The members as the window shows them.
    std::vector<PageFieldText> MemberTexts();
    // Takes the window's values: every number is read and checked first;
    // the first one refused leaves every member as it was and returns
    // PAGEFORM_NUMBER_REFUSED with the message. Controls without a binding
    // are ignored.
    [[nodiscard]] int ExchangeFromTexts(const std::vector<PageFieldText>& texts, std::string& message);
};

enum : int {
    PAGEFORM_NUMBER_REFUSED = 159050,
};
