#include "instrument/TransferEngine.h"

#include <optional>
#include <string>
#include <vector>

#include "instrument/Exchange.h"
#include "instrument/InstrumentListing.h"
#include "instrument/InstrumentPath.h"
#include "instrument/ReplyText.h"
#include "link/BlockHeaderParser.h"
#include "link/FileBlockRead.h"
#include "link/LinkLifecycle.h"
#include "link/MessageIo.h"
#include "panes/FileEntryList.h"
#include "panes/PcListing.h"
#include "shell/BusyState.h"

namespace kelvra {

namespace {

bool sourceIsInstrument(TransferKind kind) {
    return kind == TransferKind::InstrumentToInstrument || kind == TransferKind::InstrumentToPc;
}

bool destinationIsInstrument(TransferKind kind) {
    return kind == TransferKind::InstrumentToInstrument || kind == TransferKind::PcToInstrument;
}

// Whether a row's name may be used in this direction. Names from the instrument are untrusted:
// they must name one entry and nothing else before they become part of a PC path. Names sent
// to the instrument sit between single quotes in its commands, so they may not hold one.
bool nameUsable(TransferKind kind, std::string_view name) {
    if (sourceIsInstrument(kind) && !isSafeEntryName(name)) {
        return false;
    }
    if (destinationIsInstrument(kind) && name.find('\'') != std::string_view::npos) {
        return false;
    }
    return !name.empty();
}

std::string quoted(std::string_view command, std::string_view path) {
    std::string text(command);
    text += " '";
    text += path;
    text += '\'';
    return text;
}

// The instrument folder exists already, or is made.
bool makeInstrumentFolder(ProgramState& state, UserInterface& ui, const std::string& path) {
    setReplyTimeout(state.link, kOperationTimeoutS);
    bool success = false;
    if (openLink(state.link) == LinkDone) {
        std::string reply;
        if (!state.stopRequested &&
            writeAndRead(state, quoted("EXISTD?", path), kStatusReplyMax, reply) == LinkDone &&
            !state.stopRequested && replyNumber(reply) == 1) {
            success = true;
        } else {
            success = writeAndRead(state, quoted("*CLS; MD", path) + "; *ESR?", kStatusReplyMax,
                                   reply) == LinkDone &&
                      !state.stopRequested && replyNumber(reply) == 0;
        }
    }
    closeAndPause(state, ui);
    return success;
}

bool makePcFolder(ProgramState& state, const std::string& path) {
    return state.pcFiles.createFolder(path) || state.pcFiles.folderExists(path);
}

// One file from the instrument to the PC, sized by its block header and written as it arrives
// under a temporary name that becomes the file's only when the whole block is in. A reply that
// is not a block, or a block cut short, fails the row and leaves no PC file behind.
bool copyFileToPc(ProgramState& state, UserInterface& ui, const std::string& source,
                  const std::string& destination) {
    PcFileWriter file;
    bool created = false;
    const auto create = [&] {
        created = created || file.create(state.pcFiles.drives(), destination) == 0;
        return created;
    };
    const BlockSink sink = [&](std::span<const char> bytes) {
        return create() && file.write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                bytes.size())) == 0;
    };
    setReplyTimeout(state.link, kOperationTimeoutS);
    BlockInfo info;
    std::uint64_t delivered = 0;
    LinkStatus status = openLink(state.link);
    if (status == LinkDone && !state.stopRequested) {
        const auto address = static_cast<std::uint16_t>(state.gpibAddress);
        status = writeCommand(state.link, address, quoted("*CLS; DISKRD", source));
        if (status == LinkDone && !state.stopRequested) {
            status = readFileBlock(state.link, address, sink, info, delivered);
        }
    }
    const bool received =
        status == LinkDone && !state.stopRequested && info.isBlock && delivered == info.announced;
    closeAndPause(state, ui);
    // An empty file brings no data to write: it is made here.
    return received && create() && file.commit() == 0;
}

// One file from the PC to the instrument, whole as it is when it is opened, read and sent piece
// by piece inside one block. An empty file travels as an empty block ("#10"); a file too large
// for one block, or one that shrinks while it is sent, fails.
bool copyFileToInstrument(ProgramState& state, UserInterface& ui, const std::string& source,
                          const std::string& destination) {
    PcFileReader file;
    if (file.open(state.pcFiles.drives(), source) != 0 || file.size() > kMaxBlockLength) {
        return false;
    }
    const auto size = static_cast<std::uint32_t>(file.size());
    setReplyTimeout(state.link, kOperationTimeoutS);
    bool success = false;
    if (openLink(state.link) == LinkDone && !state.stopRequested) {
        const auto address = static_cast<std::uint16_t>(state.gpibAddress);
        const std::string command = quoted("*CLS; DISKWR", destination) + ", ";
        LinkStatus status = LinkDone;
        if (size == 0) {
            status = writeCommand(state.link, address, command + "#10");
        } else {
            // The command and the header go with the first piece, the line feed that ends the
            // message with the last; each piece is its own transfer, as the block write makes
            // the command, header, data and terminator.
            std::vector<std::uint8_t> piece(std::min<std::size_t>(size, kFileBlockPiece));
            std::string lead = command + formatBlockHeader(size);
            std::uint32_t sent = 0;
            while (status == LinkDone && !state.stopRequested && sent < size) {
                const std::size_t want = std::min<std::size_t>(piece.size(), size - sent);
                const std::int64_t got = file.read(std::span(piece).first(want));
                if (got <= 0) {
                    status = LinkFailed;  // the file shrank or could not be read
                    break;
                }
                sent += static_cast<std::uint32_t>(got);
                status =
                    writeCommandWithBlock(state.link, address, lead,
                                          std::span(reinterpret_cast<const char*>(piece.data()),
                                                    static_cast<std::size_t>(got)),
                                          false, sent == size);
                lead.clear();
            }
        }
        std::string reply;
        success = status == LinkDone && !state.stopRequested &&
                  writeAndRead(state, "*ESR?", kStatusReplyMax, reply) == LinkDone &&
                  !state.stopRequested && replyNumber(reply) == 0;
    }
    closeAndPause(state, ui);
    return success;
}

