/*
 * Checks CutTexts against many kinds of widget, each built twice: with room for its text, where
 * nothing may be reported, and too narrow or too low, where something must be. Every parameter is
 * a function that fills a window and sizes the widget in it. The fixture makes the window, runs
 * that function, shows the window, lets pending events run and only then measures. Each
 * measurement gets a window of its own, so no state passes from one to the next.
 */
#include "app/gui/testsupport/TextFit.h"

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "app/gui/testsupport/TestApplication.h"

namespace {

// A window holding one widget of the kind, given room for its text or not.
struct TextFitCase {
    const char* name;
    // Runs before the window is shown, so that the children made here appear with it. They take
    // the window as parent, which deletes them.
    std::function<void(QWidget& window, bool room)> build;
};
// GoogleTest finds this by argument lookup and names the case in failure messages instead of
// dumping its bytes.
void PrintTo(const TextFitCase& c, std::ostream* out)
{
    *out << c.name;
}

// WordWrappedLabel measures the last word of this text, so a new wording must be carried over
// there.
const QString kTextFitLong = QStringLiteral("Workpiece temperature compensation");

// The width the widget asks for, or a narrow one.
void TextFitGiveWidth(QWidget* widget, bool room, int narrow)
{
    // The hint follows text and style, so both must be set before this call.
    widget->setFixedWidth(room ? widget->sizeHint().width() : narrow);
}

class TextFitTest : public testing::TestWithParam<TextFitCase> {
protected:
    // Runs ahead of the test body, since no QWidget may be constructed before the QApplication
    // exists.
    TextFitTest() { TestApplication(); }

