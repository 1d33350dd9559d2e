#pragma once
// Finds the texts of a window that its widgets cut: a label, button, check
// box, radio button, group box title, drop-down's current entry, progress bar
// text, tree or list entry, table heading or menu bar entry whose text, in
// the widget's own font, is wider (or, for a label, taller) than the room the
// widget gives it. Only widgets shown with the window count; a word-wrapped
// label counts when its wrapped text is taller than the label.
//
//   window.show();
//   EXPECT_EQ(CutTexts(window), std::vector<std::string>{});
//
// Each finding names the widget's class, its text and the pixels needed and
// given. Header-only, so that every window test binary can use it.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTextDocument>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <string>
#include <vector>

namespace text_fit_internal {

inline std::string TextFitFinding(const QWidget& widget, const QString& text, int needed, int given,
                                  const char* what = "wide")
{
    return std::string(widget.metaObject()->className()) + " '" + text.toStdString() + "' needs " +
           std::to_string(needed) + " px " + what + ", has " + std::to_string(given);
}

// The text as drawn: without the mnemonic marks ("&Delete" shows "Delete").
inline QSize TextFitShownSize(const QFontMetrics& metrics, const QString& text)
{
    return metrics.size(Qt::TextShowMnemonic, text);
}

inline void TextFitLabel(const QLabel& label, std::vector<std::string>& cut)
{
    const QString text = label.text();
    if (text.isEmpty() || !label.pixmap().isNull()) return;
    const QRect room = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(),
                                                     -label.margin());
    const bool rich = label.textFormat() == Qt::RichText ||
                      (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (label.wordWrap()) {
        const int needed = label.heightForWidth(label.width());
        if (needed > label.height()) cut.push_back(TextFitFinding(label, text, needed, label.height(), "high"));
        return;
    }
    QSize needed;
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(label.font());
        document.setDocumentMargin(0);
        document.setHtml(text);
        needed = document.size().toSize();
    } else {
        needed = TextFitShownSize(label.fontMetrics(), text);
    }
    if (needed.width() > room.width()) cut.push_back(TextFitFinding(label, text, needed.width(), room.width()));
    if (needed.height() > room.height()) {
        cut.push_back(TextFitFinding(label, text, needed.height(), room.height(), "high"));
    }
}

inline void TextFitButton(const QAbstractButton& button, std::vector<std::string>& cut)
{
    const QString text = button.text();
    if (text.isEmpty()) return;
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = text;
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    QStyle::SubElement contents;
    if (qobject_cast<const QPushButton*>(&button) != nullptr) {
        contents = QStyle::SE_PushButtonContents;
    } else if (qobject_cast<const QCheckBox*>(&button) != nullptr) {
        contents = QStyle::SE_CheckBoxContents;
    } else if (qobject_cast<const QRadioButton*>(&button) != nullptr) {
        contents = QStyle::SE_RadioButtonContents;
    } else {
        // Tool buttons: the whole button, less its frame.
        const QSize needed = TextFitShownSize(button.fontMetrics(), text);
        const int given = button.width() - 2 * button.style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button);
        if (needed.width() > given) cut.push_back(TextFitFinding(button, text, needed.width(), given));
        return;
    }
    const QRect room = button.style()->subElementRect(contents, &option, &button);
    int needed = TextFitShownSize(button.fontMetrics(), text).width();
    if (!button.icon().isNull() && contents == QStyle::SE_PushButtonContents) needed += button.iconSize().width() + 4;
    if (needed > room.width()) cut.push_back(TextFitFinding(button, text, needed, room.width()));
    const int high = TextFitShownSize(button.fontMetrics(), text).height();
    if (high > room.height()) cut.push_back(TextFitFinding(button, text, high, room.height(), "high"));
}

inline void TextFitComboBox(const QComboBox& box, std::vector<std::string>& cut)
{
    const QString text = box.currentText();
    if (text.isEmpty() || box.isEditable()) return;
    QStyleOptionComboBox option;
    option.initFrom(&box);
    option.currentText = text;
    const QRect room = box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box);
    int needed = box.fontMetrics().horizontalAdvance(text);
    if (!box.itemIcon(box.currentIndex()).isNull()) needed += box.iconSize().width() + 4;
    if (needed > room.width()) cut.push_back(TextFitFinding(box, text, needed, room.width()));
}

inline void TextFitGroupBox(const QGroupBox& group, std::vector<std::string>& cut)
{
    const QString title = group.title();
    if (title.isEmpty()) return;
    const int needed = TextFitShownSize(group.fontMetrics(), title).width();
    if (needed > group.width()) cut.push_back(TextFitFinding(group, title, needed, group.width()));
}

