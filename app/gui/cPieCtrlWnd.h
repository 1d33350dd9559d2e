#pragma once
// A pie gauge: a sector in the value colour centred on the top of a circle,
// the rest of the circle in the rest colour; in half-circle mode only the
// upper half shows (the acquisition window's angle gauge). Nothing is drawn
// before the first value. Owned by its parent widget; GUI thread only.
//
//   auto* gauge = new cPieCtrlWnd(window);
//   gauge->SetFullCircle(false);
//   gauge->SetValueColour(Qt::red);   // takes effect with the next SetPercent
//   gauge->SetPercent(50);            // the whole visible half

#include <QColor>
#include <QWidget>

class cPieCtrlWnd : public QWidget {
    Q_OBJECT
public:
    explicit cPieCtrlWnd(QWidget* parent);

    void SetValueColour(const QColor& colour) { m_nextValueColour = colour; }
    void SetRestColour(const QColor& colour) { m_nextRestColour = colour; }
    void SetFullCircle(bool full);
    // Takes the colours set before and repaints.
    void SetPercent(int percent);
    void PlaceOver(const QWidget& placeholder);

    int Percent() const { return m_percent; }
    QColor ValueColour() const { return m_valueColour; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_nextRestColour{0, 0, 0};
    QColor m_nextValueColour{255, 255, 255};
    QColor m_restColour{0, 0, 0};
    QColor m_valueColour{0, 0, 0};
    bool m_fullCircle = true;
    bool m_valid = false;
    int m_percent = 0;
};