    std::vector<std::string> Cut(bool room)
    {
        auto window = std::make_unique<QWidget>();
        window->resize(500, 300);
        GetParam().build(*window, room);
        window->show();
        // Delivers the pending polish, resize and layout events, so that the geometry measured
        // next is the settled one.
        QApplication::processEvents();
        return CutTexts(*window);
    }
};

TEST_P(TextFitTest, FindsTextWithoutItsRoom)
{
    // The message is evaluated only on failure, and then builds the window a second time to list
    // the texts.
    EXPECT_TRUE(Cut(true).empty()) << JoinCutTexts(Cut(true));
    EXPECT_FALSE(Cut(false).empty());
}

// The last argument turns each name into the test's suffix, as in
// Widgets/TextFitTest.FindsTextWithoutItsRoom/Label, so names must be unique and hold no spaces or
// dashes.
INSTANTIATE_TEST_SUITE_P(
    Widgets, TextFitTest,
    testing::Values(
        TextFitCase{"Label",
                    [](QWidget& window, bool room) {
                        TextFitGiveWidth(new QLabel(kTextFitLong, &window), room, 60);
                    }},
        TextFitCase{"LabelExpandingTabs",
                    [](QWidget& window, bool room) {
                        // Drawn with the text after the tab at the next tab stop.
                        auto* label = new QLabel(QStringLiteral("Residu\t[mm]:"), &window);
                        // QLabel declares no property of this name, so it is stored as a dynamic
                        // one.
                        label->setProperty("expandsTabs", true);
                        const QFontMetrics metrics(label->font());
                        const int expanded =
                            metrics.boundingRect(QRect(0, 0, 1000, 100), Qt::TextExpandTabs, label->text()).width();
                        const int plain = metrics.horizontalAdvance(QStringLiteral("Residu [mm]:"));
                        // The case proves something only if the tab takes more room than a space.
                        // With 90 pixels expanded and 70 plain, the narrow label gets 72: enough
                        // for the text with a space, 18 short with the tab. On failure this leaves
                        // only the builder, and the test runs on.
                        ASSERT_GT(expanded, plain + 2);
                        label->setFixedWidth(room ? expanded + 2 * label->frameWidth() : plain + 2);
                    }},
        TextFitCase{"WordWrappedLabel",
                    [](QWidget& window, bool room) {
                        // Wide enough for its longest word, too low for its lines.
                        auto* label = new QLabel(kTextFitLong, &window);
                        label->setWordWrap(true);
                        label->setFixedWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("compensation")) +
                                             10);
                        // Needs the width set above, as heightForWidth counts the lines at that
                        // width. The narrow variant gets the height of a single line, which cannot
                        // hold all three words.
                        label->setFixedHeight(room ? label->heightForWidth(label->width())
                                                   : label->fontMetrics().height());
                    }},
        TextFitCase{"RichTextLabel",
                    [](QWidget& window, bool room) {
                        // The tags make QLabel detect rich text, which it lays out as a document
                        // instead of a plain string.
                        TextFitGiveWidth(new QLabel("<b>" + kTextFitLong + "</b>", &window), room, 60);
                    }},
        TextFitCase{"PushButton",
                    [](QWidget& window, bool room) {
                        TextFitGiveWidth(new QPushButton(QStringLiteral("Choose the new tip"), &window), room, 50);
                    }},
        TextFitCase{"CheckBox",
                    [](QWidget& window, bool room) {
                        TextFitGiveWidth(new QCheckBox(kTextFitLong, &window), room, 90);
                    }},
        TextFitCase{"RadioButton",
                    [](QWidget& window, bool room) {
                        TextFitGiveWidth(new QRadioButton(kTextFitLong, &window), room, 90);
                    }},
        TextFitCase{"ToolButtonWithText",
                    [](QWidget& window, bool room) {
                        auto* button = new QToolButton(&window);
                        button->setText(kTextFitLong);
                        // The default style shows only the icon. Set before the width, because the
                        // size hint depends on it.
                        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
                        TextFitGiveWidth(button, room, 60);
                    }},
        TextFitCase{"GroupBoxTitle",
                    [](QWidget& window, bool room) {
                        auto* box = new QGroupBox(kTextFitLong, &window);
                        // A group box without a layout has no valid sizeHint; its minimumSizeHint
                        // does count the title.
                        box->setFixedWidth(room ? box->minimumSizeHint().width() : 80);
                    }},
        TextFitCase{"ProgressBarText",
                    [](QWidget& window, bool room) {
                        auto* bar = new QProgressBar(&window);
                        // Without a value in its range a progress bar shows no text at all.
                        bar->setValue(50);
                        bar->setFormat(kTextFitLong);
                        bar->setFixedWidth(room ? 400 : 80);
                    }},
        TextFitCase{"ComboBoxEntry",
                    [](QWidget& window, bool room) {
                        // The long entry is not the current one.
                        auto* combo = new QComboBox(&window);
                        combo->addItems({QStringLiteral("short"), kTextFitLong});
                        TextFitGiveWidth(combo, room, 80);
                    }},
        TextFitCase{"ListItem",
                    [](QWidget& window, bool room) {
                        auto* list = new QListWidget(&window);
                        list->addItem(kTextFitLong);
                        // The size hint of a list does not follow its items, hence a number for
                        // both variants.
                        list->setFixedWidth(room ? 400 : 90);
                    }},
        TextFitCase{"TreeItem",
                    [](QWidget& window, bool room) {
                        // A child, indented below its expanded parent.
                        auto* tree = new QTreeWidget(&window);
                        tree->setHeaderHidden(true);
                        auto* parent = new QTreeWidgetItem(tree, {QStringLiteral("Probe")});
                        new QTreeWidgetItem(parent, {kTextFitLong});
                        // A child of a collapsed parent is not laid out, so its text would have no
                        // place to measure.
                        tree->expandAll();
                        tree->setFixedWidth(room ? 400 : 150);
                    }},
        TextFitCase{"TableItem",
                    [](QWidget& window, bool room) {
                        auto* table = new QTableWidget(1, 2, &window);
                        // Tables wrap by default; without wrapping the column width alone decides.
                        table->setWordWrap(false);
                        table->setItem(0, 0, new QTableWidgetItem(QStringLiteral("Tip")));
                        table->setItem(0, 1, new QTableWidgetItem(kTextFitLong));
                        table->setFixedWidth(480);
                        table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
                        table->horizontalHeader()->resizeSection(1, room ? 300 : 80);
                    }},
        TextFitCase{"WrappedTableItem",
                    [](QWidget& window, bool room) {
                        // Its words wrap onto lines the row must be high enough for.
                        auto* table = new QTableWidget(1, 1, &window);
                        table->setItem(0, 0, new QTableWidgetItem(kTextFitLong));
                        table->setFixedWidth(480);
                        table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
                        table->horizontalHeader()->resizeSection(0, 110);
                        // Comes after the column width, from which the row height is worked out.
                        // Otherwise the row keeps its default height.
                        if (room) table->resizeRowToContents(0);
                    }},
        TextFitCase{"HeaderSection",
                    [](QWidget& window, bool room) {
                        auto* table = new QTableWidget(1, 1, &window);
                        table->setHorizontalHeaderLabels({kTextFitLong});
                        table->setFixedWidth(450);
                        table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
                        table->horizontalHeader()->resizeSection(0, room ? 380 : 60);
                    }},
        TextFitCase{"RowHeaderSection",
                    [](QWidget& window, bool room) {
                        auto* table = new QTableWidget(1, 1, &window);
                        table->setVerticalHeaderLabels({kTextFitLong});
                        table->setFixedWidth(480);
                        // Row labels are limited by the width of the whole header, not by a
                        // section size.
                        table->verticalHeader()->setFixedWidth(room ? 380 : 60);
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
                        // Showing the window does not open its menus, so the entry has to be found
                        // in a closed one.
                        if (!room) menu->setMaximumWidth(60);
                    }},
        TextFitCase{"SubmenuEntry",
                    [](QWidget& window, bool room) {
                        auto* bar = new QMenuBar(&window);
                        bar->setFixedWidth(200);
                        QMenu* submenu = bar->addMenu(QStringLiteral("&Probe"))->addMenu(QStringLiteral("&Tip"));
                        submenu->addAction(kTextFitLong);
                        // Only the inner menu is narrowed, so the cut text is found only by
                        // following the menus down a level.
                        if (!room) submenu->setMaximumWidth(60);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
