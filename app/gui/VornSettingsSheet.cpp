/*
 * Builds a settings dialog from a list of page entries: a caption tree on the left, a stack of
 * page widgets on the right, OK and Cancel below. The constructor makes one widget per entry and
 * keeps its number, widget and tree item together in m_pages. A tree click, SelectPage and the
 * constructor itself all end in Show, which sets m_current. A click that leaves a page, and OK,
 * first ask that page's OnKillActive; SelectPage does not. m_current points into m_pages, so the
 * vector must not change once the constructor has filled it.
 */
#include "app/gui/VornSettingsSheet.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/gui/PreferencePageWidget.h"

namespace {

constexpr int kSheetTreeWidth = 250;
// The shapes below use fixed coordinates for 16 pixels: a larger size here would enlarge the
// canvas but not the drawing.
constexpr int kSheetIconSize = 16;

// Simple shapes, one per kind of page, drawn on 16 x 16 pixels.
QIcon DrawPreferenceTreeIcon(PreferenceTreeIcon icon)
{
    QPixmap pixmap(kSheetIconSize, kSheetIconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 40, 40), 1));
    switch (icon) {
    case PreferenceTreeIcon::kFolder:
        painter.setBrush(QColor(235, 190, 70));
        painter.drawRect(1, 4, 14, 10);
        painter.drawRect(1, 2, 6, 2);
        break;
    case PreferenceTreeIcon::kReference:
        painter.setBrush(QColor(200, 40, 40));
        for (const QPoint& led : {QPoint(4, 4), QPoint(12, 4), QPoint(8, 12)}) painter.drawEllipse(led, 2, 2);
        painter.drawLine(4, 4, 12, 4);
        painter.drawLine(12, 4, 8, 12);
        painter.drawLine(8, 12, 4, 4);
        break;
    case PreferenceTreeIcon::kCamera:
        painter.setBrush(QColor(90, 90, 110));
        painter.drawRect(1, 5, 14, 8);
        painter.setBrush(QColor(120, 180, 240));
        painter.drawEllipse(QPoint(8, 9), 3, 3);
        break;
    case PreferenceTreeIcon::kProbe:
        painter.setBrush(QColor(70, 120, 200));
        painter.drawRect(5, 1, 6, 9);
        painter.drawLine(8, 10, 8, 15);
        break;
    case PreferenceTreeIcon::kTarget:
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPoint(8, 8), 6, 6);
        painter.drawEllipse(QPoint(8, 8), 2, 2);
        break;
    case PreferenceTreeIcon::kChart:
        painter.setBrush(QColor(60, 160, 80));
        painter.drawRect(2, 9, 3, 6);
        painter.drawRect(7, 5, 3, 10);
        painter.drawRect(12, 2, 3, 13);
        break;
    case PreferenceTreeIcon::kWrench:
        painter.setPen(QPen(QColor(90, 90, 90), 3, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(4, 12, 11, 5);
        // Back to a thin pen, or the circle's outline would be three pixels wide like the handle.
        painter.setPen(QPen(QColor(90, 90, 90), 1));
        painter.setBrush(QColor(90, 90, 90));
        painter.drawEllipse(QPoint(12, 4), 3, 3);
        break;
    case PreferenceTreeIcon::kSound:
        painter.setBrush(QColor(60, 60, 60));
        painter.drawPolygon(QPolygon({QPoint(2, 6), QPoint(6, 6), QPoint(10, 2), QPoint(10, 14), QPoint(6, 10),
                                      QPoint(2, 10)}));
        break;
    case PreferenceTreeIcon::kToolbar:
        painter.setBrush(QColor(210, 210, 210));
        painter.drawRect(1, 4, 14, 8);
        painter.setBrush(QColor(70, 120, 200));
        for (int x : {3, 7, 11}) painter.drawRect(x, 6, 2, 4);
        break;
    }
    return QIcon(pixmap);
}

// Looks one level down only, among the top-level items when parent is null. A null result tells
// the constructor to make the item.
QTreeWidgetItem* FindChildItem(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& name)
{
    const int count = parent != nullptr ? parent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* item = parent != nullptr ? parent->child(i) : tree->topLevelItem(i);
        if (item->text(0) == name) return item;
    }
    return nullptr;
}

}  // namespace

