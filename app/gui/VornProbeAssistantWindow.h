#pragma once
// The probe assistant: a small window that shows, over a picture of the
// handheld probe, what its buttons do in the current situation. The toolbar
// window creates it on its first refresh and shows, hides and sets its mode;
// a click toggles it between single and double size.
//
// Its rectangle survives from one run to the next in the key store (section
// "ProbeAssistant" of Vorn's key): restored when it is made, stored when it
// is destroyed. Without a stored rectangle it opens at the picture's size
// beside the toolbar's far end. A store that cannot be read or written costs
// the remembered place, nothing else.

#include <string>

#include <QWidget>

class VornProbeAssistantWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPictureWidth = 401;
    static constexpr int kPictureHeight = 238;

    // The key store file (platform/KeyStore.h) that remembers the window's
    // rectangle; empty remembers nothing.
    VornProbeAssistantWindow(double scale, std::string keyStorePath, QWidget* parent = nullptr);
    ~VornProbeAssistantWindow() override;

    // Mode 0 plain, 1 new tip, 2 probe calibration, 3 scanning; the scan
    // button mode of the probe changes the plain texts.
    void SetMode(int mode, int scanButtonMode);
    int Mode() const { return m_mode; }
    QString Heading() const { return m_heading; }
    QString Body() const { return m_body; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void RestoreRect();
    void StoreRect() const;

    double m_scale;
    int m_pictureWidth;
    int m_pictureHeight;
    int m_mode = -1;
    int m_scanButtonMode = -1;
    QString m_heading;
    QString m_body;
    std::string m_keyStorePath;
    bool m_placed = false;   // restored, or placed beside the toolbar on the first show
};
