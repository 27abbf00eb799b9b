// Message boxes, combo selection, folders and the web opener.
#include <gtest/gtest.h>

#include <QComboBox>

#include "app/UrlOpener.h"
#include "app/AppServices.h"
#include "app/UiHelpers.h"
#include "FakeServices.h"

class HelpersTest : public ::testing::Test {
protected:
    // Installed before each test so MesBox, BrowseURL and the folder helpers reach this fake and
    // its recorded lists.
    void SetUp() override { SetAppServices(&fake); }
    // Cleared after each test, so no later call reaches a fake that is destroyed with the fixture.
    void TearDown() override { SetAppServices(nullptr); }
    moxtest::FakeServices fake;
};

TEST_F(HelpersTest, SetComboBoxMatchesIgnoringCaseElseFirstItem)
{
    QComboBox box;
    TFNCUI::SetComboBox(&box, QStringLiteral("x"));  // empty box: nothing happens
    EXPECT_EQ(box.currentIndex(), -1);
    box.addItems({QStringLiteral("M/D/Y"), QStringLiteral("D/M/Y"), QStringLiteral("Y/M/D")});
    // Matching ignores case: "y/m/d" selects "Y/M/D" at index 2.
    TFNCUI::SetComboBox(&box, QStringLiteral("y/m/d"));
    EXPECT_EQ(box.currentIndex(), 2);
    // A text with no match falls back to the first item, index 0.
    TFNCUI::SetComboBox(&box, QStringLiteral("nothing"));
    EXPECT_EQ(box.currentIndex(), 0);
}

TEST_F(HelpersTest, MesBoxButtonsFollowTheYesNoBit)
{
    // As MessageYesNo records, 64 shows a plain box answered mrOk, while 4 asks a question that
    // takes the next scripted answer.
    EXPECT_EQ(MesBox(QStringLiteral("note"), 64, QString()), mrOk);
    fake.MessageAnswers = {mrYes, mrNo};
    EXPECT_EQ(MesBox(QStringLiteral("q"), 4, QString()), mrYes);
    EXPECT_FALSE(MesBoxYN(QStringLiteral("q2")));
    // Three boxes were recorded: the note, then two questions, of which the second got mrNo, so
    // MesBoxYN returned false.
    EXPECT_EQ(fake.MessageYesNo, (QList<bool>{false, true, true}));
    TFNCUI::ShowMessage(QStringLiteral("shown"));
    EXPECT_EQ(fake.Messages.last(), QStringLiteral("shown"));
}

TEST_F(HelpersTest, FoldersLanguageAndOpenerGoThroughTheServices)
{
    EXPECT_EQ(GetDownloadsFolder(), fake.Downloads);
    // GetOSLangID returns the fake's first preferred language.
    EXPECT_EQ(GetOSLangID(), QStringLiteral("de-CH"));
    // Quotes and shell characters are data for the opener, never a command line.
    BrowseURL(QStringLiteral("https://example.com/a?b=\"c\";rm -rf"));
    TFNCUI::OpenFile(QStringLiteral("/tmp/a b.qif"));
    ASSERT_EQ(fake.Urls.size(), 2);
    EXPECT_EQ(fake.Urls[0], QStringLiteral("https://example.com/a?b=\"c\";rm -rf"));
    // A local path reaches the opener as a file URL, with its space kept as it is in the string
    // form.
    EXPECT_EQ(fake.Urls[1], QStringLiteral("file:///tmp/a b.qif"));
}

TEST(FilterText, PairsBecomeQtNameFilters)
{
    // Each description and pattern pair becomes one filter, its semicolon-separated patterns
    // joined by spaces in parentheses, and the trailing empty pattern dropped.
    EXPECT_EQ(FilterToNameFilters(QStringLiteral("(CSV/Excel files)|*.xls;*.csv;|(All Files) *.*|*.*")),
              (QStringList{QStringLiteral("(CSV/Excel files) (*.xls *.csv)"), QStringLiteral("(All Files) *.* (*.*)")}));
}
