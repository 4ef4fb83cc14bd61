/*
 * Identifies the connected instrument and fills file lists from it. identifyInstrument asks
 * "*IDN?" once and sets the window title. It takes the family from the model prefix, or from the
 * length of the "HELP LANG" reply when the prefix is unknown. listVnaView runs it before every
 * listing. An empty folder then yields drive rows: a fixed pair, or the "ODRIVES" reply for family
 * 3. Any other folder yields one "DIR" query, parsed by parseDirReply. Each step opens and closes
 * the link itself; stopRequested is cleared before an exchange and left set afterwards.
 */
#include "instrument/InstrumentListing.h"

#include <memory>

#include "instrument/DirReply.h"
#include "instrument/Exchange.h"
#include "instrument/InstrumentPath.h"
#include "instrument/ReplyText.h"
#include "link/LinkLifecycle.h"
#include "link/MessageIo.h"
#include "panes/FileEntryList.h"
#include "panes/PcListing.h"
#include "shell/BusyState.h"

namespace kelvra {

namespace {

constexpr std::uint32_t kIdentityReplyMax = 100;
constexpr std::uint32_t kHelpLangReplyMax = 511;
// For a model matching neither prefix, a "HELP LANG" reply longer than this many characters marks
// family 3.
constexpr std::size_t kHelpLangLongerThan = 64;
constexpr std::uint32_t kDriveReplyMax = 200;

InstrumentFamily familyOfModel(std::string_view model) {
    // substr on a model shorter than five characters yields the whole model, so "KT7" matches no
    // prefix and gives 0.
    if (model.substr(0, 5) == "KT731") {
        return 2;
    }
    if (model.substr(0, 5) == "KT735") {
        return 3;
    }
    return 0;  // neither prefix: the "HELP LANG" reply decides
}

void listInstrumentDrives(ProgramState& state, UserInterface& ui) {
    // Families other than 3 get a fixed A: and C: pair with no exchange at all; only family 3 asks
    // the instrument.
    if (state.instrumentFamily != 3) {
        for (const char* row : {"[A:] Floppy Drive", "[C:] Hard Drive"}) {
            state.vnaList.appendText(row, kRowCodeDrive);
            state.vnaList.finishRow();
        }
        return;
    }
    setReplyTimeout(state.link, kOperationTimeoutS);
    const LinkStatus opened = openLink(state.link);
    // A stop left over from an earlier action is discarded here, after the open and before the
    // query.
    state.stopRequested = false;
    if (opened == LinkDone) {
        std::string reply;
        if (writeAndRead(state, "ODRIVES", kDriveReplyMax, reply) == LinkDone &&
            !state.stopRequested) {
            appendDriveRows(state.vnaList, reply);
        }
    }
    closeAndPause(state, ui);
}

}  // namespace

LinkStatus identifyInstrument(ProgramState& state, UserInterface& ui) {
    // Both flags must be set to skip the link. An identified instrument whose caption is not yet
    // set still opens the link, so the title step below can run.
    if (state.instrumentIdentified && state.vnaTitleSet) {
        return LinkDone;
    }
    setReplyTimeout(state.link, kIdentifyTimeoutS);
    LinkStatus status = openLink(state.link);
    if (status != LinkDone) {
        // When the open fails, the link is closed without the post-close pause.
        closeLink(state.link);
        return status;
    }
    state.stopRequested = false;
    if (!state.instrumentIdentified) {
        std::string reply;
        status = writeAndRead(state, "FMT0; *IDN?", kIdentityReplyMax, reply);
        const std::optional<Identity> identity =
            status == LinkDone && !state.stopRequested ? parseIdentification(reply) : std::nullopt;
        if (identity) {
            state.vnaWindowTitle = vnaTitleFor(*identity);
            state.instrumentIdentified = true;
            // Family 1 is the default once identified; the prefix or the "HELP LANG" reply may
            // replace it. For example, "KT7350A" gives 3 with no second query, while "XY100" asks
            // "HELP LANG" and stays 1 unless the reply exceeds 64 characters.
            state.instrumentFamily = 1;
            const InstrumentFamily byModel = familyOfModel(identity->model);
            if (byModel != 0) {
                state.instrumentFamily = byModel;
            } else {
                std::string help;
                // A failure here overwrites status, so the call reports it even though the
                // instrument already counts as identified and will not be asked again.
                status = writeAndRead(state, "HELP LANG", kHelpLangReplyMax, help);
                if (status == LinkDone && !state.stopRequested &&
                    help.size() > kHelpLangLongerThan) {
                    state.instrumentFamily = 3;
                }
            }
        }
    }
    // This also runs when identification succeeded on an earlier call but the caption was not yet
    // applied.
    if (state.instrumentIdentified && !state.vnaTitleSet) {
        ui.setWindowTitle(SideVna, state.vnaWindowTitle);
        state.vnaTitleSet = true;
    }
    closeAndPause(state, ui);
    return status;
}

bool listInstrumentFolder(ProgramState& state, UserInterface& ui, FileEntryList& list,
                          std::string_view folder, std::string_view pattern, bool usePattern) {
    list.resetList();
    state.stopRequested = false;
    const std::optional<std::string> search = searchPattern(folder, pattern, usePattern);
    if (!search) {
        // Too long to ask for: the listing is refused, the folder shows its Path row alone.
        list.appendText(std::string(folder).substr(0, kMaxPath), kRowCodePath);
        list.finishRow();
        state.stopRequested = true;
        return false;
    }
    // make_unique_for_overwrite leaves the large buffer uninitialised; only the first count bytes
    // the read delivers are parsed.
    auto reply = std::make_unique_for_overwrite<char[]>(kDirReplyBufferSize);
    setReplyTimeout(state.link, state.link.interfaceKind == KindTcpip ? kTcpListingTimeoutS
                                                                      : kOperationTimeoutS);
    LinkStatus status = openLink(state.link);
    std::uint32_t count = 0;
    if (status == LinkDone && !state.stopRequested) {
        const auto address = static_cast<std::uint16_t>(state.gpibAddress);
        status = writeCommand(state.link, address, "*CLS; *OPC? ;DIR '" + *search + "'");
        if (status == LinkDone && !state.stopRequested) {
            status = readReply(state.link, address, std::span<char>(reply.get(), kDirReplyMax + 1),
                               count);
        }
    }
    // The link is closed and paused whatever the status, before the Path row is added and the
    // reply is parsed.
    closeAndPause(state, ui);

    // The Path row holds the search pattern. For example, folder "C:\DATA" with no filter gives
    // "C:\DATA\*".
    list.appendText(*search, kRowCodePath);
    list.finishRow();
    const bool answered = status == LinkDone && !state.stopRequested;
    if (answered) {
        parseDirReply(list, std::string_view(reply.get(), count), state.instrumentFamily,
                      state.stopRequested);
        // Rows of family 3 keep the reply order, and a stop during parsing also leaves them
        // unsorted.
        if (!state.stopRequested && state.instrumentFamily != 3) {
            list.sortEntries();
        }
    }
    // stopRequested is left set on both return paths of this function.
    state.stopRequested = true;
    return answered;
}

void listVnaView(ProgramState& state, UserInterface& ui, std::string_view folder) {
    state.listingInProgress = true;
    setBusyCursor(state, ui);
    ui.enableInterfaceCommand(false);
    // A failed identification leaves the list exactly as it was.
    if (identifyInstrument(state, ui) == LinkDone) {
        // An empty folder means the drive level. The list is reset here because
        // listInstrumentDrives only appends.
        if (folder.empty()) {
            state.vnaList.resetList();
            listInstrumentDrives(state, ui);
        } else {
            listInstrumentFolder(state, ui, state.vnaList, folder, state.fileFilter, true);
        }
    }
    setIdleCursor(state, ui);
    state.stopRequested = true;
    state.listingInProgress = false;
    ui.enableInterfaceCommand(true);
}

void refreshSide(ProgramState& state, UserInterface& ui, Side side) {
    if (side == SideVna) {
        listVnaView(state, ui, state.vnaPath);
    } else {
        refreshPcWindow(state, ui, state.pcPath);
    }
    ui.invalidateWindow(side);
}

}  // namespace kelvra
