#pragma once
// A window test's hands: each control moved as a user moves it, with mouse
// events and key presses on the real widget (QTest), never a setter. A
// slider is dragged by its handle, clicked on its groove or stepped with the
// arrow keys; a check box or radio button is clicked on its indicator; a
// field is clicked into, its text selected and typed over; a list is stepped
// with the arrow keys until it shows the entry, or a name is typed into its
// field and confirmed with Enter.
//
// The widget must be shown (its window exposed) for the positions to hold.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QTest>
#include <string>

// Where the slider's handle sits when the slider shows the value.
inline QPoint SliderHandleCentre(const QSlider& slider, int value)
{
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = slider.orientation();
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.tickPosition = slider.tickPosition();
    option.tickInterval = slider.tickInterval();
    option.upsideDown = slider.invertedAppearance() != (slider.orientation() == Qt::Vertical);
    option.direction = slider.layoutDirection();
    option.singleStep = slider.singleStep();
    option.pageStep = slider.pageStep();
    option.sliderPosition = value;
    option.sliderValue = value;
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    return slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider).center();
}

// Takes the handle where it is and lets it go where it shows the value.
inline void DragSlider(QSlider& slider, int value)
{
    const QPoint from = SliderHandleCentre(slider, slider.value());
    const QPoint to = SliderHandleCentre(slider, value);
    QTest::mousePress(&slider, Qt::LeftButton, {}, from);
    QTest::mouseMove(&slider, (from + to) / 2);
    QTest::mouseMove(&slider, to);
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, to);
}

// A click on the groove where the handle would show the value (away from
// the handle).
inline void ClickSliderGroove(QSlider& slider, int value)
{
    QTest::mouseClick(&slider, Qt::LeftButton, {}, SliderHandleCentre(slider, value));
}

// A click on the box or the round button of a check box or radio button, on
// the middle of any other button.
inline void ClickButton(QAbstractButton& button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    QRect indicator;
    if (qobject_cast<QCheckBox*>(&button) != nullptr) {
        indicator = button.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &button);
    } else if (qobject_cast<QRadioButton*>(&button) != nullptr) {
        indicator = button.style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, &button);
    }
    QTest::mouseClick(&button, Qt::LeftButton, {}, indicator.isValid() ? indicator.center() : button.rect().center());
}

// Clicks into the field, selects what it holds (Home, Shift+End) and types
// the text over it.
inline void TypeInto(QLineEdit& field, const QString& text)
{
    QTest::mouseClick(&field, Qt::LeftButton, {}, field.rect().center());
    QTest::keyClick(&field, Qt::Key_Home);
    QTest::keyClick(&field, Qt::Key_End, Qt::ShiftModifier);
    if (text.isEmpty()) {
        QTest::keyClick(&field, Qt::Key_Delete);
        return;
    }
    QTest::keyClicks(&field, text);
}

// Steps the list with the arrow keys until it shows the entry; false when
// it holds no such entry.
inline bool ChooseInList(QComboBox& list, const QString& entry)
{
    const int wanted = list.findText(entry);
    if (wanted < 0) return false;
    list.setFocus();   // as the user's click on it would
    for (int step = 0; step < list.count() && list.currentIndex() != wanted; ++step) {
        QTest::keyClick(&list, list.currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
    }
    return list.currentIndex() == wanted;
}

// Types a name into the field of an editable list (clicked into, its text
// selected and typed over) and confirms it with Enter.
inline void TypeIntoList(QComboBox& list, const QString& text)
{
    TypeInto(*list.lineEdit(), text);
    QTest::keyClick(list.lineEdit(), Qt::Key_Return);
}

// What the control shows: "1" or "0" for a check box or radio button, the
// value of a slider, the text of a field or of a list's shown entry.
inline std::string ShownText(const QWidget& control)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) return button->isChecked() ? "1" : "0";
    if (const auto* slider = qobject_cast<const QSlider*>(&control)) return std::to_string(slider->value());
    if (const auto* field = qobject_cast<const QLineEdit*>(&control)) return field->text().toStdString();
    if (const auto* list = qobject_cast<const QComboBox*>(&control)) return list->currentText().toStdString();
    return "?";
}
