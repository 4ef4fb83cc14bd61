/*
 * Checks deleteSelection on both windows by building files under root(), opening C:\WORK in that
 * side's list, selecting rows, running the delete and then comparing the recorded messages,
 * progress steps and the tree left on disk. DeleteTest ties one side and one instrument family to
 * a single FileServiceFixture, whose ui records every message, cursor, title and step.
 * DeleteOnSide runs the shared cases once per side, while DeleteOnInstrument,
 * DeleteOnLongNameInstrument and DeleteOnPc cover behaviour only one side can show. Hooks on f.ui
 * (cancelAfterSteps, confirmations, onDialogEvents, onFrameEvent) and simulator faults inject
 * Cancel, a declined prompt, link loss, Esc and refused commands at chosen points.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "FileOperationHelpers.h"
#include "FileServiceFixture.h"
#include "instrument/Delete.h"
#include "shell/BusyState.h"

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

// Delete on one side, the instrument being vnasim (family 1) on loopback.
class DeleteTest : public ::testing::Test {
  protected:
    // side_ is declared before f, so it is set before the fixture is built; family defaults to 1,
    // and f.started tells whether the fixture came up, which most tests assert first.
    explicit DeleteTest(Side side, int family = 1) : side_(side), f(family) {}
    Side side() const { return side_; }
    std::filesystem::path root() const { return test::rootOf(f, side()); }
    FileEntryList& list() { return listOf(f.state, side()); }
    // The window title appears in the confirmation caption, the empty-selection text and the
    // progress step message.
    std::string title() const { return windowTitleOf(f.state, side()); }
    // Only plain OK-kind messages are kept, so the OkCancel confirmation is left out and an empty
    // result means no failure notice was shown.
    std::vector<std::string> notices() const {
        std::vector<std::string> texts;
        for (const auto& m : f.ui.messages) {
            if (m.kind == kMessageKindOk) {
                texts.push_back(m.text);
            }
        }
        return texts;
    }
    // Every exit from deleteSelection must undo its busy bracket: the last cursor is idle, the
    // busy flag is cleared and the progress box is closed both in the ui record and in the program
    // state.
    void expectIdleAfterwards() const {
        EXPECT_EQ(f.ui.cursors.back(), CursorState::Idle);
        EXPECT_FALSE(f.state.busy);
        EXPECT_FALSE(f.ui.progressBoxOpen);
        EXPECT_FALSE(f.state.progressBoxOpen);
    }

    Side side_;
    FileServiceFixture f;
};

class DeleteOnSide : public DeleteTest, public ::testing::WithParamInterface<Side> {
  protected:
    // The side comes from the suite parameter, so each TEST_P below runs once for SidePc and once
    // for SideVna.
    DeleteOnSide() : DeleteTest(GetParam()) {}
};

TEST_P(DeleteOnSide, OneFileAsksInTheSingular) {
    ASSERT_TRUE(f.started);
    writeBytes(root() / "WORK" / "A.TXT", "a");
    writeBytes(root() / "WORK" / "B.TXT", "b");
    std::filesystem::create_directories(root() / "WORK" / "SUB");
    openFolder(f, side(), "C:\\WORK");
    selectRows(list(), {"A.TXT"});

    deleteSelection(f.state, f.ui);

    // No answer is queued in f.ui.confirmations, and the delete still goes ahead, so an unqueued
    // confirmation is answered yes.
    ASSERT_EQ(f.ui.messages.size(), 1u);
    EXPECT_EQ(f.ui.messages[0].text, "Delete 1 File or Folder from C:\\WORK ?");
    EXPECT_EQ(f.ui.messages[0].caption, title() + "   C:\\WORK");
    EXPECT_EQ(f.ui.messages[0].kind, kMessageKindOkCancel);
    EXPECT_EQ(f.ui.messages[0].icon, kIconQuestionBlue);
    // One row with no contents gives a total of 1 and exactly one progress step for the file's
    // full path.
    EXPECT_EQ(f.state.dialogs.progressTotal, 1u);
    ASSERT_EQ(f.ui.steps.size(), 1u);
    EXPECT_EQ(f.ui.steps[0].messageText, "DELETING From " + title() + "...");
    EXPECT_EQ(f.ui.steps[0].entryText, "C:\\WORK\\A.TXT");
    // Folders appear in treeOf as "/" entries, so SUB and B.TXT are checked as untouched.
    EXPECT_EQ(treeOf(root() / "WORK"), (Tree{{"B.TXT", "b"}, {"SUB", "/"}}));
    // Listed again; the rows were gathered into the clipboard for the frame to forget.
    EXPECT_EQ(rowNames(list()), (std::vector<std::string>{"C:\\WORK\\*", "SUB", "B.TXT"}));
    EXPECT_EQ(rowNames(f.state.clipboardList), std::vector<std::string>{"A.TXT"});
    expectIdleAfterwards();
}

TEST_P(DeleteOnSide, FolderOfTwoFilesAsksInThePluralAndLeavesItsNeighbours) {
    ASSERT_TRUE(f.started);
    writeBytes(root() / "WORK" / "SET" / "X.TXT", "x");
    writeBytes(root() / "WORK" / "SET" / "Y.TXT", "y");
    writeBytes(root() / "WORK" / "OTHER" / "Z.TXT", "z");
    writeBytes(root() / "WORK" / "KEEP.TXT", "k");
    openFolder(f, side(), "C:\\WORK");
    selectRows(list(), {"SET"});

    deleteSelection(f.state, f.ui);

    ASSERT_FALSE(f.ui.messages.empty());
    // Selecting SET counts the folder plus its two files, 3 in all, and the text switches to the
    // plural form.
    EXPECT_EQ(f.ui.messages[0].text, "Delete 3 Files and Folders from C:\\WORK ?");
    EXPECT_EQ(f.state.dialogs.progressTotal, 3u);
    // The folder's own step comes first, then one step for each file inside it.
    EXPECT_EQ(stepTexts(f.ui), (std::vector<std::string>{"C:\\WORK\\SET", "C:\\WORK\\SET\\X.TXT",
                                                         "C:\\WORK\\SET\\Y.TXT"}));
    EXPECT_TRUE(notices().empty());
    // The sibling folder OTHER with its file and KEEP.TXT survive the deletion of SET.
    EXPECT_EQ(treeOf(root() / "WORK"),
              (Tree{{"KEEP.TXT", "k"}, {"OTHER", "/"}, {"OTHER/Z.TXT", "z"}}));
    expectIdleAfterwards();
}

TEST_P(DeleteOnSide, EverythingSelectedStillLeavesTheCurrentFolderAndItsSibling) {
    ASSERT_TRUE(f.started);
    writeBytes(root() / "WORK" / "A" / "B" / "C.TXT", "c");
    writeBytes(root() / "WORK" / "D.TXT", "d");
    writeBytes(root() / "NEXT" / "E.TXT", "e");
    std::filesystem::create_directories(root() / "WORK" / "EMPTY");
    openFolder(f, side(), "C:\\WORK");
    // The 5 in the prompt are A, A\B, C.TXT, D.TXT and EMPTY; neither the C:\WORK\* row nor WORK
    // itself is counted or removed.
    list().setAllSelected(true);

    deleteSelection(f.state, f.ui);

    EXPECT_EQ(f.ui.messages[0].text, "Delete 5 Files and Folders from C:\\WORK ?");
    EXPECT_TRUE(notices().empty());
    EXPECT_TRUE(std::filesystem::is_directory(root() / "WORK"));
    // NEXT, a sibling of the current folder, keeps its contents.
    EXPECT_EQ(treeOf(root()), (Tree{{"WORK", "/"}, {"NEXT", "/"}, {"NEXT/E.TXT", "e"}}));
    EXPECT_EQ(rowNames(list()), std::vector<std::string>{"C:\\WORK\\*"});
}

TEST_P(DeleteOnSide, CancelLeavesThePartlyEmptiedFoldersInPlace) {
    ASSERT_TRUE(f.started);
    for (const char* name : {"F1.TXT", "F2.TXT", "F3.TXT"}) {
        writeBytes(root() / "WORK" / "A" / name, name);
    }
    writeBytes(root() / "WORK" / "B" / "F4.TXT", "F4.TXT");
    openFolder(f, side(), "C:\\WORK");
    selectRows(list(), {"A", "B"});
    f.ui.cancelAfterSteps = 2;  // pressed while F1.TXT is being deleted

    deleteSelection(f.state, f.ui);

    // Two steps ran, folder A and then F1.TXT, and F1.TXT is gone, so the step under way finishes
    // while nothing after it starts: F2, F3, folder A and all of B stay.
    EXPECT_EQ(f.ui.steps.size(), 2u);
    EXPECT_TRUE(notices().empty());  // no failure was met before the Cancel
    EXPECT_EQ(treeOf(root() / "WORK"), (Tree{{"A", "/"},
                                             {"A/F2.TXT", "F2.TXT"},
                                             {"A/F3.TXT", "F3.TXT"},
                                             {"B", "/"},
                                             {"B/F4.TXT", "F4.TXT"}}));
    expectIdleAfterwards();
}

TEST_P(DeleteOnSide, NothingSelectedOrDeclinedDeletesNothing) {
    ASSERT_TRUE(f.started);
    writeBytes(root() / "WORK" / "A.TXT", "a");
    openFolder(f, side(), "C:\\WORK");

    // With no rows selected, the only message is a plain OK notice captioned with the program
    // name, and no confirmation is asked.
    deleteSelection(f.state, f.ui);
    ASSERT_EQ(f.ui.messages.size(), 1u);
    EXPECT_EQ(f.ui.messages[0].text, "No files to delete from " + title());
    EXPECT_EQ(f.ui.messages[0].caption, "KELVRA");
    EXPECT_EQ(f.ui.messages[0].kind, kMessageKindOk);
    EXPECT_EQ(f.ui.messages[0].icon, kIconQuestion);

    selectRows(list(), {"A.TXT"});
    // Queuing false makes the next confirmation be declined.
    f.ui.confirmations.push_back(false);
    deleteSelection(f.state, f.ui);
    // The decline adds only the confirmation message itself: no progress box opens and A.TXT
    // stays.
    EXPECT_EQ(f.ui.messages.size(), 2u);
    EXPECT_EQ(f.ui.progressBoxesOpened, 0);
    EXPECT_EQ(treeOf(root() / "WORK"), (Tree{{"A.TXT", "a"}}));
}

// Each instantiated case is named after its side through sideName.
INSTANTIATE_TEST_SUITE_P(Sides, DeleteOnSide, ::testing::Values(SidePc, SideVna),
                         [](const auto& info) { return test::sideName(info.param); });

// On the instrument: what the event status says counts, what the link loses does not.
class DeleteOnInstrument : public DeleteTest {
  protected:
    explicit DeleteOnInstrument(int family = 1) : DeleteTest(SideVna, family) {}
};

// An instrument of long names, which may hold quotes and semicolons.
class DeleteOnLongNameInstrument : public DeleteOnInstrument {
  protected:
    // Family 3 is the long-name instrument, so names with quotes or semicolons can be listed.
    DeleteOnLongNameInstrument() : DeleteOnInstrument(3) {}
};

TEST_F(DeleteOnInstrument, RefusedFilesAreReportedAndCancelStillReportsThem) {
    ASSERT_TRUE(f.started);
    for (const char* name : {"F1.TXT", "F2.TXT", "F3.TXT"}) {
        writeBytes(root() / "WORK" / "A" / name, name);
    }
    openFolder(f, side(), "C:\\WORK");
    selectRows(list(), {"A"});
    // The fault set names DEL, so every file deletion is refused; Cancel after two steps stops the
    // walk after F1.TXT, yet the refusal already met still produces the notice.
    f.simulator.setFaults(sim::Faults{std::nullopt, 0, 0, {}, {"DEL"}});
    f.ui.cancelAfterSteps = 2;

    deleteSelection(f.state, f.ui);

    ASSERT_EQ(notices(), std::vector<std::string>{"Could not delete some files!"});
    // The failure notice carries the instrument window title and the folder, like the
    // confirmation.
    EXPECT_EQ(f.ui.messages.back().caption, "KT7200 #SN4711 Files   C:\\WORK");
    EXPECT_EQ(treeOf(root() / "WORK" / "A").size(), 3u);
    expectIdleAfterwards();
}

TEST_F(DeleteOnInstrument, FolderRefusedByItsAnswerIsReported) {
    ASSERT_TRUE(f.started);
    writeBytes(root() / "WORK" / "SET" / "X.TXT", "x");
    openFolder(f, side(), "C:\\WORK");
    selectRows(list(), {"SET"});
    // With RD named in the faults, X.TXT is deleted but removing SET is refused, so SET stays
    // empty and the failure is reported.
    f.simulator.setFaults(sim::Faults{std::nullopt, 0, 0, {}, {"RD"}});

    deleteSelection(f.state, f.ui);

    EXPECT_EQ(notices(), std::vector<std::string>{"Could not delete some files!"});
    EXPECT_EQ(treeOf(root() / "WORK"), (Tree{{"SET", "/"}}));
}

TEST_F(DeleteOnInstrument, FolderRemovalLostWithTheLinkIsNotReported) {
    ASSERT_TRUE(f.started);
    writeBytes(root() / "WORK" / "SET" / "X.TXT", "x");
    openFolder(f, side(), "C:\\WORK");
    selectRows(list(), {"SET"});
    // The instrument goes away after the last file inside SET, before SET is removed.
    const std::uint64_t start = f.ui.dialogDrains;
    // The hook receives the running count of dialog drains, and the simulator is stopped at the
    // first drain after the delete starts.
    f.ui.onDialogEvents = [&](std::uint64_t n) {
        if (n == start + 1) {
            f.simulator.stop();
        }
    };

    deleteSelection(f.state, f.ui);

    // SET stays, but no notice is shown because the failure came from the lost link.
    EXPECT_TRUE(notices().empty());
    EXPECT_EQ(treeOf(root() / "WORK"), (Tree{{"SET", "/"}}));
    expectIdleAfterwards();
}

TEST_F(DeleteOnInstrument, StopRequestLeavesTheFollowingRowsUntouched) {
    ASSERT_TRUE(f.started);
    writeBytes(root() / "WORK" / "D1" / "X.TXT", "x");
    writeBytes(root() / "WORK" / "D2" / "Y.TXT", "y");
    writeBytes(root() / "WORK" / "Z.TXT", "z");
    openFolder(f, side(), "C:\\WORK");
    list().setAllSelected(true);
    f.simulator.setFaults(sim::Faults{std::nullopt, 50, 0, {}, {}});
    // Esc once, while the instrument deletes X.TXT: nothing after it may be touched, not even
    // inside a folder that a deeper level would otherwise walk.
    bool pressed = false;
    // Two recorded steps means D1 and then D1\X.TXT; the stop flag is set only once, while that
    // step runs.
    f.ui.onFrameEvent = [&](std::uint64_t) {
        if (!pressed && f.ui.steps.size() == 2) {
            pressed = true;
            f.state.stopRequested = true;
        }
    };

    deleteSelection(f.state, f.ui);

    ASSERT_TRUE(pressed);
    // The stop produces the failure notice, while D1, D2 with Y.TXT, and Z.TXT are all still on
    // disk.
    EXPECT_EQ(notices(), std::vector<std::string>{"Could not delete some files!"});
    EXPECT_TRUE(std::filesystem::exists(root() / "WORK" / "D1"));
    EXPECT_TRUE(std::filesystem::exists(root() / "WORK" / "D2" / "Y.TXT"));
    EXPECT_TRUE(std::filesystem::exists(root() / "WORK" / "Z.TXT"));
    expectIdleAfterwards();
}

// The name would close the quoted path early and append a command of its own, deleting a row
// that was never selected.
TEST_F(DeleteOnLongNameInstrument, NameHoldingAQuoteIsNeverSent) {
    ASSERT_TRUE(f.started);
    // Selected together with B.TXT, this name would end the quoted path in a long-name command and
    // add text of its own aimed at KEEP.TXT.
    const std::string crafted = "KEEP.TXT'; X '";
    writeBytes(root() / "WORK" / crafted, "q");
    writeBytes(root() / "WORK" / "KEEP.TXT", "k");
    writeBytes(root() / "WORK" / "B.TXT", "b");
    openFolder(f, side(), "C:\\WORK");
    selectRows(list(), {crafted, "B.TXT"});

    deleteSelection(f.state, f.ui);

    EXPECT_EQ(notices(), std::vector<std::string>{"Could not delete some files!"});
    // B.TXT is deleted as usual; the crafted row fails and is reported, and KEEP.TXT, which was
    // never selected, stays.
    EXPECT_EQ(treeOf(root() / "WORK"), (Tree{{crafted, "q"}, {"KEEP.TXT", "k"}}));
}

// On the PC: a link is removed, never what it leads to; what the listing cannot show stays.
class DeleteOnPc : public DeleteTest {
  protected:
    DeleteOnPc() : DeleteTest(SidePc) {}
};

TEST_F(DeleteOnPc, LinksAreRemovedNotFollowed) {
    writeBytes(root() / "TARGET" / "T.TXT", "t");
    std::filesystem::create_directories(root() / "WORK" / "DIR");
    // LINK sits directly in WORK, IN sits inside the selected folder DIR, and both point at
    // TARGET.
    std::filesystem::create_directory_symlink(root() / "TARGET", root() / "WORK" / "LINK");
    std::filesystem::create_directory_symlink(root() / "TARGET", root() / "WORK" / "DIR" / "IN");
    openFolder(f, side(), "C:\\WORK");
    selectRows(list(), {"LINK", "DIR"});

    deleteSelection(f.state, f.ui);

    EXPECT_TRUE(notices().empty());
    // Both links and DIR are gone while TARGET and T.TXT remain, so neither link was followed.
    EXPECT_EQ(treeOf(root()), (Tree{{"WORK", "/"}, {"TARGET", "/"}, {"TARGET/T.TXT", "t"}}));
}

TEST_F(DeleteOnPc, UnlistedEntryKeepsItsFolderAndIsReported) {
    writeBytes(root() / "WORK" / "SET" / "X.TXT", "x");
    // A FIFO is neither a file nor a folder, so the listing of SET leaves it out; X.TXT is
    // deleted, SET stays non-empty with PIPE in it, and the failure to remove SET is reported.
    ASSERT_EQ(::mkfifo((root() / "WORK" / "SET" / "PIPE").c_str(), 0600), 0);
    openFolder(f, side(), "C:\\WORK");
    selectRows(list(), {"SET"});

    deleteSelection(f.state, f.ui);

    EXPECT_EQ(notices(), std::vector<std::string>{"Could not delete some files!"});
    EXPECT_FALSE(std::filesystem::exists(root() / "WORK" / "SET" / "X.TXT"));
    EXPECT_TRUE(std::filesystem::exists(root() / "WORK" / "SET" / "PIPE"));
}

}  // namespace
}  // namespace kelvra
