/*
 * Checks that CutTexts reports a text whose widget is too narrow for it and stays silent when
 * there is room. Each parameter builds one kind of widget into a window, in a roomy or a tight
 * form. The fixture shows that window, lets Qt settle the geometry and returns the findings. The
 * single test runs both forms, so a search that reports everything fails as surely as one that
 * reports nothing.
 */
#include "probe_calibration/gui/testsupport/TextFit.h"

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>

#include "app/gui/testsupport/TestApplication.h"

namespace {

// A window holding one widget of the kind, given room for its text or not.
struct TextFitCase {
    // Ends up in the generated test name, so it must be unique and hold only characters GoogleTest
    // accepts there.
    const char* name;
    std::function<void(QWidget& window, bool room)> build;
};
// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as raw bytes.
void PrintTo(const TextFitCase& c, std::ostream* out)
{
    *out << c.name;
}

const QString kTextFitLong = QStringLiteral("Workpiece temperature compensation");

class TextFitTest : public testing::TestWithParam<TextFitCase> {
protected:
    // A QWidget may only be made once a QApplication exists, so this comes before the test body
    // builds anything.
    TextFitTest() { TestApplication(); }

    std::vector<std::string> Cut(bool room)
    {
        // Owns the window and, through Qt's parent links, the widgets that build makes with a
        // plain new.
        auto window = std::make_unique<QWidget>();
        // Wider than the largest fixed number a case sets (480), so that the window's edge is not
        // what limits it.
        window->resize(500, 300);
        GetParam().build(*window, room);
        window->show();
        // Polishing and layout are done through events; measuring before they ran could see sizes
        // that are not final.
        QApplication::processEvents();
        return CutTexts(*window);
    }
};

TEST_P(TextFitTest, FindsTextWithoutItsRoom)
{
    // The second Cut runs only when the expectation fails, to name the texts found.
    EXPECT_TRUE(Cut(true).empty()) << JoinCutTexts(Cut(true));
    EXPECT_FALSE(Cut(false).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Widgets, TextFitTest,
    testing::Values(
        TextFitCase{"Label",
                    [](QWidget& window, bool room) {
                        auto* label = new QLabel(kTextFitLong, &window);
                        label->setFixedWidth(room ? label->sizeHint().width() : 60);
                    }},
        TextFitCase{"LabelExpandingTabs",
                    [](QWidget& window, bool room) {
                        // Drawn with the text after the tab at the next tab stop.
                        auto* label = new QLabel(QStringLiteral("Residu\t[mm]:"), &window);
                        label->setProperty("expandsTabs", true);
                        const QFontMetrics metrics(label->font());
                        const int expanded =
                            metrics.boundingRect(QRect(0, 0, 1000, 100), Qt::TextExpandTabs, label->text()).width();
                        const int plain = metrics.horizontalAdvance(QStringLiteral("Residu [mm]:"));
                        // The tight width suits a tab counted as one space. Unless the expanded
                        // text is wider than that, the tight form would cut nothing and prove
                        // nothing.
                        ASSERT_GT(expanded, plain + 2);
                        label->setFixedWidth(room ? expanded + 2 * label->frameWidth() : plain + 2);
                    }},
        TextFitCase{"PushButton",
                    [](QWidget& window, bool room) {
                        auto* button = new QPushButton(QStringLiteral("Choose the new tip"), &window);
                        button->setFixedWidth(room ? button->sizeHint().width() : 50);
                    }},
        TextFitCase{"ComboBoxEntry",
                    [](QWidget& window, bool room) {
                        auto* combo = new QComboBox(&window);
                        combo->addItems({QStringLiteral("short"), kTextFitLong});
                        // The first entry is the current one, so the long text is an entry the
                        // closed box does not show.
                        combo->setFixedWidth(room ? combo->sizeHint().width() : 80);
                    }},
        TextFitCase{"ListItem",
                    [](QWidget& window, bool room) {
                        auto* list = new QListWidget(&window);
                        list->addItem(kTextFitLong);
                        list->setFixedWidth(room ? 400 : 90);
                    }},
        TextFitCase{"HeaderSection",
                    [](QWidget& window, bool room) {
                        auto* table = new QTableWidget(1, 1, &window);
                        table->setHorizontalHeaderLabels({kTextFitLong});
                        table->setFixedWidth(450);
                        table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
                        // The table stays 450 wide in both forms; only the section's own width
                        // decides.
                        table->horizontalHeader()->resizeSection(0, room ? 380 : 60);
                    }},
        TextFitCase{"MenuBarEntry",
                    [](QWidget& window, bool room) {
                        auto* bar = new QMenuBar(&window);
                        bar->addMenu(QStringLiteral("&Probe"));
                        bar->addMenu(kTextFitLong);
                        bar->setFixedWidth(room ? 480 : 90);
                    }},
        TextFitCase{"MenuEntry",
                    [](QWidget& window, bool room) {
                        auto* bar = new QMenuBar(&window);
                        bar->setFixedWidth(200);
                        QMenu* menu = bar->addMenu(QStringLiteral("&Probe"));
                        menu->addAction(kTextFitLong);
                        // The bar is equally wide in both forms and the menu is never opened, so
                        // the limit on the menu's width is the only difference.
                        if (!room) menu->setMaximumWidth(60);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