bool copyOneFile(ProgramState& state, UserInterface& ui, TransferKind kind,
                 const std::string& source, const std::string& destination) {
    switch (kind) {
        case TransferKind::InstrumentToInstrument:
            return queryNumberIs(
                state, ui, quoted("*CLS; COPY", source) + ", '" + destination + "'; *ESR?", 0);
        case TransferKind::InstrumentToPc:
            return copyFileToPc(state, ui, source, destination);
        case TransferKind::PcToInstrument:
            return copyFileToInstrument(state, ui, source, destination);
        case TransferKind::PcToPc:
            return state.pcFiles.copyFile(source, destination, false);
    }
    return false;
}

// Lists a folder of one side into a scratch list, every entry.
void listForWalk(ProgramState& state, UserInterface& ui, FileEntryList& list, Side side,
                 std::string_view folder) {
    if (side == SideVna) {
        listInstrumentFolder(state, ui, list, folder, {}, false);
    } else {
        listPcFolder(list, state.pcFiles.drives(), folder, {}, false, state.stopRequested);
    }
}

}  // namespace

std::uint32_t transferTree(ProgramState& state, UserInterface& ui, const FileEntryList& list,
                           TransferKind kind, std::string_view sourceFolder,
                           std::string_view destinationFolder, bool top) {
    std::uint32_t failures = 0;
    state.stopRequested = false;
    for (std::int32_t row = top ? 0 : 1; row < list.rowCount() && !state.dialogs.progressCancel;
         ++row) {
        const std::string name = list.nameAt(row);
        const std::optional<std::string> source = joinPath(sourceFolder, name);
        const std::optional<std::string> destination = joinPath(destinationFolder, name);
        if (state.progressBoxOpen) {
            std::string shown = source ? *source : std::string(sourceFolder) + "\\" + name;
            shown.resize(std::min(shown.size(), kDialogTextMax));
            state.dialogs.entryText = shown;
            ui.stepProgressBox();
        }
        bool ok = false;
        // A stop request fails every following row of the walk without another exchange.
        if (source && destination && nameUsable(kind, name) && !state.stopRequested) {
            if (list.kindAt(row) == RowKind::Folder) {
                const bool made = destinationIsInstrument(kind)
                                      ? makeInstrumentFolder(state, ui, *destination)
                                      : makePcFolder(state, *destination);
                if (made) {
                    failures += transferFolder(state, ui, kind, *source, *destination);
                    ok = true;
                }
            } else {
                ok = copyOneFile(state, ui, kind, *source, *destination);
            }
        }
        if (!ok) {
            ++failures;
        }
        ui.drainDialogEvents();
    }
    return failures;
}

std::uint32_t transferFolder(ProgramState& state, UserInterface& ui, TransferKind kind,
                             std::string_view sourceFolder, std::string_view destinationFolder) {
    if (state.dialogs.progressCancel) {
        return 0;
    }
    FileEntryList list(false);
    listForWalk(state, ui, list, sourceIsInstrument(kind) ? SideVna : SidePc, sourceFolder);
    return transferTree(state, ui, list, kind, sourceFolder, destinationFolder, false);
}

std::int32_t countTree(ProgramState& state, UserInterface& ui, const FileEntryList& list, Side side,
                       std::string_view folder, bool top) {
    std::int32_t count = 0;
    state.stopRequested = false;
    for (std::int32_t row = top ? 0 : 1; row < list.rowCount(); ++row) {
        ++count;
        if (list.kindAt(row) != RowKind::Folder) {
            continue;
        }
        const std::string name = list.nameAt(row);
        const std::optional<std::string> path = joinPath(folder, name);
        if (path && (side == SidePc || isSafeEntryName(name))) {
            count += countFolder(state, ui, side, *path);
        }
    }
    return count;
}

std::int32_t countFolder(ProgramState& state, UserInterface& ui, Side side,
                         std::string_view folder) {
    FileEntryList list(false);
    listForWalk(state, ui, list, side, folder);
    return countTree(state, ui, list, side, folder, false);
}

}  // namespace kelvra
