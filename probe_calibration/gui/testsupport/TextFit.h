/*
 * Walks a window's widget tree and compares the width each text needs with the width the widget's
 * style leaves for it. CutTexts picks one check function per visible widget by its class. The
 * checks work out needed and available pixels and append a line made by Describe to one shared
 * vector, which is the whole result. Closed menus are not visible widgets, so they are reached
 * through the menu bar's actions instead. Nothing is resized or changed to fit: geometry is read
 * as the last layout left it.
 */
#pragma once
// For window tests: finds the texts a window cuts. Every visible label,
// button, check box, radio button, tool button with text, group box title,
// combo box entry, item of a list or tree, header section, menu bar entry
// and menu entry (submenus included) is measured in its widget's font
// against the room its widget gives it; each text that does not fit is
// described in one line. Shown windows only: lay the window out (show it
// and process events) first.
//
//   window.show();
//   QApplication::processEvents();
//   const std::vector<std::string> cut = CutTexts(window);
//   EXPECT_TRUE(cut.empty()) << JoinCutTexts(cut);
//
// Header only, for the window tests of any folder. GUI thread only.

#include <algorithm>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>

namespace textfit {

// Builds the line a failing test prints, for instance: QPushButton okButton "Save" needs 62 px,
// has 58. Callers may append a suffix such as " high", so the room stays the last item.
inline std::string Describe(const QWidget& widget, const QString& text, int needed, int room)
{
    // The meta object knows a subclass by its own name only if it has Q_OBJECT; otherwise the
    // nearest base that has it is named.
    QString name = QString::fromLatin1(widget.metaObject()->className());
    if (!widget.objectName().isEmpty()) name += " " + widget.objectName();
    return (name + " \"" + text + "\" needs " + QString::number(needed) + " px, has " + QString::number(room))
        .toStdString();
}

// The text as drawn: mnemonic marks gone, tabs expanded.
inline int TextWidth(const QFontMetrics& metrics, const QString& text)
{
    // The rectangle is far larger than a text will need, so it does not influence the result. With
    // these flags "&File" is as wide as "File", and "&&" counts as one ampersand. A text with line
    // breaks gives the width of its widest line.
    return metrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::TextShowMnemonic | Qt::TextExpandTabs, text).width();
}

inline int TextHeight(const QFontMetrics& metrics, const QString& text)
{
    return metrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::TextShowMnemonic | Qt::TextExpandTabs, text).height();
}

// A plain label draws a tab as one blank; one with the property
// "expandsTabs" moves the text after it to the next tab stop.
inline void CheckLabel(const QLabel& label, std::vector<std::string>& cut)
{
    // Rich text is laid out by a text document, so plain font metrics would give a wrong size. A
    // text that merely looks like markup is skipped as well.
    if (label.text().isEmpty() || Qt::mightBeRichText(label.text()) || label.textFormat() == Qt::RichText) return;
    const QFontMetrics metrics(label.font());
    const bool expandsTabs = label.property("expandsTabs").toBool();
    QRect room = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
    // An indent that was not set is -1; taken as it is, it would widen the room by a pixel.
    const int indent = std::max(label.indent(), 0);
    room.setWidth(room.width() - indent);
    // A label without a buddy draws an ampersand as a character, so it has to count in the width;
    // with a buddy it marks the mnemonic and takes no room.
    const int flags = (expandsTabs ? Qt::TextExpandTabs : 0) | (label.wordWrap() ? Qt::TextWordWrap : 0) |
                      (label.buddy() != nullptr ? Qt::TextShowMnemonic : 0);
    // The room's width is the wrapping width. A wrapped text is therefore too wide only if a part
    // that cannot be broken is, and otherwise shows its lack of room in height: two lines of 16 px
    // in a label 20 px high are reported as needing 32, having 20 high.
    const QRect needed = metrics.boundingRect(QRect(0, 0, room.width(), 100000), flags, label.text());
    if (needed.width() > room.width()) cut.push_back(Describe(label, label.text(), needed.width(), room.width()));
    else if (needed.height() > room.height())
        cut.push_back(Describe(label, label.text(), needed.height(), room.height()) + " high");
}

