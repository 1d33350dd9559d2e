#pragma once
// For window tests: finds the texts a window cuts. Every label (a word-wrapped
// one by the height its wrapped text takes), button, check box, radio button,
// tool button with text, group box title, drop-down entry (each of them, not
// only the current one), progress bar text, list, tree or table entry, header
// section, menu bar entry and menu entry (submenus included) that the window
// shows is measured in its widget's font against the room its widget gives
// it; each text that does not fit is described in one line, naming the
// widget's class (and object name), the text and the pixels needed and given.
// Shown windows only: lay the window out (show it and process events) first.
//
//   window.show();
//   QApplication::processEvents();
//   const std::vector<std::string> cut = CutTexts(window);
//   EXPECT_TRUE(cut.empty()) << JoinCutTexts(cut);
//
// Header only, for the window tests of every folder. GUI thread only.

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
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>

namespace text_fit_internal {

inline std::string Finding(const QWidget& widget, const QString& text, int needed, int given, const char* what = "wide")
{
    QString name = QString::fromLatin1(widget.metaObject()->className());
    if (!widget.objectName().isEmpty()) name += u' ' + widget.objectName();
    return (name + " \"" + text + "\" needs " + QString::number(needed) + " px " + what + ", has " +
            QString::number(given))
        .toStdString();
}

// The text as drawn on one line: mnemonic marks gone ("&Delete" shows
// "Delete"), tabs expanded.
inline QSize ShownSize(const QFontMetrics& metrics, const QString& text)
{
    return metrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::TextShowMnemonic | Qt::TextExpandTabs, text).size();
}

// A label shows its mnemonic marks as they are unless it has a buddy, and
// draws a tab as one blank; one with the property "expandsTabs" moves the
// text after a tab to the next tab stop.
inline void CheckLabel(const QLabel& label, std::vector<std::string>& cut)
{
    const QString text = label.text();
    if (text.isEmpty() || !label.pixmap().isNull()) return;
    const int margin = label.margin();
    QRect room = label.contentsRect().adjusted(margin, margin, -margin, -margin);
    int indent = label.indent();
    if (indent < 0 && label.frameWidth() > 0) indent = label.fontMetrics().horizontalAdvance(u'x') / 2;
    if (indent > 0 && label.alignment().testAnyFlags(Qt::AlignLeft | Qt::AlignRight))
        room.setWidth(room.width() - indent);
    const bool rich = label.textFormat() == Qt::RichText ||
                      (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    QSize needed;
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(label.font());
        document.setDocumentMargin(0);
        document.setHtml(text);
        if (label.wordWrap()) document.setTextWidth(room.width());
        needed = document.size().toSize();
    } else {
        const int flags = (label.property("expandsTabs").toBool() ? Qt::TextExpandTabs : 0) |
                          (label.wordWrap() ? Qt::TextWordWrap : 0) |
                          (label.buddy() != nullptr ? Qt::TextShowMnemonic : 0);
        needed = label.fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000), flags, text).size();
    }
    if (needed.width() > room.width()) cut.push_back(Finding(label, text, needed.width(), room.width()));
    if (needed.height() > room.height()) cut.push_back(Finding(label, text, needed.height(), room.height(), "high"));
}

inline void CheckButton(const QAbstractButton& button, std::vector<std::string>& cut)
{
    const QString text = button.text();
    if (text.isEmpty()) return;
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = text;
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    int icon = button.icon().isNull() ? 0 : button.iconSize().width() + 4;
    QRect room;
    if (qobject_cast<const QCheckBox*>(&button) != nullptr) {
        room = button.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &button);
    } else if (qobject_cast<const QRadioButton*>(&button) != nullptr) {
        room = button.style()->subElementRect(QStyle::SE_RadioButtonContents, &option, &button);
    } else if (const auto* push = qobject_cast<const QPushButton*>(&button)) {
        if (push->isFlat()) option.features |= QStyleOptionButton::Flat;
        if (push->menu() != nullptr) option.features |= QStyleOptionButton::HasMenu;
        room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
        if (push->menu() != nullptr) {
            room.setWidth(room.width() - push->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, push));
        }
    } else if (const auto* tool = qobject_cast<const QToolButton*>(&button)) {
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly) return;
        if (tool->toolButtonStyle() != Qt::ToolButtonTextBesideIcon) icon = 0;
        const int frame = tool->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, tool);
        room = tool->rect().adjusted(frame, frame, -frame, -frame);
    } else {
        room = button.contentsRect();
    }
    const QSize shown = ShownSize(button.fontMetrics(), text);
    if (shown.width() + icon > room.width()) cut.push_back(Finding(button, text, shown.width() + icon, room.width()));
    if (shown.height() > room.height()) cut.push_back(Finding(button, text, shown.height(), room.height(), "high"));
}

