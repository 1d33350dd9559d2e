#pragma once
// The acquisition window's six LED lamps in three pairs (X1 X2, D1 D2,
// Z1 Z2), each in the colour of its LED's status, with the pair the current
// target is about highlighted. The layout comes from AcquisitionStatusDisplays;
// the widget draws into a pixmap first, so it never flickers. Owned by its
// parent widget; GUI thread only.
//
//   auto* leds = new ZLedIndicatorsWnd(window);
//   leds->SetLedLabel(0, "X1", false);
//   leds->SetLedColour(0, LedStatusColour(status), true);

#include <QWidget>
#include <array>
#include <string>

#include "app/shell/AcquisitionStatusDisplays.h"

class ZLedIndicatorsWnd : public QWidget {
    Q_OBJECT
public:
    explicit ZLedIndicatorsWnd(QWidget* parent);

    // An index of 6 or more changes nothing.
    void SetLedColour(int index, StatusColour colour, bool redraw);
    void SetLedLabel(int index, const std::string& label, bool redraw);
    // 0 X, 1 D, 2 Z.
    void SetHighlightedPair(int pair, bool redraw);
    // Takes placeholder's rectangle (a sibling in the same parent) and shows.
    void PlaceOver(const QWidget& placeholder);

    StatusColour LedColour(int index) const { return m_colours.at(static_cast<size_t>(index)); }
    int HighlightedPair() const { return m_pair; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<std::string, 6> m_labels;
    std::array<StatusColour, 6> m_colours;
    int m_pair = 0;
};
