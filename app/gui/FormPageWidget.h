#pragma once
// The window of a plain preference page (PageForm, app/shell): its controls
// are built from the page's items, top to bottom, group boxes framing their
// items; a run of radio buttons in one frame is one group whose value is
// the index of the checked button. Fields of fixed decimals are float entry
// fields. Values go both ways as the texts the page exchanges, so a typed
// number reaches the page only when the page accepts it.
//
// The optimisation page's sliders, bar and button and the workpiece page's
// custom field act as those pages describe: a slider moved by the mouse
// (drag, click on the groove, wheel) or the keys recomputes the frequency
// and the averaging from its new position, and while the page is shown a
// timer keeps the visibility bar in step with the LED count as it is typed.
//
// GUI thread only; the sheet owns the widget, the widget borrows the page.

#include <QButtonGroup>
#include <map>
#include <memory>
#include <optional>

#include "app/gui/PreferencePageWidget.h"
#include "app/shell/PageForm.h"

class QLayout;
class QTimer;

class FormPageWidget : public PreferencePageWidget {
    Q_OBJECT
public:
    FormPageWidget(PageForm& page, PreferenceMessages& messages, QWidget* parent = nullptr);
    // The widget owns the page (the sheet's pages).
    FormPageWidget(std::unique_ptr<PageForm> page, PreferenceMessages& messages);

    void WriteFields() override;
    [[nodiscard]] bool ReadFields() override;

    // The controls' values as the page exchanges them.
    std::vector<PageFieldText> FieldTexts() const;

protected:
    void OnInitDialog() override;
    void AfterAccessApplied() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Build();
    void ConnectPageActions();
    void RefreshVisibility();
    void RefreshVisibilityWhileTyping();
    void ShowVisibility(std::optional<int> value);

    std::unique_ptr<PageForm> m_owned;   // null when the page is borrowed
    PageForm& m_page;
    std::map<int, QButtonGroup*> m_radioGroups;   // first button's id -> its group
    QTimer* m_visibilityTimer = nullptr;           // child; the optimisation page only
    bool m_writingFields = false;                  // the controls follow the page, not the user
};
