#pragma once
// The column of six buttons at the top right of the 3D view: Pan, Rotate,
// Set rotation point, Zoom and Dolly select the navigation mode and stay
// pressed until another of them is clicked; View all fits the scene into
// the view and leaves the pressed one as it is. The column starts with
// Rotate pressed (as a click on it would) and follows only its own clicks:
// a mode chosen from the menu or by the host leaves it as it was.
//
//   auto* column = new cNavigationButtonsWnd(manipulator, [graph] { graph->Redraw(false); }, parent);
//
// Qt widgets; the parent owns them. GUI thread.

#include <functional>
#include <vector>

#include <QAbstractButton>
#include <QWidget>

#include "viewer_control/NavigationMenu.h"

class IViewportManipulator;

// A push button with a drawn picture that shows itself pressed while its
// check state is set; only its owner changes that state.
class cButton2 final : public QAbstractButton {
public:
    cButton2(const NavigationButton& button, QWidget* parent);
    int Id() const { return m_id; }
    QSize sizeHint() const override { return {36, 39}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}   // the column sets the state
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int m_id;
    int m_picture;   // the button's mode, or -1 for view all
    bool m_hovering = false;
};

class cNavigationButtonsWnd final : public QWidget {
public:
    // manipulator: the window's, outlives the column. redraw: called after View all.
    cNavigationButtonsWnd(IViewportManipulator& manipulator, std::function<void()> redraw, QWidget* parent);

    // The button of that id (203, 205 to 209), or null.
    cButton2* Button(int id) const;
    int Pressed() const { return m_column.Pressed(); }

private:
    void Clicked(int id);

    NavigationButtonColumn m_column;
    std::function<void()> m_redraw;
    std::vector<cButton2*> m_buttons;   // children, owned by this widget
};