inline void CheckButton(const QAbstractButton& button, std::vector<std::string>& cut)
{
    if (button.text().isEmpty()) return;
    const QFontMetrics metrics(button.font());
    const int textWidth = TextWidth(metrics, button.text());
    int room = 0;
    // An icon costs its width plus a 4 px gap to the text: 16 px counts as 20.
    int icon = button.icon().isNull() ? 0 : button.iconSize().width() + 4;
    if (const auto* check = qobject_cast<const QCheckBox*>(&button)) {
        // The widget's own initStyleOption is protected, so the option is filled by hand with what
        // the style needs to find the room beside the indicator.
        QStyleOptionButton option;
        option.initFrom(check);
        room = check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check).width();
    } else if (const auto* radio = qobject_cast<const QRadioButton*>(&button)) {
        QStyleOptionButton option;
        option.initFrom(radio);
        room = radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio).width();
    } else if (const auto* push = qobject_cast<const QPushButton*>(&button)) {
        QStyleOptionButton option;
        option.initFrom(push);
        // Flatness and a menu can change the contents rectangle a style returns, so both are set
        // before it is asked.
        option.features = push->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
        if (push->menu() != nullptr) option.features |= QStyleOptionButton::HasMenu;
        room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push).width();
        // The menu arrow stands inside the contents rectangle, so its width is not available to
        // the text.
        if (push->menu() != nullptr) room -= push->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, push);
    } else if (const auto* tool = qobject_cast<const QToolButton*>(&button)) {
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly) return;
        // Text beside an icon shares its row; text alone or under the icon has the full width, so
        // the icon drops out of the sum.
        if (tool->toolButtonStyle() != Qt::ToolButtonTextBesideIcon) icon = 0;
        room = tool->width() - 2 * tool->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, tool);
    } else {
        room = button.contentsRect().width();
    }
    // An exact fit passes: a 60 px text with a 16 px icon needs 80, which is cut at a room of 79
    // but not at 80.
    if (textWidth + icon > room) cut.push_back(Describe(button, button.text(), textWidth + icon, room));
}

inline void CheckGroupBox(const QGroupBox& box, std::vector<std::string>& cut)
{
    if (box.title().isEmpty()) return;
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    // The style can derive the label's rectangle from the title, so the title is set before the
    // query, as is the check box that takes room beside it.
    option.text = box.title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    if (box.isCheckable()) option.subControls |= QStyle::SC_GroupBoxCheckBox;
    const int room = box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box).width();
    const int needed = TextWidth(QFontMetrics(box.font()), box.title());
    if (needed > room) cut.push_back(Describe(box, box.title(), needed, room));
}

inline void CheckComboBox(const QComboBox& combo, std::vector<std::string>& cut)
{
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.editable = combo.isEditable();
    option.frame = combo.hasFrame();
    const int room =
        combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo).width();
    const QFontMetrics metrics(combo.font());
    // Each entry is measured, not just the current one, because the user may choose any of them
    // and the closed box must then show it.
    for (int i = 0; i < combo.count(); ++i) {
        const QString text = combo.itemText(i);
        const int icon = combo.itemIcon(i).isNull() ? 0 : combo.iconSize().width() + 4;
        // Entries have no mnemonics, so the plain advance is used and an ampersand counts as a
        // character.
        const int needed = metrics.horizontalAdvance(text) + icon;
        if (needed > room) cut.push_back(Describe(combo, text, needed, room));
    }
}

// The items the view shows now (a tree's expanded ones), each against the
// part of its cell the viewport shows.
inline void CheckItemView(const QAbstractItemView& view, std::vector<std::string>& cut)
{
    const QAbstractItemModel* model = view.model();
    if (model == nullptr) return;
    const auto* tree = qobject_cast<const QTreeView*>(&view);
    const int viewportWidth = view.viewport()->width();
    // Serves as a queue: it starts with the invisible root and grows by expanded items while the
    // loop runs. The limit of 1000 parents bounds the walk on a huge tree.
    std::vector<QModelIndex> parents{QModelIndex()};
    for (size_t at = 0; at < parents.size() && at < 1000; ++at) {
        // Copied rather than referenced, since push_back below may move the vector's elements.
        const QModelIndex parent = parents[at];
        for (int row = 0; row < model->rowCount(parent); ++row) {
            for (int column = 0; column < model->columnCount(parent); ++column) {
                const QModelIndex index = model->index(row, column, parent);
                const QString text = index.data(Qt::DisplayRole).toString();
                const QRect cell = view.visualRect(index);
                if (cell.isEmpty()) continue;   // hidden, or scrolled out of its column's view
                if (!text.isEmpty()) {
                    QStyleOptionViewItem option;
                    option.initFrom(view.viewport());
                    option.font = view.font();
                    // A view without an icon size of its own returns an invalid one; 16 by 16
                    // stands in for it.
                    option.decorationSize = view.iconSize().isValid() ? view.iconSize() : QSize(16, 16);
                    option.features = QStyleOptionViewItem::HasDisplay;
                    if (!index.data(Qt::DecorationRole).isNull())
                        option.features |= QStyleOptionViewItem::HasDecoration;
                    // The delegate's hint includes its margins and the decoration, so nothing is
                    // added here.
                    const int needed = view.itemDelegateForIndex(index)->sizeHint(option, index).width();
                    // QRect::right() is the last pixel inside, hence the + 1. In a viewport 200 px
                    // wide, a cell 80 px wide starting at 150 has min(230, 200) - 150 = 50 px.
                    const int room = std::min(cell.right() + 1, viewportWidth) - std::max(cell.left(), 0);
                    // A wide list scrolls sideways: only its first column's left edge is fixed.
                    if (needed > room && cell.left() >= 0)
                        cut.push_back(Describe(view, text, needed, room));
                }
                // Children hang on column 0, so asking there queues a row once. An item with an
                // empty cell does not get this far, so its children are not visited.
                if (column == 0 && tree != nullptr && tree->isExpanded(index)) parents.push_back(index);
            }
        }
    }
}

