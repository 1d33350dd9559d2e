#pragma once
// The acquisition window's one-line message strip: a text in black centred
// on the button face, its font three quarters of the strip's height. Owned
// by its parent widget; GUI thread only.

#include <QWidget>
#include <string>

class cDrawMessageWindow : public QWidget {
    Q_OBJECT
public:
    explicit cDrawMessageWindow(QWidget* parent);

    // Repaints at once.
    void SetText(const std::string& text);
    const std::string& Text() const { return m_text; }
    void PlaceOver(const QWidget& placeholder);
    // The text's font: "Arial" at three quarters of the strip's height in
    // points, made smaller when its lines would be taller than the strip.
    QFont TextFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string m_text;
};
