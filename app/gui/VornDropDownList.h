#pragma once
// The popup of a toolbar drop-down button: its entries, each with a mark
// (the current one green), above a caption strip that names the hovered entry
// ("Select Camera 2") or, while none is hovered, the button's title. Moving
// over an entry selects it alone; releasing the mouse on it picks it and
// closes the popup; a release below the last entry does nothing. The contents
// and measures are ToolbarDropDown's; the popup grows past them where the
// frames and the caption need it, so that every row shows whole. It opens
// with the current entry highlighted: the arrow keys move the highlight as
// hovering does, and Enter picks the highlighted entry (at once, the current
// one). GUI thread only.

#include <QMenu>

#include "app/shell/ToolbarDropDown.h"

class QLabel;
class QListWidget;
class QWidgetAction;

class VornDropDownList : public QMenu {
    Q_OBJECT
public:
    explicit VornDropDownList(QWidget* parent = nullptr);

    void SetContent(DropDownContent content);
    const DropDownContent& Content() const { return m_content; }
    QString Caption() const;
    QListWidget* List() const { return m_list; }

signals:
    void Picked(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Hover(int row);
    // Selects the row alone (none for -1), the caption unchanged.
    void Highlight(int row);
    void Pick(int row);
    void Measure();

    DropDownContent m_content;
    QWidgetAction* m_action; // child: the menu's one entry, showing the bar
    QWidget* m_bar;          // child: the list over the caption
    QListWidget* m_list;     // child of the bar
    QLabel* m_caption;       // child of the bar
    int m_highlighted = -1;
};
