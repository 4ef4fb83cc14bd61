#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "FileOperationHelpers.h"
#include "FileServiceFixture.h"
#include "instrument/Rename.h"

namespace kelvra {
namespace {

using test::FileServiceFixture;
using test::openFolder;
using test::rowNames;
using test::selectRows;
using test::stepTexts;
using test::treeOf;
using test::writeBytes;
using Tree = std::map<std::string, std::string>;

// The user renaming on one side, the instrument being vnasim (family 1) on loopback.
class RenameSession {
  public:
    explicit RenameSession(Side side) : side_(side), f(1) {}
    Side side() const { return side_; }
    std::filesystem::path work() const { return test::rootOf(f, side()) / "WORK"; }
    FileEntryList& list() { return listOf(f.state, side()); }
    std::string title() const { return windowTitleOf(f.state, side()); }

    // The usual folder: a file, a second file, a folder of two files, a further folder.
    void makeWork() {
        writeBytes(work() / "A.TXT", "alpha");
        writeBytes(work() / "B.TXT", "beta");
        writeBytes(work() / "OLD" / "X.TXT", "x");
        writeBytes(work() / "OLD" / "Y.TXT", "y");
        std::filesystem::create_directories(work() / "DIR2");
        openFolder(f, side(), "C:\\WORK");
    }

    // The user selects `rows`, types `newName` (nullopt: Cancel) and answers the question.
    void rename(const std::vector<std::string>& rows, std::optional<std::string> newName,
                bool confirm = true) {
        selectRows(list(), rows);
        f.ui.messages.clear();
        f.ui.textAnswers.assign({std::move(newName)});
        f.ui.confirmations.assign({confirm});
        renameSelection(f.state, f.ui);
    }

    std::vector<std::string> notices() const {
        std::vector<std::string> texts;
        for (const auto& m : f.ui.messages) {
            if (m.kind == kMessageKindOk) {
                EXPECT_EQ(m.caption, "KELVRA") << m.text;
                texts.push_back(m.text);
            }
        }
        return texts;
    }

    void expectIdleAfterwards() {
        EXPECT_EQ(f.ui.cursors.back(), CursorState::Idle);
        EXPECT_FALSE(f.state.busy);
        EXPECT_FALSE(f.ui.progressBoxOpen);
        EXPECT_FALSE(list().anySelected());
    }

