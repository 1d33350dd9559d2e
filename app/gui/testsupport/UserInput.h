#pragma once
// A window test's hands: each control moved as a user moves it, with mouse
// events and key presses on the real widget (QTest), never a setter. A
// slider is dragged by its handle, clicked on its groove or stepped with the
// arrow keys; a check box or radio button is clicked on its indicator; a
// field is clicked into, its text selected and typed over; a list is stepped
// with the arrow keys until it shows the entry, or a name is typed into its
// field and confirmed with Enter.
//
// The widget must be shown (its window exposed) for the positions to hold.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QStyleOptionToolButton>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <string>

// Where the slider's handle sits when the slider shows the value.
inline QPoint SliderHandleCentre(const QSlider& slider, int value)
{
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = slider.orientation();
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.tickPosition = slider.tickPosition();
    option.tickInterval = slider.tickInterval();
    option.upsideDown = slider.invertedAppearance() != (slider.orientation() == Qt::Vertical);
    option.direction = slider.layoutDirection();
    option.singleStep = slider.singleStep();
    option.pageStep = slider.pageStep();
    option.sliderPosition = value;
    option.sliderValue = value;
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    return slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider).center();
}

// Takes the handle where it is and lets it go where it shows the value.
inline void DragSlider(QSlider& slider, int value)
{
    const QPoint from = SliderHandleCentre(slider, slider.value());
    const QPoint to = SliderHandleCentre(slider, value);
    QTest::mousePress(&slider, Qt::LeftButton, {}, from);
    QTest::mouseMove(&slider, (from + to) / 2);
    QTest::mouseMove(&slider, to);
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, to);
}

// A click on the groove where the handle would show the value (away from
// the handle).
inline void ClickSliderGroove(QSlider& slider, int value)
{
    QTest::mouseClick(&slider, Qt::LeftButton, {}, SliderHandleCentre(slider, value));
}

// A click on the box or the round button of a check box or radio button, on
// the middle of any other button.
inline void ClickButton(QAbstractButton& button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    QRect indicator;
    if (qobject_cast<QCheckBox*>(&button) != nullptr) {
        indicator = button.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &button);
    } else if (qobject_cast<QRadioButton*>(&button) != nullptr) {
        indicator = button.style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, &button);
    }
    QTest::mouseClick(&button, Qt::LeftButton, {}, indicator.isValid() ? indicator.center() : button.rect().center());
}

// Clicks into the field, selects what it holds (Home, Shift+End) and types
// the text over it.
inline void TypeInto(QLineEdit& field, const QString& text)
{
    QTest::mouseClick(&field, Qt::LeftButton, {}, field.rect().center());
    QTest::keyClick(&field, Qt::Key_Home);
    QTest::keyClick(&field, Qt::Key_End, Qt::ShiftModifier);
    if (text.isEmpty()) {
        QTest::keyClick(&field, Qt::Key_Delete);
        return;
    }
    QTest::keyClicks(&field, text);
}

// Steps the list with the arrow keys until it shows the entry; false when
// it holds no such entry.
inline bool ChooseInList(QComboBox& list, const QString& entry)
{
    const int wanted = list.findText(entry);
    if (wanted < 0) return false;
    list.setFocus();   // as the user's click on it would
    for (int step = 0; step < list.count() && list.currentIndex() != wanted; ++step) {
        QTest::keyClick(&list, list.currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
    }
    return list.currentIndex() == wanted;
}

// Types a name into the field of an editable list (clicked into, its text
// selected and typed over) and confirms it with Enter.
inline void TypeIntoList(QComboBox& list, const QString& text)
{
    TypeInto(*list.lineEdit(), text);
    QTest::keyClick(list.lineEdit(), Qt::Key_Return);
}

// What the control shows: "1" or "0" for a check box or radio button, the
// value of a slider, the text of a field or of a list's shown entry.
inline std::string ShownText(const QWidget& control)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) return button->isChecked() ? "1" : "0";
    if (const auto* slider = qobject_cast<const QSlider*>(&control)) return std::to_string(slider->value());
    if (const auto* field = qobject_cast<const QLineEdit*>(&control)) return field->text().toStdString();
    if (const auto* list = qobject_cast<const QComboBox*>(&control)) return list->currentText().toStdString();
    return "?";
}