inline void CheckHeader(const QHeaderView& header, std::vector<std::string>& cut)
{
    const QAbstractItemModel* model = header.model();
    if (model == nullptr || header.isHidden()) return;
    const int count = header.orientation() == Qt::Horizontal ? model->columnCount() : model->rowCount();
    // Sections are logical indexes for the hidden state, text and size alike, so columns the user
    // has moved still match their texts.
    for (int section = 0; section < count; ++section) {
        if (header.isSectionHidden(section)) continue;
        const QString text = model->headerData(section, header.orientation(), Qt::DisplayRole).toString();
        if (text.isEmpty()) continue;
        QStyleOptionHeader option;
        option.initFrom(&header);
        option.section = section;
        option.text = text;
        option.fontMetrics = QFontMetrics(header.font());
        const int margins = 2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, &option, &header);
        const int needed = TextWidth(QFontMetrics(header.font()), text) + margins;
        const int room = header.sectionSize(section);
        if (needed > room) cut.push_back(Describe(header, text, needed, room));
    }
}

// A menu's entries against the width the menu takes (it sizes itself to its
// widest entry unless something holds it narrower).
inline void CheckMenu(QMenu& menu, std::vector<std::string>& cut, int depth = 0)
{
    // A menu that was not yet shown may lack its final font and style; polishing first makes the
    // metrics below the ones it will be drawn with.
    menu.ensurePolished();
    const QFontMetrics metrics(menu.font());
    const int room = menu.sizeHint().width();
    const int frame = 2 * menu.style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, &menu) +
                      2 * menu.style()->pixelMetric(QStyle::PM_MenuHMargin, nullptr, &menu);
    const int widest = std::max(menu.maximumWidth(), 0);
    for (QAction* action : menu.actions()) {
        if (action->isSeparator() || !action->isVisible()) continue;
        const int needed = TextWidth(metrics, action->text()) + frame;
        // With a size hint of 180 and a maximum width of 120, an entry needing 150 is reported as
        // having 120; without the maximum it fits.
        const int width = std::min(room, widest);
        if (needed > width) cut.push_back(Describe(menu, action->text(), needed, width));
        // The depth limit ends the recursion even if a menu contains itself.
        if (action->menu() != nullptr && depth < 8) CheckMenu(*action->menu(), cut, depth + 1);
    }
}

inline void CheckMenuBar(QMenuBar& bar, std::vector<std::string>& cut)
{
    const QFontMetrics metrics(bar.font());
    for (QAction* action : bar.actions()) {
        if (!action->isVisible() || action->isSeparator()) continue;
        // In a bar 300 px wide, an entry at 250 that is 50 wide ends at pixel 299 and is on the
        // bar; one pixel more and it is reported with a room of 0.
        const QRect place = bar.actionGeometry(action);
        const int needed = TextWidth(metrics, action->text());
        // An entry the bar has no room for at all moves into its extension menu.
        if (place.isEmpty() || place.right() >= bar.width())
            cut.push_back(Describe(bar, action->text(), needed, 0) + " (not on the bar)");
        else if (needed > place.width()) cut.push_back(Describe(bar, action->text(), needed, place.width()));
        // Runs for an entry that is off the bar too, since its menu can still be opened.
        if (action->menu() != nullptr) CheckMenu(*action->menu(), cut);
    }
}

}  // namespace textfit

// The texts root and the widgets below it cut, one line each.
inline std::vector<std::string> CutTexts(QWidget& root)
{
    std::vector<std::string> cut;
    QList<QWidget*> widgets = root.findChildren<QWidget*>();
    // findChildren returns descendants at every depth but not root itself, which may be a label or
    // button too.
    widgets.prepend(&root);
    for (QWidget* widget : widgets) {
        // A widget on a hidden page, such as a tab that is not current, is skipped; bring each
        // page to the front and call again to cover it.
        if (!widget->isVisible()) continue;
        // The first matching class wins. QHeaderView is itself a QAbstractItemView, so the header
        // has to be asked for before the view, or its sections would be checked as items.
        if (auto* label = qobject_cast<QLabel*>(widget)) textfit::CheckLabel(*label, cut);
        else if (auto* button = qobject_cast<QAbstractButton*>(widget)) textfit::CheckButton(*button, cut);
        else if (auto* box = qobject_cast<QGroupBox*>(widget)) textfit::CheckGroupBox(*box, cut);
        else if (auto* combo = qobject_cast<QComboBox*>(widget)) textfit::CheckComboBox(*combo, cut);
        else if (auto* header = qobject_cast<QHeaderView*>(widget)) textfit::CheckHeader(*header, cut);
        else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) textfit::CheckItemView(*view, cut);
        else if (auto* bar = qobject_cast<QMenuBar*>(widget)) textfit::CheckMenuBar(*bar, cut);
    }
    return cut;
}

inline std::string JoinCutTexts(const std::vector<std::string>& cut)
{
    std::string text;
    // Each line ends in a line break; an empty list gives an empty string.
    for (const std::string& line : cut) text += line + "\n";
    return text;
}