    Side side_;
    FileServiceFixture f;
};

class RenameOnSide : public ::testing::TestWithParam<Side>, public RenameSession {
  protected:
    RenameOnSide() : RenameSession(GetParam()) {}
};

TEST_P(RenameOnSide, FirstSelectedFileGetsTheNewNameInItsRow) {
    ASSERT_TRUE(f.started);
    makeWork();
    const std::vector<std::string> before = rowNames(list());
    rename({"A.TXT", "B.TXT"}, "Z.TXT");

    EXPECT_EQ(f.ui.prompts,
              std::vector<std::string>{title() + "   C:\\WORK|Rename the File or Folder"});
    ASSERT_EQ(f.ui.messages.size(), 1u);
    EXPECT_EQ(f.ui.messages[0].text, "Rename 'A.TXT' to 'Z.TXT' ?");
    EXPECT_EQ(f.ui.messages[0].caption, title() + "   C:\\WORK");
    EXPECT_EQ(f.ui.messages[0].kind, kMessageKindOkCancel);
    EXPECT_EQ(test::readBytes(work() / "Z.TXT"), "alpha");
    EXPECT_FALSE(std::filesystem::exists(work() / "A.TXT"));
    EXPECT_EQ(test::readBytes(work() / "B.TXT"), "beta");
    // Renamed where it stands: the list is not read again, so it is not sorted again either.
    std::vector<std::string> expected = before;
    std::replace(expected.begin(), expected.end(), std::string("A.TXT"), std::string("Z.TXT"));
    EXPECT_EQ(rowNames(list()), expected);
    EXPECT_EQ(f.ui.invalidated.back(), side());
    EXPECT_EQ(f.ui.progressBoxesOpened, 0);
    expectIdleAfterwards();
}

TEST_P(RenameOnSide, FolderMovesWithEverythingInside) {
    ASSERT_TRUE(f.started);
    makeWork();
    struct stat old {};
    ASSERT_EQ(::stat((work() / "OLD").c_str(), &old), 0);
    std::vector<std::string> expected = rowNames(list());
    std::replace(expected.begin(), expected.end(), std::string("OLD"), std::string("NEW"));
    rename({"OLD"}, "NEW");

    EXPECT_TRUE(notices().empty());
    EXPECT_EQ(treeOf(work() / "NEW"), (Tree{{"X.TXT", "x"}, {"Y.TXT", "y"}}));
    EXPECT_FALSE(std::filesystem::exists(work() / "OLD"));
    EXPECT_EQ(rowNames(list()), expected);
    if (side() == SideVna) {
        // Made new, both files copied, both deleted from the old folder, the old folder removed.
        EXPECT_EQ(f.ui.progressBoxesOpened, 1);
        EXPECT_EQ(f.state.dialogs.progressTotal, 4u);
        EXPECT_EQ(stepTexts(f.ui),
                  (std::vector<std::string>{"C:\\WORK\\OLD\\X.TXT", "C:\\WORK\\OLD\\Y.TXT",
                                            "C:\\WORK\\OLD\\X.TXT", "C:\\WORK\\OLD\\Y.TXT"}));
        EXPECT_EQ(f.ui.steps[0].messageText, "MOVING KT7200 #SN4711 Files...");
    } else {
        // One move of the system: the very same folder under its new name.
        struct stat moved {};
        ASSERT_EQ(::stat((work() / "NEW").c_str(), &moved), 0);
        EXPECT_EQ(moved.st_ino, old.st_ino);
        EXPECT_EQ(f.ui.progressBoxesOpened, 0);
    }
    expectIdleAfterwards();
}

TEST_P(RenameOnSide, RefusedNamesChangeNothing) {
    ASSERT_TRUE(f.started);
    makeWork();
    const Tree before = treeOf(work());
    struct Case {
        const char* row;
        const char* newName;
        std::string message;
    };
    const Case cases[] = {
        {"A.TXT", "a.txt", "Name of File or Folder not changed!"},
        {"OLD", "old", "Name of File or Folder not changed!"},
        {"A.TXT", "   ", "Name of File or Folder not changed!"},
        {"A.TXT", "B.TXT", "File or Folder B.TXT already exists!"},
        {"OLD", "DIR2", "File or Folder DIR2 already exists!"},
        {"OLD", "B.TXT", "File or Folder B.TXT already exists!"},
        // Names that would lead out of the folder.
        {"A.TXT", "DIR2\\A.TXT", "Unable to create the new File or Folder DIR2\\A.TXT!"},
        {"OLD", "DIR2\\OLD", "Unable to create the new File or Folder DIR2\\OLD!"},
        {"A.TXT", "..", "Unable to create the new File or Folder ..!"},
        {"A.TXT", "DIR2/A.TXT", "Unable to create the new File or Folder DIR2/A.TXT!"},
    };
    for (const Case& c : cases) {
        const std::size_t relisted = f.ui.invalidated.size();
        rename({c.row}, c.newName);
        EXPECT_EQ(notices(), std::vector<std::string>{c.message}) << c.row << " " << c.newName;
        EXPECT_EQ(treeOf(work()), before) << c.newName;
        EXPECT_GT(f.ui.invalidated.size(), relisted) << c.newName;
        expectIdleAfterwards();
    }
}

TEST_P(RenameOnSide, NothingSelectedAsksNothingAndKeepsTheList) {
    ASSERT_TRUE(f.started);
    makeWork();
    const std::size_t relisted = f.ui.invalidated.size();
    rename({}, "Z.TXT");
    EXPECT_EQ(notices(),
              std::vector<std::string>{"No File or Folder selected to Rename in " + title()});
    EXPECT_TRUE(f.ui.prompts.empty());
    EXPECT_EQ(f.ui.invalidated.size(), relisted);
}

TEST_P(RenameOnSide, CancelledOrDeclinedChangesNothing) {
    ASSERT_TRUE(f.started);
    makeWork();
    const Tree before = treeOf(work());
    rename({"A.TXT"}, std::nullopt);
    EXPECT_EQ(f.state.dialogs.entryText, "A.TXT");  // the old name was offered
    EXPECT_TRUE(f.ui.messages.empty());
    rename({"A.TXT"}, "Z.TXT", false);
    EXPECT_EQ(f.ui.messages.size(), 1u);
    EXPECT_EQ(treeOf(work()), before);
    expectIdleAfterwards();
}

INSTANTIATE_TEST_SUITE_P(Sides, RenameOnSide, ::testing::Values(SidePc, SideVna),
                         [](const auto& info) { return test::sideName(info.param); });

// On the instrument, with vnasim told to fail a command: each failure has its message, and the
// old stays until the new is complete.
TEST(RenameOnInstrument, FailuresAreReportedAndLoseNothing) {
    struct Case {
        const char* row;
        const char* newName;
        std::vector<std::string> fail;
        std::vector<std::string> garbage;
        std::vector<std::string> notices;
        Tree added;      // entries of WORK that the rename leaves in addition
        Tree removed;    // entries of WORK that are gone afterwards
        bool unplugged;  // the instrument is gone before the new name is tested
    };
    const Case cases[] = {
        {"A.TXT",
         "NEW.TXT",
         {"COPY"},
         {},
         {"Unable to create the new File or Folder NEW.TXT!"},
         {},
         {},
         false},
        {"A.TXT",
         "NEW.TXT",
         {"DEL"},
         {},
         {"Unable to remove the old File or Folder A.TXT!"},
         {{"NEW.TXT", "alpha"}},
         {},
         false},
        {"A.TXT", "b.txt", {}, {}, {"File or Folder b.txt already exists!"}, {}, {}, false},
        {"A.TXT", "NEW.TXT", {}, {"EXISTF?"}, {}, {}, {}, false},
        {"A.TXT", "NEW.TXT", {}, {}, {}, {}, {}, true},
        {"OLD", "NEW", {"MD"}, {}, {"File or Folder NEW already exists!"}, {}, {}, false},
        {"OLD",
         "NEW",
         {"COPY"},
         {},
         {"Unable to create the new File or Folder NEW!"},
         {{"NEW", "/"}},
         {},
         false},
        {"OLD",
         "NEW",
         {"DEL"},
         {},
         {"Unable to remove the old File or Folder OLD!"},
         {{"NEW", "/"}, {"NEW/X.TXT", "x"}, {"NEW/Y.TXT", "y"}},
         {},
         false},
        {"OLD",
         "NEW",
         {"RD"},
         {},
         {"Unable to remove the old File or Folder OLD!"},
         {{"NEW", "/"}, {"NEW/X.TXT", "x"}, {"NEW/Y.TXT", "y"}},
         {{"OLD/X.TXT", "x"}, {"OLD/Y.TXT", "y"}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " -> " + c.newName);
        RenameSession t(SideVna);
        ASSERT_TRUE(t.f.started);
        t.makeWork();
        Tree expected = treeOf(t.work());
        for (const auto& [name, content] : c.removed) {
            expected.erase(name);
        }
        expected.insert(c.added.begin(), c.added.end());
        t.f.simulator.setFaults(sim::Faults{std::nullopt, 0, 0, c.garbage, c.fail});
        if (c.unplugged) {
            t.f.simulator.stop();
        }
        t.rename({c.row}, c.newName);
        EXPECT_EQ(t.notices(), c.notices);
        EXPECT_EQ(treeOf(t.work()), expected);
        t.expectIdleAfterwards();
    }
}

// The old tree is deleted only when the new one holds all of it. A listing lost in the middle of
// the copy looks like an empty folder; the copy then lacks that folder's files.
TEST(RenameOnInstrument, ListingLostDuringTheCopyKeepsTheOldTree) {
    RenameSession t(SideVna);
    ASSERT_TRUE(t.f.started);
    writeBytes(t.work() / "OLD" / "D1" / "P.TXT", "p");
    writeBytes(t.work() / "OLD" / "D2" / "Q.TXT", "q");
    openFolder(t.f, SideVna, "C:\\WORK");
    // The listing of OLD\D2 fails: the copy has finished D1 and goes on with D2.
    const std::uint64_t start = t.f.ui.dialogDrains;
    t.f.ui.onDialogEvents = [&](std::uint64_t n) {
        if (n == start + 2) {
            t.f.simulator.setFaults(sim::Faults{std::nullopt, 0, 0, {}, {"DIR"}});
        } else if (n == start + 3) {
            t.f.simulator.setFaults(sim::Faults{});
        }
    };
    t.rename({"OLD"}, "NEW");

    EXPECT_EQ(t.notices(),
              std::vector<std::string>{"Unable to create the new File or Folder NEW!"});
    EXPECT_EQ(treeOf(t.work() / "OLD"),
              (Tree{{"D1", "/"}, {"D1/P.TXT", "p"}, {"D2", "/"}, {"D2/Q.TXT", "q"}}));
    t.expectIdleAfterwards();
}

// Cancel ends the move halfway: the rename is not complete, says so, and shows both folders.
TEST(RenameOnInstrument, CancelEndsTheMoveIncompleteAndSaysSo) {
    struct Case {
        std::uint32_t cancelAfterSteps;
        const char* notice;
        Tree old;
    };
    const Case cases[] = {
        {1, "Unable to create the new File or Folder NEW!", {{"X.TXT", "x"}, {"Y.TXT", "y"}}},
        {3, "Unable to remove the old File or Folder OLD!", {{"Y.TXT", "y"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cancelAfterSteps);
        RenameSession t(SideVna);
        ASSERT_TRUE(t.f.started);
        t.makeWork();
        t.f.ui.cancelAfterSteps = c.cancelAfterSteps;
        t.rename({"OLD"}, "NEW");

        EXPECT_EQ(t.notices(), std::vector<std::string>{c.notice});
        EXPECT_EQ(treeOf(t.work() / "OLD"), c.old);
        const std::vector<std::string> rows = rowNames(t.f.state.vnaList);
        EXPECT_NE(std::find(rows.begin(), rows.end(), "OLD"), rows.end());
        EXPECT_NE(std::find(rows.begin(), rows.end(), "NEW"), rows.end());
        t.expectIdleAfterwards();
    }
}

// On the PC any entry of the new name is in the way, whether it could be opened or not.
TEST(RenameOnPc, FolderOrLinkOfTheNewNameIsInTheWay) {
    RenameSession t(SidePc);
    writeBytes(t.work() / "A.TXT", "alpha");
    std::filesystem::create_directories(t.work() / "DIR2");
    std::filesystem::create_symlink(t.work() / "NOWHERE", t.work() / "LINK");
    openFolder(t.f, SidePc, "C:\\WORK");
    for (const char* name : {"DIR2", "LINK"}) {
        t.rename({"A.TXT"}, name);
        EXPECT_EQ(t.notices(), std::vector<std::string>{"File or Folder " + std::string(name) +
                                                        " already exists!"});
        EXPECT_EQ(test::readBytes(t.work() / "A.TXT"), "alpha");
    }
    EXPECT_TRUE(std::filesystem::is_symlink(t.work() / "LINK"));
}

}  // namespace
}  // namespace kelvra