// The title from where the style puts it to the box's right edge.
inline void CheckGroupBox(const QGroupBox& box, std::vector<std::string>& cut)
{
    const QString title = box.title();
    if (title.isEmpty()) return;
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = title;
    option.textAlignment = box.alignment();
    option.lineWidth = 1;
    option.features = box.isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    if (box.isCheckable()) option.subControls |= QStyle::SC_GroupBoxCheckBox;
    const QRect place = box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
    const int given = box.width() - std::max(place.left(), 0);
    const int needed = ShownSize(box.fontMetrics(), title).width();
    if (needed > given) cut.push_back(Finding(box, title, needed, given));
}

// Every entry, not only the current one: the user may pick any of them.
inline void CheckComboBox(const QComboBox& combo, std::vector<std::string>& cut)
{
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.editable = combo.isEditable();
    option.frame = combo.hasFrame();
    const int given =
        combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo).width();
    for (int i = 0; i < combo.count(); ++i) {
        const QString text = combo.itemText(i);
        const int icon = combo.itemIcon(i).isNull() ? 0 : combo.iconSize().width() + 4;
        const int needed = combo.fontMetrics().horizontalAdvance(text) + icon;
        if (needed > given) cut.push_back(Finding(combo, text, needed, given));
    }
}

inline void CheckProgressBar(const QProgressBar& bar, std::vector<std::string>& cut)
{
    if (!bar.isTextVisible() || bar.orientation() != Qt::Horizontal) return;
    const QString text = bar.text();
    if (text.isEmpty()) return;
    const int needed = bar.fontMetrics().horizontalAdvance(text);
    if (needed > bar.width()) cut.push_back(Finding(bar, text, needed, bar.width()));
}

// The entries the view shows now (a tree's expanded ones, every column),
// each against the part of its cell the viewport shows. A view that wraps
// words (as a table does by default) cuts a text only where a word is wider
// than its cell or the lines are taller.
inline bool WrapsWords(const QAbstractItemView& view)
{
    if (const auto* table = qobject_cast<const QTableView*>(&view)) return table->wordWrap();
    if (const auto* tree = qobject_cast<const QTreeView*>(&view)) return tree->wordWrap();
    if (const auto* list = qobject_cast<const QListView*>(&view)) return list->wordWrap();
    return false;
}

// The height of an entry's text wrapped as the item's delegate wraps it, or
// 0 for a text on one line (a row a pixel lower than the font's line still
// shows it, as it does where nothing wraps).
inline int WrappedHeight(const QAbstractItemView& view, const QModelIndex& index, const QStyleOptionViewItem& option,
                         int cellWidth)
{
    QFont font = view.font();
    const QVariant itemFont = index.data(Qt::FontRole);
    if (itemFont.isValid()) font = qvariant_cast<QFont>(itemFont).resolve(font);
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    int width = cellWidth - 2 * margin;
    if (option.features & QStyleOptionViewItem::HasDecoration) width -= option.decorationSize.width() + 2 * margin;
    const QString text = index.data(Qt::DisplayRole).toString();
    const QFontMetrics metrics(font);
    const int high = metrics.boundingRect(QRect(0, 0, std::max(width, 1), 100000), Qt::TextWordWrap, text).height();
    return high > metrics.height() ? high : 0;
}

inline void CheckItemView(const QAbstractItemView& view, std::vector<std::string>& cut)
{
    const QAbstractItemModel* model = view.model();
    if (model == nullptr) return;
    const auto* tree = qobject_cast<const QTreeView*>(&view);
    const bool wraps = WrapsWords(view);
    const int viewportWidth = view.viewport()->width();
    std::vector<QModelIndex> parents{QModelIndex()};
    for (size_t at = 0; at < parents.size() && at < 1000; ++at) {
        const QModelIndex parent = parents[at];
        for (int row = 0; row < model->rowCount(parent); ++row) {
            for (int column = 0; column < model->columnCount(parent); ++column) {
                const QModelIndex index = model->index(row, column, parent);
                const QString text = index.data(Qt::DisplayRole).toString();
                const QRect cell = view.visualRect(index);
                if (cell.isEmpty()) continue;   // hidden, or in a collapsed branch
                if (!text.isEmpty()) {
                    QStyleOptionViewItem option;
                    option.initFrom(view.viewport());
                    option.rect = cell;
                    option.font = view.font();
                    option.decorationSize = view.iconSize().isValid() ? view.iconSize() : QSize(16, 16);
                    option.features = QStyleOptionViewItem::HasDisplay;
                    if (wraps) option.features |= QStyleOptionViewItem::WrapText;
                    if (!index.data(Qt::DecorationRole).isNull())
                        option.features |= QStyleOptionViewItem::HasDecoration;
                    const QSize needed = view.itemDelegateForIndex(index)->sizeHint(option, index);
                    const int given = std::min(cell.right() + 1, viewportWidth) - std::max(cell.left(), 0);
                    // A view scrolled sideways hides the start of a cell on purpose.
                    if (needed.width() > given && cell.left() >= 0)
                        cut.push_back(Finding(view, text, needed.width(), given));
                    const int high = wraps ? WrappedHeight(view, index, option, cell.width()) : 0;
                    if (high > cell.height()) cut.push_back(Finding(view, text, high, cell.height(), "high"));
                }
                if (column == 0 && tree != nullptr && tree->isExpanded(index)) parents.push_back(index);
            }
        }
    }
}

