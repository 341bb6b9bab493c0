#pragma once
// Receives one range of chunks of the new file: the reply must be exactly that range (206 with
// its Content-Range); each chunk is checked against its digest as soon as its last byte lands
// and only then written at its place in the assembled file. A transfer cut in the middle keeps
// the chunks that were whole, and the range can be asked for again from the first chunk missing.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/net/NetworkException.h"
#include "platform/net/TransferSink.h"
#include "updater/delta/ChunkDigest.h"
#include "updater/delta/ChunkIndex.h"
#include "updater/delta/ChunkRanges.h"

namespace fs {
class File;
}
class AbortSignal;

class RangeSink : public net::TransferSink {
public:
    enum class State {
        running,
        done,           // every chunk of the range arrived and was written
        wholeBody,      // the site answered with the whole file (200): it serves no ranges
        wrongAnswer,    // another status, or a range other than the one asked for
        chunkMismatch,  // a chunk failed its digest
        cut,            // the transfer ended before the range was whole (see Error and Transient)
        cancelled,      // the abort signal was raised
    };

    // Told after each chunk written, with its length.
    using Written = std::function<void(std::size_t chunk, std::uint32_t length)>;

    // refused: told when the sink refuses the reply (the whole file, a wrong range, a chunk
    // that fails its digest), so the other transfers can be stopped at once.
    RangeSink(const ChunkIndex& index, ChunkRange range, fs::File& output, ChunkDigester& digester,
              const AbortSignal& abort, Written written, std::function<void()> refused);

    bool OnHead(const net::ResponseHead& head) override;
    bool OnBody(const char* data, std::size_t size) override;
    void OnDone(const net::TransferResult& result) override;

    State GetState() const { return m_state; }
    long Status() const { return m_status; }
    // With cut: what ended it, and whether another try may help.
    const std::optional<net::NetworkException>& Error() const { return m_error; }
    bool Transient() const { return m_transient; }
    // The range still to fetch (from the first chunk not written).
    ChunkRange Rest() const;

private:
    bool Take(const std::uint8_t* data, std::size_t size);
    bool FinishChunk();
    bool Refuse(State state);

    const ChunkIndex& m_index;
    const ChunkRange m_range;
    fs::File& m_output;
    ChunkDigester& m_digester;
    const AbortSignal& m_abort;
    Written m_written;
    std::function<void()> m_refused;
    std::unique_ptr<std::uint8_t[]> m_chunk;  // the chunk now arriving
    std::size_t m_chunkNumber;
    std::size_t m_chunkHeld = 0;
    State m_state = State::running;
    long m_status = 0;
    std::optional<net::NetworkException> m_error;
    bool m_transient = false;
};