inline void TextFitProgressBar(const QProgressBar& bar, std::vector<std::string>& cut)
{
    if (!bar.isTextVisible() || bar.orientation() != Qt::Horizontal) return;
    const QString text = bar.text();
    if (text.isEmpty()) return;
    const int needed = bar.fontMetrics().horizontalAdvance(text);
    if (needed > bar.width()) cut.push_back(TextFitFinding(bar, text, needed, bar.width()));
}

inline void TextFitHeader(const QHeaderView& header, std::vector<std::string>& cut)
{
    if (!header.isVisible() || header.orientation() != Qt::Horizontal || header.model() == nullptr) return;
    const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    for (int section = 0; section < header.count(); ++section) {
        if (header.isSectionHidden(section) || header.sectionSize(section) == 0) continue;
        const QString text = header.model()->headerData(section, Qt::Horizontal).toString();
        if (text.isEmpty()) continue;
        const int needed = header.fontMetrics().horizontalAdvance(text) + 2 * margin;
        if (needed > header.sectionSize(section)) {
            cut.push_back(TextFitFinding(header, text, needed, header.sectionSize(section)));
        }
    }
}

// Every entry the tree shows, with its indentation and icon, within the
// view's visible width (entries a scroll bar reaches are not cut).
inline void TextFitTree(const QTreeWidget& tree, std::vector<std::string>& cut)
{
    const int given = tree.viewport()->width();
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it != nullptr; ++it) {
        const QRect row = tree.visualItemRect(*it);
        if (row.isEmpty()) continue;
        const QString text = (*it)->text(0);
        // The item's delegate keeps a focus frame's margin on each side of
        // the text and a gap after the icon.
        const int margin = tree.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &tree) + 1;
        int needed = row.left() + 2 * margin + tree.fontMetrics().horizontalAdvance(text);
        if (!(*it)->icon(0).isNull()) needed += tree.iconSize().width() + margin;
        if (needed > given) cut.push_back(TextFitFinding(tree, text, needed, given));
    }
}

inline void TextFitList(const QListWidget& list, std::vector<std::string>& cut)
{
    const int given = list.viewport()->width();
    for (int row = 0; row < list.count(); ++row) {
        const QListWidgetItem* item = list.item(row);
        const QRect rect = list.visualItemRect(item);
        if (rect.isEmpty()) continue;
        int needed = rect.left() + list.fontMetrics().horizontalAdvance(item->text());
        if (!item->icon().isNull()) needed += list.iconSize().width();
        if (needed > given) cut.push_back(TextFitFinding(list, item->text(), needed, given));
    }
}

inline void TextFitMenuBar(const QMenuBar& bar, std::vector<std::string>& cut)
{
    for (QAction* action : bar.actions()) {
        if (!action->isVisible() || action->isSeparator()) continue;
        const QRect room = bar.actionGeometry(action);
        const int needed = TextFitShownSize(bar.fontMetrics(), action->text()).width();
        if (room.isEmpty() || needed > room.width()) {
            cut.push_back(TextFitFinding(bar, action->text(), needed, room.width()));
        }
    }
}

}  // namespace text_fit_internal

// The findings for the window and every widget in it that is shown with it.
inline std::vector<std::string> CutTexts(const QWidget& window)
{
    using namespace text_fit_internal;
    std::vector<std::string> cut;
    QList<const QWidget*> widgets{&window};
    for (const QWidget* child : window.findChildren<const QWidget*>()) widgets.push_back(child);
    for (const QWidget* widget : widgets) {
        if (widget != &window && !widget->isVisibleTo(&window)) continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) TextFitLabel(*label, cut);
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) TextFitButton(*button, cut);
        if (const auto* box = qobject_cast<const QComboBox*>(widget)) TextFitComboBox(*box, cut);
        if (const auto* group = qobject_cast<const QGroupBox*>(widget)) TextFitGroupBox(*group, cut);
        if (const auto* bar = qobject_cast<const QProgressBar*>(widget)) TextFitProgressBar(*bar, cut);
        if (const auto* header = qobject_cast<const QHeaderView*>(widget)) TextFitHeader(*header, cut);
        if (const auto* tree = qobject_cast<const QTreeWidget*>(widget)) TextFitTree(*tree, cut);
        if (const auto* list = qobject_cast<const QListWidget*>(widget)) TextFitList(*list, cut);
        if (const auto* menuBar = qobject_cast<const QMenuBar*>(widget)) TextFitMenuBar(*menuBar, cut);
    }
    return cut;
}