// A column's heading against its section; a row's against the header's width.
inline void CheckHeader(const QHeaderView& header, std::vector<std::string>& cut)
{
    const QAbstractItemModel* model = header.model();
    if (model == nullptr) return;
    for (int section = 0; section < header.count(); ++section) {
        if (header.isSectionHidden(section) || header.sectionSize(section) == 0) continue;
        const QString text = model->headerData(section, header.orientation(), Qt::DisplayRole).toString();
        if (text.isEmpty()) continue;
        QStyleOptionHeader option;
        option.initFrom(&header);
        option.section = section;
        option.text = text;
        const int margins = 2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, &option, &header);
        const int needed = ShownSize(header.fontMetrics(), text).width() + margins;
        const int given = header.orientation() == Qt::Horizontal ? header.sectionSize(section) : header.width();
        if (needed > given) cut.push_back(Finding(header, text, needed, given));
    }
}

// A menu's entries against the width the menu takes (it sizes itself to its
// widest entry unless its maximum width holds it narrower), then its submenus.
inline void CheckMenu(const QMenu& menu, std::vector<std::string>& cut, int depth = 0)
{
    menu.ensurePolished();
    const int frame = 2 * menu.style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, &menu) +
                      2 * menu.style()->pixelMetric(QStyle::PM_MenuHMargin, nullptr, &menu);
    const int given = std::min(menu.sizeHint().width(), std::max(menu.maximumWidth(), 0));
    for (QAction* action : menu.actions()) {
        if (action->isSeparator() || !action->isVisible()) continue;
        const int needed = ShownSize(menu.fontMetrics(), action->text()).width() + frame;
        if (needed > given) cut.push_back(Finding(menu, action->text(), needed, given));
        if (action->menu() != nullptr && depth < 8) CheckMenu(*action->menu(), cut, depth + 1);
    }
}

inline void CheckMenuBar(const QMenuBar& bar, std::vector<std::string>& cut)
{
    for (QAction* action : bar.actions()) {
        if (!action->isVisible() || action->isSeparator()) continue;
        const QRect place = bar.actionGeometry(action);
        const int needed = ShownSize(bar.fontMetrics(), action->text()).width();
        // An entry the bar has no room for at all moves into its extension menu.
        if (place.isEmpty() || place.right() >= bar.width())
            cut.push_back(Finding(bar, action->text(), needed, 0) + " (not on the bar)");
        else if (needed > place.width())
            cut.push_back(Finding(bar, action->text(), needed, place.width()));
        if (action->menu() != nullptr) CheckMenu(*action->menu(), cut);
    }
}

}  // namespace text_fit_internal

// The texts the window and the widgets it shows cut, one line each; none
// when every text fits.
inline std::vector<std::string> CutTexts(const QWidget& window)
{
    using namespace text_fit_internal;
    std::vector<std::string> cut;
    QList<const QWidget*> widgets = window.findChildren<const QWidget*>();
    widgets.prepend(&window);
    for (const QWidget* widget : widgets) {
        if (widget != &window && !widget->isVisibleTo(&window)) continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) CheckLabel(*label, cut);
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) CheckButton(*button, cut);
        else if (const auto* box = qobject_cast<const QGroupBox*>(widget)) CheckGroupBox(*box, cut);
        else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) CheckComboBox(*combo, cut);
        else if (const auto* bar = qobject_cast<const QProgressBar*>(widget)) CheckProgressBar(*bar, cut);
        else if (const auto* header = qobject_cast<const QHeaderView*>(widget)) CheckHeader(*header, cut);
        else if (const auto* view = qobject_cast<const QAbstractItemView*>(widget)) CheckItemView(*view, cut);
        else if (const auto* menuBar = qobject_cast<const QMenuBar*>(widget)) CheckMenuBar(*menuBar, cut);
    }
    return cut;
}

// The findings as one text, a line each, for a failing expectation's message.
inline std::string JoinCutTexts(const std::vector<std::string>& cut)
{
    std::string text;
    for (const std::string& line : cut) text += line + "\n";
    return text;
}
