#include "updater/delta/RangeSink.h"

#include <algorithm>
#include <cstring>

#include "platform/fs/File.h"
#include "platform/net/TransferResult.h"
#include "updater/shared/AbortSignal.h"

RangeSink::RangeSink(const ChunkIndex& index, ChunkRange range, fs::File& output, ChunkDigester& digester,
                     const AbortSignal& abort, Written written, std::function<void()> refused)
    : m_index(index),
      m_range(range),
      m_output(output),
      m_digester(digester),
      m_abort(abort),
      m_written(std::move(written)),
      m_refused(std::move(refused)),
      m_chunk(std::make_unique_for_overwrite<std::uint8_t[]>(index.Sizes().maximum)),
      m_chunkNumber(range.firstChunk) {}

bool RangeSink::OnHead(const net::ResponseHead& head) {
    m_status = head.status;
    if (head.status == 200) return Refuse(State::wholeBody);
    const std::optional<net::ContentRange>& range = head.contentRange;
    if (head.status != 206 || !range || range->first != m_range.first || range->last != m_range.last ||
        (range->completeLength && *range->completeLength != m_index.FileSize())) {
        if (head.status != 404) return Refuse(State::wrongAnswer);
        m_state = State::wrongAnswer;  // the item may be known at another address: the others go on
        return false;
    }
    return true;
}

bool RangeSink::OnBody(const char* data, std::size_t size) {
    if (m_abort.IsRaised()) {
        m_state = State::cancelled;
        return false;
    }
    return Take(reinterpret_cast<const std::uint8_t*>(data), size);
}

bool RangeSink::Take(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        if (m_chunkNumber >= m_range.endChunk) return Refuse(State::wrongAnswer);  // more than asked for
        const std::uint32_t length = m_index.Chunks()[m_chunkNumber].length;
        const std::size_t part = std::min<std::size_t>(size, length - m_chunkHeld);
        std::memcpy(m_chunk.get() + m_chunkHeld, data, part);
        m_chunkHeld += part;
        data += part;
        size -= part;
        if (m_chunkHeld == length && !FinishChunk()) return false;
    }
    return true;
}

bool RangeSink::FinishChunk() {
    const IndexedChunk& chunk = m_index.Chunks()[m_chunkNumber];
    if (!(m_digester.Of(m_chunk.get(), chunk.length) == chunk.digest)) return Refuse(State::chunkMismatch);
    m_output.Seek(static_cast<std::int64_t>(chunk.offset), fs::File::begin);
    m_output.Write(m_chunk.get(), chunk.length);
    m_written(m_chunkNumber, chunk.length);
    ++m_chunkNumber;
    m_chunkHeld = 0;
    return true;
}

bool RangeSink::Refuse(State state) {
    m_state = state;
    if (m_refused) m_refused();
    return false;
}

void RangeSink::OnDone(const net::TransferResult& result) {
    if (m_state != State::running) return;
    if (m_chunkNumber == m_range.endChunk) {
        m_state = State::done;
        return;
    }
    if (result.outcome == net::TransferResult::Outcome::complete && result.status != 206) {
        m_status = result.status;
        m_state = State::wrongAnswer;
        return;
    }
    m_state = m_abort.IsRaised() ? State::cancelled : State::cut;
    m_error = result.error;
    m_transient = result.Failure() != net::FailureKind::permanent;
}

ChunkRange RangeSink::Rest() const {
    ChunkRange rest = m_range;
    rest.firstChunk = m_chunkNumber;
    if (m_chunkNumber < m_range.endChunk) rest.first = m_index.Chunks()[m_chunkNumber].offset;
    return rest;
}
