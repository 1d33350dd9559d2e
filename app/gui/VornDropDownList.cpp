#include "app/gui/VornDropDownList.h"

#include <QActionEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <algorithm>

#include "app/gui/ByteText.h"
#include "app/gui/VornIcons.h"

namespace {

constexpr int kDropDownIconSize = 12;

}  // namespace

VornDropDownList::VornDropDownList(QWidget* parent) : QMenu(parent)
{
    m_bar = new QWidget(this);
    m_list = new QListWidget(m_bar);
    m_list->setObjectName("dropDownEntries");
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);   // hovering selects one alone
    m_list->setIconSize(QSize(kDropDownIconSize, kDropDownIconSize));
    m_list->setFrameShape(QFrame::StyledPanel);
    m_list->setFrameShadow(QFrame::Sunken);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The popup is measured to hold every entry; a scroll bar would only
    // narrow the rows.
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The popup takes the keys itself: the list's own would move a current
    // row apart from the highlight.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_caption = new QLabel(m_bar);
    m_caption->setObjectName("dropDownCaption");
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setFrameShape(QFrame::Panel);
    m_caption->setFrameShadow(QFrame::Sunken);
    auto* layout = new QVBoxLayout(m_bar);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(1);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_caption);
    m_action = new QWidgetAction(this);
    m_action->setDefaultWidget(m_bar);
    addAction(m_action);

    connect(m_list, &QListWidget::itemEntered, this, [this](QListWidgetItem* item) { Hover(m_list->row(item)); });
    // A click lands only on an entry: the empty rest of the list picks nothing.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { Pick(m_list->row(item)); });
    // Whatever was hovered the last time, the list opens on the current
    // entry, so that Enter keeps it.
    connect(this, &QMenu::aboutToShow, this, [this] {
        Hover(-1);
        Highlight(m_content.selected);
    });
    // Until its owner fills it (the dynamic-reference list never is while
    // its file is missing) the list is empty and measured as such.
    SetContent({});
}

void VornDropDownList::SetContent(DropDownContent content)
{
    m_content = std::move(content);
    m_list->clear();
    const QIcon current(DrawDropDownEntryIcon(true, kDropDownIconSize));
    const QIcon other(DrawDropDownEntryIcon(false, kDropDownIconSize));
    for (size_t i = 0; i < m_content.entries.size(); ++i) {
        const bool isCurrent = static_cast<int>(i) == m_content.selected;
        m_list->addItem(new QListWidgetItem(isCurrent ? current : other, QStringFromBytes(m_content.entries[i])));
    }
    // Without entries the popup is its caption alone, not an empty white list.
    m_list->setVisible(!m_content.entries.empty());
    Hover(-1);
    Measure();
}

QString VornDropDownList::Caption() const
{
    return m_caption->text();
}

void VornDropDownList::Hover(int row)
{
    if (row >= 0) Highlight(row);
    m_caption->setText(QStringFromBytes(DropDownCaption(m_content, row)));
}

void VornDropDownList::Highlight(int row)
{
    m_highlighted = row >= 0 && row < m_list->count() ? row : -1;
    for (int i = 0; i < m_list->count(); ++i) m_list->item(i)->setSelected(i == m_highlighted);
}

void VornDropDownList::Pick(int row)
{
    close();
    emit Picked(row);
}

void VornDropDownList::keyPressEvent(QKeyEvent* event)
{
    const int count = m_list->count();
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (count > 0) {
            const int step = event->key() == Qt::Key_Up ? -1 : 1;
            const int from = m_highlighted >= 0 ? m_highlighted : (step > 0 ? -1 : count);
            Hover(std::clamp(from + step, 0, count - 1));
        }
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_highlighted >= 0) {
            Pick(m_highlighted);
        } else {
            close();
        }
        event->accept();
        return;
    default:
        QMenu::keyPressEvent(event);
    }
}

void VornDropDownList::Measure()
{
    const QFontMetrics metrics(font());
    double dpiX = 0.0;
    double dpiY = 0.0;
    if (const QScreen* screen = this->screen()) {
        dpiX = screen->logicalDotsPerInchX();
        dpiY = screen->logicalDotsPerInchY();
    }
    const DropDownGeometry geometry = MeasureDropDown(m_content, metrics.averageCharWidth(), dpiX, dpiY);
    for (int i = 0; i < m_list->count(); ++i) m_list->item(i)->setSizeHint(QSize(0, geometry.itemHeight));
    const int captionHeight = metrics.height() + 2;
    m_caption->setFixedHeight(captionHeight);
    // The bar holds every row whole: a list even a few pixels short of its
    // entries scrolls by one row when the lower one is clicked, and every
    // later opening would start with the first entry out of sight.
    const QMargins margins = m_bar->layout()->contentsMargins();
    int rowsHeight = margins.top() + margins.bottom() + captionHeight;
    if (m_list->count() > 0) {
        rowsHeight += m_bar->layout()->spacing() + 2 * m_list->frameWidth() + m_list->count() * geometry.itemHeight;
    }
    m_bar->setFixedSize(geometry.width, std::max(geometry.height, rowsHeight));
    // The menu keeps the size it measured its entry at until the entry
    // reports a change.
    QActionEvent changed(QEvent::ActionChanged, m_action);
    QCoreApplication::sendEvent(this, &changed);
}
