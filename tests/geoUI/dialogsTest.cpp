// The small dialogs: each one's behaviour as the user drives it.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "aboutDialog.h"
#include "dataReductionDialog.h"
#include "fieldChooserDialog.h"
#include "guiFixture.h"
#include "importLocation.h"
#include "mainWindow.h"
#include "optionsDialog.h"
#include "xyzFormatDialog.h"

namespace geoui::test {
namespace {

// Runs a dialog modally as a command would, doing `inside` once it is up.
template <class F>
int execWith(QDialog& dialog, F inside) {
    // The zero timer fires only once exec() below is running its event loop, so `inside` finds the
    // dialog already shown. Naming the dialog as context drops the call if the dialog is destroyed
    // first.
    QTimer::singleShot(0, &dialog, [&] {
        inside();
        // A dialog that `inside` left open is ended here with mrNone. Without this exec() would
        // never return, and it lets a caller read mrNone as "the dialog did not close by itself".
        if (dialog.isVisible()) dialog.done(mrNone);
    });
    // Blocks until the dialog is done, which keeps `inside` and the caller's locals alive while
    // the lambda uses them by reference.
    return dialog.exec();
}

TEST(SmallDialogs, DataReductionChecksTheFactor) {
    ScriptedPrompt prompt;
    DataReductionDialog d(prompt);
    QLineEdit* factor = findIn<QLineEdit>(&d, "edDecimateBy");
    EXPECT_EQ(d.windowTitle(), "Data reduction");
    EXPECT_EQ(factor->text(), "2");
    // Each case expects one of three outcomes: a message and the dialog stays, a conversion error
    // and it stays, or OK. For "4.0" the message is empty but conversionError is set, so
    // closesWithOk is false: the result is mrNone, with no information and one error.
    struct Case {
        const char* text;
        const char* message;  // empty: closes with OK
        bool conversionError;
    } cases[] = {
        {"1", "Decimation factor must be greater than 1", false},
        {"2.5", "Could not parse text in field as number", false},
        {"abc", "Could not parse text in field as number", false},
        {"4.0", "", true},  // a whole number that the integer reader refuses: its error
        {"4", "", false},
    };
    for (const auto& c : cases) {
        // One prompt and one dialog serve all the cases, so what the previous case recorded must
        // go before the counts below mean anything.
        prompt.clear();
        const int result = execWith(d, [&] {
            factor->setText(c.text);
            findIn<QPushButton>(&d, "btOK")->click();
        });
        const bool closesWithOk = *c.message == 0 && !c.conversionError;
        EXPECT_EQ(result, closesWithOk ? mrOk : mrNone) << c.text;
        EXPECT_EQ(prompt.informations(), *c.message ? QStringList{c.message} : QStringList{}) << c.text;
        EXPECT_EQ(prompt.errors().size(), c.conversionError ? 1 : 0) << c.text;
    }
    EXPECT_EQ(execWith(d, [&] { findIn<QPushButton>(&d, "btCancel")->click(); }), mrCancel);
    EXPECT_EQ(execWith(d, [&] { QTest::keyClick(&d, Qt::Key_Escape); }), mrCancel);
}

TEST(SmallDialogs, DataReductionArrowsStayWithinTheirRange) {
    ScriptedPrompt prompt;
    DataReductionDialog d(prompt);
    QLineEdit* factor = findIn<QLineEdit>(&d, "edDecimateBy");
    auto* up = findIn<QToolButton>(findIn(&d, "UpDown1"), "up");
    auto* down = findIn<QToolButton>(findIn(&d, "UpDown1"), "down");
    // The field starts at 2, the lowest factor, so a step down leaves it alone and the two steps
    // up then give 3 and 4.
    down->click();
    EXPECT_EQ(factor->text(), "2");
    up->click();
    up->click();
    EXPECT_EQ(factor->text(), "4");
    // Typed text becomes the start of the next step: 9999 goes to 10000, and the second click
    // stays at that upper limit.
    factor->setText("9999");
    up->click();
    up->click();
    EXPECT_EQ(factor->text(), "10000");
    // The last position was 10000, so with unreadable text the Down key yields 9999.
    factor->setText("abc");
    QTest::keyClick(factor, Qt::Key_Down);
    EXPECT_EQ(factor->text(), "9999") << "a text that is no number starts from the position";
}

TEST(SmallDialogs, OptionsZoneTakesEffectAsTyped) {
    geo::ImportLocation location;
    int decimals = 1;
    OptionsDialog d(location, decimals);
    QLineEdit* zone = findIn<QLineEdit>(&d, "edUTMZ");
    QCheckBox* degrees = findIn<QCheckBox>(&d, "cbDegrees");
    // Set after the dialog was built, so the field can show 31N only if the dialog reads the
    // location when it opens.
    location.setZoneFromText("31N");
    execWith(d, [&] {
        EXPECT_EQ(zone->text(), "31N") << "shows the zone in force";
        EXPECT_EQ(location.zoneText(), "31N") << "opening changes nothing";
        // From here the zone is typed key by key: "3" and "30" are no zone yet, and only the
        // letter completes it.
        zone->clear();
        EXPECT_FALSE(location.hasZone());
        QTest::keyClick(zone, Qt::Key_3);
        EXPECT_FALSE(location.hasZone());
        QTest::keyClick(zone, Qt::Key_0);
        EXPECT_FALSE(location.hasZone());
        QTest::keyClick(zone, Qt::Key_U);
        EXPECT_EQ(location.zoneText(), "30U");
        QTest::keyClick(zone, Qt::Key_Backspace);
        EXPECT_FALSE(location.hasZone()) << "a partly typed zone clears it";
        // A lower-case letter is accepted and stored as a capital.
        QTest::keyClicks(zone, "u");
        EXPECT_EQ(location.zoneText(), "30U");
        // A zone that is none is said, and the dialog does not close on it.
        QLabel* problem = findIn<QLabel>(&d, "lbZoneInvalid");
        QPushButton* ok = findIn<QPushButton>(&d, "btOK");
        EXPECT_TRUE(problem->isHidden());
        // UTM zones run from 1 to 60 and the band letters skip I, so these fail by letter, by
        // number below and above the range, and by one letter too many.
        for (const char* none : {"30I", "0U", "61U", "30UU"}) {
            zone->setText(none);
            EXPECT_FALSE(location.hasZone()) << none;
            EXPECT_FALSE(problem->isHidden()) << none;
            EXPECT_NE(problem->text().indexOf(QString::fromLatin1(none)), -1) << none;
            EXPECT_FALSE(ok->isEnabled()) << none;
        }
        // A valid zone has to be back before the click on OK further down, since click() does
        // nothing on a disabled button.
        zone->setText("30U");
        EXPECT_TRUE(problem->isHidden());
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_FALSE(degrees->isChecked());
        degrees->click();
        EXPECT_TRUE(location.positionsInDegrees);
        findIn<QPushButton>(&d, "btOK")->click();
    });
    EXPECT_EQ(degrees->text(), "Raster positions are longitude/latitude degrees");
    // Changed behind the closed dialog's back, so the second run shows that the check box is read
    // afresh on opening while the zone accepted earlier remains.
    location.positionsInDegrees = false;
    execWith(d, [&] {
        EXPECT_FALSE(degrees->isChecked()) << "shows the choice in force";
        EXPECT_EQ(zone->text(), "30U");
    });
}

// The decimals of exported text: one unless set, 0 to 9 or exact (below 0), in force as
// they are set.
TEST(SmallDialogs, OptionsDecimalsOfExportedText) {
    geo::ImportLocation location;
    int decimals = 1;
    OptionsDialog d(location, decimals);
    QSpinBox* box = findIn<QSpinBox>(&d, "sbDecimals");
    execWith(d, [&] {
        EXPECT_EQ(box->value(), 1);
        EXPECT_EQ(box->minimum(), geo::kExactDecimals);
        EXPECT_EQ(box->maximum(), 9);
        box->setValue(3);
        EXPECT_EQ(decimals, 3);
        // Above the maximum, so the spin box clamps 12 to 9, and the clamped value is what reaches
        // `decimals`.
        box->setValue(12);
        EXPECT_EQ(decimals, 9);
        box->setValue(geo::kExactDecimals);
        EXPECT_EQ(box->text(), "exact");
        EXPECT_EQ(decimals, geo::kExactDecimals);
        box->setValue(9);
        findIn<QPushButton>(&d, "btOK")->click();
    });
    // The box was left at 9, so showing 2 proves that it reloads the variable on opening; closing
    // without OK then leaves the 2 untouched.
    decimals = 2;
    execWith(d, [&] { EXPECT_EQ(box->value(), 2) << "shows the setting in force"; });
    EXPECT_EQ(decimals, 2);
}

TEST(SmallDialogs, XyzChooserPreviewAndIgnoredRows) {
    XyzFormatDialog d;
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += std::to_string(i) + ",1" + std::to_string(i) + ",2" + std::to_string(i) + "\r\n";
    d.setFileStart("x,y,z\r\n" + text);
    QTableWidget* sg = findIn<QTableWidget>(&d, "sg");
    RadioGroup* rg = findIn<RadioGroup>(&d, "rg");
    auto cell = [&](int row, int column) { return sg->item(row, column) ? sg->item(row, column)->text() : QString(); };
    auto grey = [&](int row, int column) {
        return sg->item(row, column)->foreground().color() == QColor(128, 128, 128);
    };
    execWith(d, [&] {
        // A failed ASSERT leaves only this lambda; execWith still closes the dialog and the test
        // goes on after it.
        ASSERT_EQ(sg->rowCount(), 16) << "15 data rows and the header";
        EXPECT_EQ(sg->columnCount(), 5);
        EXPECT_EQ(QStringList({cell(0, 0), cell(0, 1), cell(0, 2), cell(0, 3), cell(0, 4)}),
                  QStringList({"Row", "Ignore", "x", "y", "z"}));
        EXPECT_EQ(QStringList({cell(2, 0), cell(2, 2), cell(2, 3), cell(2, 4)}), QStringList({"2", "0", "10", "20"}));
        EXPECT_EQ(cell(1, 2), "x");

        // Clicking a row ignores everything down to it, unless it is already the last ignored row,
        // which is then released. So row 3 gives 3, then 2; row 1 then cuts that to 1, and a
        // second click gives 0.
        struct Click {
            int row;
            int ignoreRows;
        } clicks[] = {{3, 3}, {3, 2}, {1, 1}, {1, 0}};
        for (const auto& c : clicks) {
            // visualItemRect() answers in viewport coordinates, so the click must go to the
            // viewport and not to the table.
            const QRect r = sg->visualItemRect(sg->item(c.row, 1));
            QTest::mouseClick(sg->viewport(), Qt::LeftButton, {}, r.center());
            EXPECT_EQ(d.ignoreRows(), c.ignoreRows) << "click on row " << c.row;
            for (int row = 1; row <= 4; ++row) {
                EXPECT_EQ(cell(row, 1), row <= c.ignoreRows ? "y" : "") << row;
                EXPECT_EQ(grey(row, 3), row <= c.ignoreRows) << row;
            }
        }
        QTest::mouseClick(sg->viewport(), Qt::LeftButton, {}, sg->visualItemRect(sg->item(2, 3)).center());
        EXPECT_EQ(d.ignoreRows(), 0) << "only the Ignore column counts";

        rg->item(1)->click();
        EXPECT_FALSE(d.xyzOrder());
        EXPECT_EQ(QStringList({cell(0, 2), cell(0, 3), cell(0, 4)}), QStringList({"z", "x", "y"}));
        EXPECT_EQ(cell(2, 2), "0") << "the data cells stay";
        rg->item(0)->click();
        EXPECT_TRUE(d.xyzOrder());
        findIn<QPushButton>(&d, "btOK")->click();
    });
    // Both \n and \r end a line here, which makes three data rows plus the header.
    d.setFileStart("1,2,3\n4,5\r6,7,8");
    execWith(d, [&] {
        ASSERT_EQ(sg->rowCount(), 4);
        EXPECT_EQ(cell(2, 4), "") << "a short line leaves its last cells empty";
        EXPECT_EQ(cell(3, 2), "6");
    });
    EXPECT_EQ(execWith(d, [&] { QTest::keyClick(&d, Qt::Key_Escape); }), mrCancel) << "closing is Cancel";
}

TEST(SmallDialogs, FieldChooserResults) {
    FieldChooserDialog d;
    EXPECT_EQ(d.windowTitle(), "Choose database field containing height data");
    // isHidden() is used because isVisible() would be false for any child while the dialog itself
    // is not shown.
    EXPECT_TRUE(findIn<QLabel>(&d, "lbNoNumericalFields")->isHidden());
    EXPECT_EQ(execWith(d, [&] { findIn<QPushButton>(&d, "btOK")->click(); }), mrOk);
    EXPECT_EQ(execWith(d, [&] { findIn<QPushButton>(&d, "btGetZFromPoints")->click(); }), mrHeightsFromPoints);
    EXPECT_EQ(execWith(d, [&] { findIn<QPushButton>(&d, "btCancel")->click(); }), mrCancel);
}

TEST(SmallDialogs, AboutShowsTheProgramVersion) {
    AboutDialog d;
    execWith(d, [&] {
        EXPECT_EQ(findIn<QLabel>(&d, "lbVersion")->text(), "Version 1.0");
        EXPECT_EQ(findIn<QLabel>(&d, "lbBuild")->text(), "Build v1.0.0 build 1");
        EXPECT_EQ(d.focusWidget(), findIn<QPushButton>(&d, "OKButton"));
        findIn<QPushButton>(&d, "OKButton")->click();
    });
    EXPECT_EQ(d.windowTitle(), "About");
    // A path that does not exist gives error code 2. Only the start of the label is compared,
    // leaving the system's own wording after the code open.
    AboutDialog broken(nullptr, "/no/such/program");
    execWith(broken, [&] {
        EXPECT_TRUE(findIn<QLabel>(&broken, "lbVersion")->text().startsWith("Version GetFileVersionInfo failed: (2) "));
    });
}

TEST_F(GuiTest, OptionsAndAboutFromTheMenus) {
    start(false);
    // Armed before trigger(), which returns only after the dialog has closed. Unlike execWith,
    // nothing here ends the dialog if the click on OK fails to.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(program->optionsDialog()->isVisible());
        findIn<QLineEdit>(program->optionsDialog(), "edUTMZ")->setText("30U");
        findIn<QPushButton>(program->optionsDialog(), "btOK")->click();
    });
    find<QAction>("miOptions")->trigger();
    EXPECT_EQ(program->mainWindow().location().zoneText(), "30U") << "the window's zone choice";
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(program->aboutDialog()->isVisible());
        findIn<QPushButton>(program->aboutDialog(), "OKButton")->click();
    });
    find<QAction>("HelpAbout1")->trigger();
}

}  // namespace
}  // namespace geoui::test
