/*
 * Feeds the zip library's file callbacks from an archive file through four cached 64 KB blocks.
 * The callbacks cast the stream back to ArchiveInput; Read then goes block by block and gets each
 * one from BlockAt, which loads it on a miss. Seek only moves m_position, so the file is read only
 * when a block is missing. Counters and the open result reach the caller through the opaque
 * pointer.
 */
#include "updater/zip/ArchiveInput.h"

#include <minizip/ioapi.h>

#include <algorithm>
#include <cstring>

bool ArchiveInput::Open(const std::string& path) {
    if (!m_file.Open(path, fs::File::modeRead | fs::File::shareDenyWrite | fs::File::typeBinary)) return false;
    try {
        m_length = m_file.GetLength();
    } catch (const fs::FileException&) {
        return false;
    }
    return true;
}

const ArchiveInput::Block* ArchiveInput::BlockAt(uint64_t start) {
    // The least recently used block is replaced; blocks never filled keep lastUse 0 and so go
    // first.
    Block* victim = &m_blocks[0];
    for (Block& block : m_blocks) {
        if (block.start == start) {
            block.lastUse = ++m_useClock;
            return &block;
        }
        if (block.lastUse < victim->lastUse) victim = &block;
    }
    try {
        victim->data.resize(kBlockSize);
        // Block starts are multiples of kBlockSize, so this value matches none of them. If an
        // exception cuts the read short, the half-overwritten data is not found later as a valid
        // block.
        victim->start = UINT64_MAX;
        m_file.Seek(static_cast<int64_t>(start), fs::File::begin);
        size_t filled = 0;
        // The last block is shorter: with a length of 100000, the block at 65536 wants 34464
        // bytes. Read asks only for blocks that begin below m_length, so the subtraction cannot
        // wrap.
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(kBlockSize, m_length - start));
        while (filled < wanted) {
            const unsigned got = m_file.Read(victim->data.data() + filled, static_cast<unsigned>(wanted - filled));
            if (got == 0) break;
            filled += got;
        }
        victim->start = start;
        victim->length = filled;
        victim->lastUse = ++m_useClock;
        return victim;
    } catch (const fs::FileException&) {
        m_failed = true;
        return nullptr;
    }
}

size_t ArchiveInput::Read(void* buffer, size_t size) {
    char* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size && m_position < m_length) {
        // Position 70000 gives start 65536 and offset 4464; a request running past the block's end
        // continues in the next round.
        const uint64_t start = m_position - m_position % kBlockSize;
        const Block* block = BlockAt(start);
        // Bytes copied in earlier rounds are not counted in this 0, though m_position has moved
        // past them; Failed() tells it apart from the end of the file.
        if (!block) return 0;
        const size_t offset = static_cast<size_t>(m_position - start);
        if (offset >= block->length) break;  // the file became shorter than it was
        const size_t count = std::min(size - done, block->length - offset);
        std::memcpy(out + done, block->data.data() + offset, count);
        done += count;
        m_position += count;
    }
    return done;
}

bool ArchiveInput::Seek(int64_t offset, int origin) {
    const uint64_t base = origin == 0 ? 0 : origin == 1 ? m_position : m_length;
    // Worked out unsigned: the offset comes from the archive and may be any 64-bit value,
    // the smallest one included, whose negation would not fit.
    const uint64_t distance = offset < 0 ? 0 - static_cast<uint64_t>(offset) : static_cast<uint64_t>(offset);
    if (offset < 0 && distance > base) return false;
    if (offset >= 0 && distance > UINT64_MAX - base) return false;
    // A position past the end of the file is accepted; Read then returns 0 without marking a
    // failure.
    m_position = offset < 0 ? base - distance : base + distance;
    return true;
}

namespace {

voidpf ZCALLBACK OpenInput(voidpf opaque, const void* filename, int mode) {
    auto* stats = static_cast<ArchiveInputStats*>(opaque);
    if (!filename || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
    auto* input = new ArchiveInput;
    if (!input->Open(static_cast<const char*>(filename))) {
        delete input;
        // Set only when the file itself cannot be opened; a null name or a mode other than plain
        // reading returns earlier without it.
        stats->openFailed = true;
        return nullptr;
    }
    stats->length = input->Length();
    return input;
}

uLong ZCALLBACK ReadInput(voidpf opaque, voidpf stream, void* buffer, uLong size) {
    ++static_cast<ArchiveInputStats*>(opaque)->reads;
    return static_cast<uLong>(static_cast<ArchiveInput*>(stream)->Read(buffer, size));
}

uLong ZCALLBACK WriteInput(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK TellInput(voidpf, voidpf stream) { return static_cast<ArchiveInput*>(stream)->Tell(); }

long ZCALLBACK SeekInput(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    // Taken as signed, so that moves back from the end or the current position work as well.
    const int64_t signedOffset = static_cast<int64_t>(offset);
    int from = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        from = 0;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        from = 1;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        from = 2;
        break;
    default:
        return -1;
    }
    return static_cast<ArchiveInput*>(stream)->Seek(signedOffset, from) ? 0 : -1;
}

int ZCALLBACK CloseInput(voidpf, voidpf stream) {
    delete static_cast<ArchiveInput*>(stream);
    return 0;
}

int ZCALLBACK InputError(voidpf, voidpf stream) { return static_cast<ArchiveInput*>(stream)->Failed() ? 1 : 0; }

}  // namespace

void FillArchiveInputFunctions(zlib_filefunc64_def_s& functions, ArchiveInputStats& stats) {
    functions.zopen64_file = OpenInput;
    functions.zread_file = ReadInput;
    functions.zwrite_file = WriteInput;
    functions.ztell64_file = TellInput;
    functions.zseek64_file = SeekInput;
    functions.zclose_file = CloseInput;
    functions.zerror_file = InputError;
    functions.opaque = &stats;
}
