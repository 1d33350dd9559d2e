#pragma once
// The monitor beside Ostrel's main window ("MONITOR"): the live pose of the
// calibrated probe - the tip's position X, Y, Z and the direction of the
// probe's Z axis in camera coordinates - and the residual, the largest
// distance of a measured LED from its place in the model, in mm. The main
// window's timer updates it while it is shown. Its texts grow with its
// height as far as its width, which stays the one the user gives it, shows
// them whole. GUI thread only;
// belongs to the main window, stays on top.

#include <array>

#include <QWidget>

class QLabel;
class Frame;

class OstrelMonitor : public QWidget {
    Q_OBJECT
public:
    explicit OstrelMonitor(QWidget* owner);

    // Hides a shown monitor; shows a hidden one with its left edge on the
    // owner's right edge and its top on the owner's top.
    void Toggle();
    // The pose (probe -> camera) and the residual; nothing while hidden.
    void Update(const Frame& pose, double residual);

    // The seven labels and values, top to bottom: X, Y, Z, Dir X, Dir Y,
    // Dir Z, Residu.
    static constexpr int kRows = 7;
    QString Label(int row) const;
    QString Value(int row) const;
    int TextPixelSize() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ApplyFont();
    // Whether every label and the widest value fit their rooms in the font.
    bool FitsRoom(const QFont& font) const;

    QWidget* m_owner;
    std::array<QLabel*, kRows> m_labels{};   // children of the monitor
    std::array<QLabel*, kRows> m_values{};
    int m_firstHeight = 0;   // the first height it was shown at; 0 until then
};