// Shows the widget's window and makes it the active one, as the user's click
// on it would: only in an active window does the focus move, so that a field
// the user leaves reports it (editingFinished) and a page checks it.
[[nodiscard]] inline bool ShowActive(QWidget& widget)
{
    QWidget& window = *widget.window();
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// A click on the tree's entry, scrolled into sight first.
inline void ClickTreeItem(QTreeWidget& tree, QTreeWidgetItem& item)
{
    tree.scrollToItem(&item);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(&item).center());
}

// A click on the check box of a checkable item in a list, table or tree;
// the item's cell must lie in view.
inline void ClickItemCheck(QAbstractItemView& view, const QModelIndex& index)
{
    QStyleOptionViewItem option;
    option.initFrom(view.viewport());
    option.rect = view.visualRect(index);
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    option.text = index.data(Qt::DisplayRole).toString();
    if (!option.text.isEmpty()) option.features |= QStyleOptionViewItem::HasDisplay;
    option.checkState = index.data(Qt::CheckStateRole).value<Qt::CheckState>();
    option.index = index;
    option.widget = &view;
    const QRect box = view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, box.isValid() ? box.center() : option.rect.center());
}

// A press on the arrow of a tool button that opens its menu beside the
// button's own action. The menu runs until it closes: whatever the user
// does in it must be under way (a timer) before the press.
inline void PressMenuArrow(QToolButton& button)
{
    QStyleOptionToolButton option;
    option.initFrom(&button);
    option.subControls = QStyle::SC_ToolButton | QStyle::SC_ToolButtonMenu;
    option.features = QStyleOptionToolButton::MenuButtonPopup | QStyleOptionToolButton::HasMenu;
    const QRect arrow = button.style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu, &button);
    QTest::mousePress(&button, Qt::LeftButton, {}, arrow.center());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, arrow.center());
}

// The chain of menus from the menu down to the one that holds the entry;
// empty when none does.
inline QList<QMenu*> MenuPathTo(QMenu& menu, const QAction& entry)
{
    if (menu.actions().contains(&entry)) return {&menu};
    for (QAction* item : menu.actions()) {
        if (item->menu() == nullptr) continue;
        QList<QMenu*> path = MenuPathTo(*item->menu(), entry);
        if (path.isEmpty()) continue;
        path.prepend(&menu);
        return path;
    }
    return {};
}

// Opens the menu of the bar that holds the entry with a click on its title,
// clicks through its submenus and clicks the entry; false when no menu of
// the bar holds it, a menu did not open or the entry took no click. An entry that opens a modal
// window runs it before this returns: whatever the user does there must be
// under way (a timer).
inline bool ClickMenuEntry(QMenuBar& bar, QAction& entry)
{
    for (QAction* title : bar.actions()) {
        if (title->menu() == nullptr) continue;
        const QList<QMenu*> path = MenuPathTo(*title->menu(), entry);
        if (path.isEmpty()) continue;
        QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.actionGeometry(title).center());
        for (qsizetype i = 0; i < path.size(); ++i) {
            QMenu* menu = path[i];
            // A submenu opens a moment after the click on its entry.
            if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000)) return false;
            QAction* next = i + 1 < path.size() ? path[i + 1]->menuAction() : &entry;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(next).center());
        }
        // A disabled entry takes no click and leaves the menus open: the user
        // gives up with Escape.
        if (path.last()->isVisible()) {
            for (qsizetype i = path.size() - 1; i >= 0; --i) {
                if (path[i]->isVisible()) QTest::keyClick(path[i], Qt::Key_Escape);
            }
            return false;
        }
        return true;
    }
    return false;
}

// A click on the standard button (OK, Cancel ...) of the dialog's button
// box; false when the dialog shows no such button.
inline bool ClickDialogButton(QDialog& dialog, QDialogButtonBox::StandardButton which)
{
    for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>()) {
        if (QPushButton* button = box->button(which); button != nullptr && button->isVisible()) {
            ClickButton(*button);
            return true;
        }
    }
    return false;
}
