#pragma once
// The settings sheet: "Vorn Settings", a tree of the page captions on the
// left ("Parent::Child" nests) and the chosen page on the right, with OK and
// Cancel. A page that refuses to be left (a value out of its range) keeps
// the tree on it, and OK then waits. The sheet only shows the pages; what
// OK and Cancel do to the settings is SettingsSheetState's.
//
// GUI thread only; modal. It owns its pages.

#include <QDialog>
#include <memory>
#include <vector>

#include "app/gui/PreferencePageList.h"

class PreferencePage;
class PreferencePageWidget;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

class VornSettingsSheet : public QDialog {
    Q_OBJECT
public:
    // scale: the screen's scale factor (the tree's width grows with it).
    VornSettingsSheet(const PreferenceSheetInputs& inputs, double scale, QWidget* parent = nullptr,
                      std::span<const PreferencePageEntry> entries = PreferencePageEntries());
    ~VornSettingsSheet() override;

    // Shows the page of that number; the first page when there is none.
    void SelectPage(int index);
    // Null for a number without a page.
    PreferencePageWidget* Page(int index) const;
    PreferencePageWidget* CurrentPage() const;
    // The pages' values, in the sheet's order.
    std::vector<PreferencePage*> Models() const;
    QTreeWidget* Tree() const { return m_tree; }

    void accept() override;

private:
    struct SheetPage {
        int index;
        PreferencePageWidget* widget;   // child of the stack
        QTreeWidgetItem* item;          // owned by the tree
    };
    void OnItemChosen(QTreeWidgetItem* item, QTreeWidgetItem* previous);
    const SheetPage* FindByItem(const QTreeWidgetItem* item) const;
    void Show(const SheetPage& page);
    void MarkShownPageLater();

    QTreeWidget* m_tree;
    QStackedWidget* m_stack;
    std::vector<SheetPage> m_pages;
    const SheetPage* m_current = nullptr;
};
