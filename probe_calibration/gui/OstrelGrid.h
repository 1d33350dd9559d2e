#pragma once
// The display grid of Ostrel's main window, 16 columns by 10 rows, drawn
// cell by cell: the nine LED indicators down the first column, the point
// counter in large red digits, the three gauges (front angle, side angle,
// spread) with their numbers and the pictures under them. Display only: it
// takes no input. The cells' places and the gauges' colours come from
// OstrelDisplay. GUI thread only; belongs to the main window.

#include <array>

#include <QPixmap>
#include <QString>
#include <QWidget>

#include "probe_calibration/OstrelDisplay.h"

class OstrelGrid : public QWidget {
    Q_OBJECT
public:
    // The grid's size in pixels; the window keeps it.
    static constexpr int kWidth = 604;
    static constexpr int kHeight = 290;

    // With numbers hidden the gauges reach down over the numbers' row.
    OstrelGrid(bool showNumbers, QWidget* parent = nullptr);

    void SetLed(int marker, bool visible);
    bool Led(int marker) const { return m_leds[static_cast<size_t>(marker)]; }
    // Empty: nothing shown.
    void SetCounter(const QString& text);
    QString Counter() const { return m_counter; }
    void SetGauge(OstrelGauge gauge, float value, const QString& number);
    float GaugeValue(OstrelGauge gauge) const { return m_gaugeValues[static_cast<size_t>(gauge)]; }
    QString GaugeNumber(OstrelGauge gauge) const { return m_gaugeNumbers[static_cast<size_t>(gauge)]; }
    // The counter's font as drawn: Arial 130 pt, smaller when a long count
    // would not fit its cells.
    QFont CounterFont() const;

    QSize sizeHint() const override { return {kWidth, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void DrawGauge(QPainter& painter, int gauge) const;

    OstrelGridGeometry m_geometry;
    bool m_showNumbers;
    std::array<bool, OstrelGridArea::kLedRows> m_leds{};
    QString m_counter;
    std::array<float, kOstrelGaugeCount> m_gaugeValues{};
    std::array<QString, kOstrelGaugeCount> m_gaugeNumbers;
    QPixmap m_ledLit;
    QPixmap m_ledDark;
    std::array<QPixmap, kOstrelGaugeCount> m_pictures;
};