VornSettingsSheet::VornSettingsSheet(const PreferenceSheetInputs& inputs, double scale, QWidget* parent,
                                     std::span<const PreferencePageEntry> entries)
    : QDialog(parent), m_tree(new QTreeWidget(this)), m_stack(new QStackedWidget(this))
{
    setWindowTitle("Vorn Settings");
    m_tree->setHeaderHidden(true);
    m_tree->setIconSize(QSize(kSheetIconSize, kSheetIconSize));
    // A copy, because the caller's inputs are const and the pages need the scale set in them.
    PreferenceSheetInputs pageInputs = inputs;
    pageInputs.scale = scale;
    for (const PreferencePageEntry& entry : entries) {
        // "Parent::Child": the parent's item is made once, without a page
        // unless a page of its own caption came first.
        const QStringList names = QString(entry.caption).split("::");
        // Null stands for the top level. For "A::B" the first round finds or makes A there, the
        // second B under A, and item ends as B. The split gives at least one name even for an
        // empty caption, so item is not null after the loop.
        QTreeWidgetItem* item = nullptr;
        for (const QString& name : names) {
            QTreeWidgetItem* parentItem = item;
            item = FindChildItem(m_tree, parentItem, name);
            if (item == nullptr) {
                item = parentItem != nullptr ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(m_tree);
                item->setText(0, name);
                item->setIcon(0, DrawPreferenceTreeIcon(PreferenceTreeIcon::kFolder));
            }
        }
        // Replaces the folder icon, also on an item made earlier as the parent of another page.
        item->setIcon(0, DrawPreferenceTreeIcon(entry.icon));
        std::unique_ptr<PreferencePageWidget> page = entry.make(pageInputs);
        PreferencePageWidget* widget = page.release();
        m_stack->addWidget(widget);   // the stack owns it from here
        m_pages.push_back({entry.index, widget, item});
    }
    // Expanded before the width is measured: the column's hint comes from the rows laid out, and a
    // collapsed child is not one of them.
    m_tree->expandAll();
    // The tree is as wide as the sheet gives it, and wider when a caption
    // needs it at the user's font: a caption is never cut.
    const QAbstractItemView& view = *m_tree;   // the tree's own hint, reached through its public base
    // The widest row, the frame on both sides and room for a vertical scroll bar, so that the bar
    // does not cover a caption when it appears.
    const int captions = view.sizeHintForColumn(0) + 2 * m_tree->frameWidth() +
                         m_tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_tree);
    // At scale 1.5 the tree is at least 250 * 1.5 = 375 wide; captions that need 400 make it 400.
    m_tree->setFixedWidth(std::max(static_cast<int>(kSheetTreeWidth * scale), captions));
    // Done after the loop, because Page returns null for a number that is not in m_pages yet.
    LinkPreferencePages([this](int index) { return Page(index); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &VornSettingsSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &VornSettingsSheet::reject);
    auto* body = new QHBoxLayout;
    body->addWidget(m_tree);
    body->addWidget(m_stack, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(buttons);
    // Connected after the tree is filled, so that building it cannot call OnItemChosen. The first
    // page is shown explicitly instead.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &VornSettingsSheet::OnItemChosen);
    if (!m_pages.empty()) Show(m_pages.front());
}

VornSettingsSheet::~VornSettingsSheet() = default;

// Changes the page without asking the one being left, unlike a click in the tree.
void VornSettingsSheet::SelectPage(int index)
{
    for (const SheetPage& page : m_pages) {
        if (page.index == index) {
            Show(page);
            return;
        }
    }
    if (!m_pages.empty()) Show(m_pages.front());
}

PreferencePageWidget* VornSettingsSheet::Page(int index) const
{
    for (const SheetPage& page : m_pages) {
        if (page.index == index) return page.widget;
    }
    return nullptr;
}

PreferencePageWidget* VornSettingsSheet::CurrentPage() const
{
    return m_current != nullptr ? m_current->widget : nullptr;
}

// Hands out addresses of what the widgets' Model returns, not copies, so use them while the sheet
// still exists.
std::vector<PreferencePage*> VornSettingsSheet::Models() const
{
    std::vector<PreferencePage*> models;
    for (const SheetPage& page : m_pages) models.push_back(&page.widget->Model());
    return models;
}

// Only the shown page is asked, since a page left by a click was asked then. Cancel runs QDialog's
// own reject and asks nothing.
void VornSettingsSheet::accept()
{
    if (m_current != nullptr && !m_current->widget->OnKillActive()) return;
    QDialog::accept();
}

// Null for a caption that only groups others. The result points into m_pages, which lets
// OnItemChosen compare it with m_current by address.
const VornSettingsSheet::SheetPage* VornSettingsSheet::FindByItem(const QTreeWidgetItem* item) const
{
    for (const SheetPage& page : m_pages) {
        if (page.item == item) return &page;
    }
    return nullptr;
}

void VornSettingsSheet::Show(const SheetPage& page)
{
    // The address is kept, so page must be an element of m_pages and not a copy of one.
    m_current = &page;
    // Runs each time the page is shown, not just the first, and before it becomes visible.
    page.widget->Initialize();
    m_stack->setCurrentWidget(page.widget);
    // Without the blocker, setting the current item would report a change and call OnItemChosen
    // from inside Show.
    const QSignalBlocker blocker(m_tree);
    m_tree->setCurrentItem(page.item);
}

void VornSettingsSheet::OnItemChosen(QTreeWidgetItem* item, QTreeWidgetItem*)
{
    if (item == nullptr) return;
    const SheetPage* chosen = FindByItem(item);
    // A caption without a page of its own shows its first page.
    if (chosen == nullptr && item->childCount() > 0) chosen = FindByItem(item->child(0));
    // Only the first child is tried: when that has no page either, the page shown stays.
    if (chosen == nullptr) return;
    // Asked only when the page would really change; clicking the shown page, or its folder, does
    // not check its values.
    if (chosen != m_current && m_current != nullptr && !m_current->widget->OnKillActive()) {
        chosen = m_current;   // the page keeps the user until its values are right
    }
    if (chosen != m_current) Show(*chosen);
    // The item differs in two cases: a folder was clicked, or the page refused to be left. Either
    // way the highlight has to move to the shown page's item.
    if (item != chosen->item) MarkShownPageLater();
}

void VornSettingsSheet::MarkShownPageLater()
{
    // The tree selects the clicked item after it reports the change; moving
    // the mark now would leave both items highlighted. Once the click is
    // done, the item of the page shown is the one marked.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Read when the queued call runs, so the mark follows the page shown by then. With
            // this as context, Qt drops the call if the sheet is destroyed first.
            if (m_current == nullptr) return;
            const QSignalBlocker blocker(m_tree);
            m_tree->setCurrentItem(m_current->item);
        },
        Qt::QueuedConnection);
}
