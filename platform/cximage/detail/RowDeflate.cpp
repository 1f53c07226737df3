/*
 * Turns rows into one zlib stream, either piece by piece on several threads or in a single
 * libdeflate call. In DeflateRows, workers take piece numbers in rising order and compress each
 * into its own buffer, while the calling thread waits for the pieces in order, hands them to the
 * sink and joins their checksums. One mutex and one condition variable guard the counters, the
 * stop flag and the done flags. Compressors are borrowed from a process-wide store.
 */
#include "platform/cximage/detail/RowDeflate.h"

#include "platform/cximage/detail/FastDeflate.h"

#include <libdeflate.h>
#include <sched.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

namespace cximage
{
namespace
{
constexpr size_t kWindow = 32768;

// Rows [first, last) and their result. A worker fills it, and the caller reads it only after
// seeing done under the mutex.
struct Piece
{
    size_t first = 0;
    size_t last = 0;
    std::vector<BYTE> out;
    size_t inputSize = 0;
    uint32_t adler = 0;
    bool done = false;
    std::string error;
};

// One raw deflate stream, reset for every piece a thread takes: zlib's, or at the fast
// levels our own (FastDeflate.h), which reaches back over the cut by itself.
class PieceCompressor
{
public:
    // Window bits of -15 ask zlib for raw deflate, without a header or checksum per piece, so that
    // the outputs can be joined. Level 0 goes to zlib too.
    PieceCompressor(int level, int strategy)
        : m_fast(level >= 1 && level <= kFastestLevels), m_level(level), m_strategy(strategy)
    {
        if (!m_fast)
            m_ready = deflateInit2(&m_z, level, Z_DEFLATED, -15, 8, strategy) == Z_OK;
        else
            try
            {
                m_fastDeflater = std::make_unique<FastDeflater>();
                m_ready = true;
            }
            catch (const std::bad_alloc&)
            {
                // Not ready: each piece then reports that it cannot start.
            }
    }
    ~PieceCompressor()
    {
        if (m_ready && !m_fast)
            deflateEnd(&m_z);
    }
    PieceCompressor(const PieceCompressor&) = delete;
    PieceCompressor& operator=(const PieceCompressor&) = delete;

    bool Serves(int level, int strategy) const
    {
        return m_ready && m_level == level && m_strategy == strategy;
    }
    bool Ready() const { return m_ready; }

    void Run(Piece& piece, size_t rowBytes, bool last, const RowSource& source)
    {
        // An exception leaving a worker thread would end the process, so a failed allocation
        // becomes the piece's error.
        try
        {
            Compress(piece, rowBytes, last, source);
        }
        catch (const std::bad_alloc&)
        {
            piece.error = "out of memory";
        }
    }

private:
    void Compress(Piece& piece, size_t rowBytes, bool last, const RowSource& source)
    {
        if (!m_ready || (!m_fast && deflateReset(&m_z) != Z_OK))
        {
            piece.error = "the compressor cannot start";
            return;
        }
        // The rows of the 32 KiB before the piece, then the piece's own.
        const size_t back = std::min(piece.first, (kWindow + rowBytes - 1) / rowBytes);
        // The first piece has nothing before it, so begin is 0. With 3000-byte rows a later piece
        // takes 11 rows back, 33000 bytes, as 10 would fall short of 32768.
        const size_t begin = back * rowBytes;
        piece.inputSize = (piece.last - piece.first) * rowBytes;
        // The buffer only grows. If the allocation throws, the old buffer and m_capacity are
        // unchanged and still agree.
        if (m_capacity < begin + piece.inputSize)
        {
            // Uncleared: the source writes every byte.
            m_input.reset(new BYTE[begin + piece.inputSize]);
            m_capacity = begin + piece.inputSize;
        }
        source(piece.first - back, piece.last, m_input.get());
        // Only the piece's own bytes are summed: the rows before it are in earlier pieces'
        // checksums and would count twice.
        piece.adler = libdeflate_adler32(1, m_input.get() + begin, piece.inputSize);
        if (m_fast)
        {
            m_fastDeflater->Compress(m_input.get(), begin, begin + piece.inputSize, rowBytes, last,
                                     piece.out);
            return;
        }
        if (begin > 0)
        {
            const size_t n = std::min(begin, kWindow);
            // The dictionary has to go in after the reset and before the first deflate call. It is
            // at most the last 32768 bytes before the piece, the farthest a match can reach.
            if (deflateSetDictionary(&m_z, m_input.get() + begin - n, static_cast<uInt>(n)) != Z_OK)
            {
                piece.error = "the compressor refused its dictionary";
                return;
            }
        }
        const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
        piece.out.resize(deflateBound(&m_z, static_cast<uLong>(piece.inputSize)) + 64);
        m_z.next_in = m_input.get() + begin;
        m_z.avail_in = static_cast<uInt>(piece.inputSize);
        size_t used = 0;
        for (;;)
        {
            // zlib needs more than six bytes of room at a flush, or it may repeat the flush
            // marker; 64 free bytes avoid that. next_out is set anew each round because resize can
            // move the buffer.
            if (piece.out.size() - used < 64)
                piece.out.resize(piece.out.size() + piece.out.size() / 2 + 64);
            m_z.next_out = piece.out.data() + used;
            m_z.avail_out = static_cast<uInt>(piece.out.size() - used);
            const int rc = deflate(&m_z, flush);
            used = piece.out.size() - m_z.avail_out;
            if (rc == Z_STREAM_END)
                break;
            if (rc != Z_OK && rc != Z_BUF_ERROR)
            {
                piece.error = "the compressor failed";
                return;
            }
            // A sync flush is complete once all input is taken and output space is left over.
            if (!last && m_z.avail_in == 0 && m_z.avail_out > 0)
                break;
        }
        piece.out.resize(used);
    }

    bool m_fast;
    int m_level;
    int m_strategy;
    std::unique_ptr<FastDeflater> m_fastDeflater;
    z_stream m_z{};
    bool m_ready = false;
    std::unique_ptr<BYTE[]> m_input;
    size_t m_capacity = 0;
};

// Compressors kept from one picture to the next with their tables and row memory: memory
// touched for the first time costs more than compressing it (the system must find and clear
// every page), and a screenful's compressors touch a megabyte and more each. As many are kept
// as one picture uses at most (the workers and the calling thread). Never freed: an encoder
// on a detached thread may still give one back while the process ends.
class KeptCompressors
{
public:
    static KeptCompressors& Get()
    {
        static auto* kept = new KeptCompressors;
        return *kept;
    }

    // The compressor leaves the store under the lock, so two threads cannot hold the same one. A
    // new one is made after the lock is released, so its allocation does not hold up others.
    std::unique_ptr<PieceCompressor> Take(int level, int strategy)
    {
        {
            std::lock_guard lock(m_lock);
            const auto found = std::find_if(m_kept.begin(), m_kept.end(),
                                            [&](const auto& kept) { return kept->Serves(level, strategy); });
            if (found != m_kept.end())
            {
                std::unique_ptr<PieceCompressor> taken = std::move(*found);
                m_kept.erase(found);
                return taken;
            }
        }
        return std::make_unique<PieceCompressor>(level, strategy);
    }

    void Give(std::unique_ptr<PieceCompressor> compressor)
    {
        std::lock_guard lock(m_lock);
        // A full store keeps what it has; the compressor given back is then freed with the
        // parameter.
        if (m_kept.size() < kMostKept)
            m_kept.push_back(std::move(compressor));
    }

private:
    static constexpr size_t kMostKept = 9;
    std::mutex m_lock;
    std::vector<std::unique_ptr<PieceCompressor>> m_kept;
};

// A compressor taken for the length of one picture's work.
class BorrowedCompressor
{
public:
    BorrowedCompressor(int level, int strategy) : m_compressor(KeptCompressors::Get().Take(level, strategy))
    {
    }
    ~BorrowedCompressor()
    {
        if (m_compressor->Ready())
            KeptCompressors::Get().Give(std::move(m_compressor));
    }
    BorrowedCompressor(const BorrowedCompressor&) = delete;
    BorrowedCompressor& operator=(const BorrowedCompressor&) = delete;

    PieceCompressor* operator->() const { return m_compressor.get(); }

private:
    std::unique_ptr<PieceCompressor> m_compressor;
};

// The zlib header's two-bit level hint: levels up to 1 give 0, 2 to 5 give 1, 6 gives 2 and higher
// ones 3. Inflating does not depend on it.
BYTE HeaderLevelBits(int level)
{
    if (level < 2)
        return 0;
    if (level < 6)
        return 1;
    return level == 6 ? 2 : 3;
}
} // namespace

bool DeflateRows(size_t rows, size_t rowBytes, int level, int strategy, const RowSource& source,
                 const StreamSink& sink, std::string& error, unsigned threads, size_t pieceBytes)
{
    if (rowBytes == 0)
    {
        error = "rows without bytes";
        return false;
    }
    // CMF: deflate with a 32 KiB window; FLG: the level's bits, made a multiple of 31.
    BYTE header[2] = {0x78, static_cast<BYTE>(HeaderLevelBits(level) << 6)};
    // For level 6 the bytes start as 0x78 0x80, or 30848, which is 3 over a multiple of 31; adding
    // 28 gives 0x9C. The outer remainder turns 31 into 0 when nothing needs adding.
    header[1] = static_cast<BYTE>(header[1] + (31 - (header[0] * 256 + header[1]) % 31) % 31);
    if (!sink(header, 2))
    {
        error = "cannot write the file";
        return false;
    }
    const size_t rowsPerPiece = std::max<size_t>(1, pieceBytes / rowBytes);
    // With 1 MiB pieces and 5760-byte rows a piece holds 182 rows, so 1080 rows make 6 pieces, the
    // last of 170. No rows still make one empty piece, which ends the stream.
    const size_t count = std::max<size_t>(1, (rows + rowsPerPiece - 1) / rowsPerPiece);
    std::vector<Piece> pieces(count);
    for (size_t k = 0; k < count; ++k)
    {
        pieces[k].first = k * rowsPerPiece;
        pieces[k].last = std::min(rows, pieces[k].first + rowsPerPiece);
    }
    if (threads == 0)
        threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    threads = static_cast<unsigned>(std::min<size_t>(threads, count));

    std::mutex mutex;
    std::condition_variable changed;
    size_t next = 0, written = 0;
    bool stop = false;
    auto work = [&]
    {
        const BorrowedCompressor compressor(level, strategy);
        for (;;)
        {
            size_t k;
            {
                std::unique_lock lock(mutex);
                // At most 2 * threads pieces are started but not yet written, which bounds the
                // memory when the sink is slow: with 4 threads and nothing written, pieces 0 to 7.
                // This cannot stall the caller, because the piece it waits for lies below the
                // limit and is taken before any later one.
                changed.wait(lock, [&] { return stop || next >= count || next < written + 2 * threads; });
                if (stop || next >= count)
                    return;
                k = next++;
            }
            compressor->Run(pieces[k], rowBytes, k + 1 == count, source);
            {
                std::lock_guard lock(mutex);
                pieces[k].done = true;
            }
            // Workers and the caller wait on the same variable for different conditions, so waking
            // just one could wake the wrong one.
            changed.notify_all();
        }
    };
    std::vector<std::thread> workers;
    if (threads > 1)
        try
        {
            for (unsigned i = 0; i < threads; ++i)
                workers.emplace_back(work);
        }
        catch (const std::system_error&)
        {
            // Fewer threads than asked still finish the work; none leaves it to this one.
        }
    std::optional<BorrowedCompressor> inline_;
    if (workers.empty())
        inline_.emplace(level, strategy);
    // With Z_NULL, adler32 gives the starting value 1. Each written piece's sum is then joined in
    // order, which needs that piece's input length.
    uLong adler = adler32(0, Z_NULL, 0);
    bool ok = true;
    for (size_t k = 0; k < count && ok; ++k)
    {
        Piece& piece = pieces[k];
        if (workers.empty())
            (*inline_)->Run(piece, rowBytes, k + 1 == count, source);
        else
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return piece.done; });
        }
        if (!piece.error.empty())
        {
            error = piece.error;
            ok = false;
        }
        else if (!sink(piece.out.data(), piece.out.size()))
        {
            error = "cannot write the file";
            ok = false;
        }
        else
            adler = adler32_combine(adler, piece.adler, static_cast<z_off_t>(piece.inputSize));
        // The swap frees the memory; clear would keep the capacity until the end of the call.
        std::vector<BYTE>().swap(piece.out);
        {
            std::lock_guard lock(mutex);
            // Advancing written lets a waiting worker start another piece; after a failure, stop
            // makes the workers leave instead.
            written = k + 1;
            stop = !ok;
        }
        changed.notify_all();
    }
    // Joined after a failure too: the workers use this function's locals by reference, and
    // destroying a joinable thread ends the process.
    for (std::thread& t : workers)
        t.join();
    if (!ok)
        return false;
    const BYTE trailer[4] = {static_cast<BYTE>(adler >> 24), static_cast<BYTE>(adler >> 16),
                             static_cast<BYTE>(adler >> 8), static_cast<BYTE>(adler)};
    if (!sink(trailer, 4))
    {
        error = "cannot write the file";
        return false;
    }
    return true;
}

bool DeflateRowsAtOnce(size_t rows, size_t rowBytes, int level, const RowSource& source,
                       const StreamSink& sink, std::string& error)
{
    try
    {
        const size_t inputSize = rows * rowBytes;
        std::unique_ptr<BYTE[]> input(new BYTE[std::max<size_t>(inputSize, 1)]);
        source(0, rows, input.get());
        libdeflate_compressor* compressor = libdeflate_alloc_compressor(std::clamp(level, 0, 9));
        if (!compressor)
        {
            error = "out of memory";
            return false;
        }
        const size_t bound = libdeflate_zlib_compress_bound(compressor, inputSize);
        // Uncleared: only the pages that the stream reaches are ever touched.
        std::unique_ptr<BYTE[]> output(new BYTE[bound]);
        const size_t size = libdeflate_zlib_compress(compressor, input.get(), inputSize, output.get(), bound);
        libdeflate_free_compressor(compressor);
        if (size == 0)
        {
            error = "the compressor failed";
            return false;
        }
        if (!sink(output.get(), size))
        {
            error = "cannot write the file";
            return false;
        }
        return true;
    }
    catch (const std::bad_alloc&)
    {
        error = "out of memory";
        return false;
    }
}

unsigned AllowedProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // If the affinity mask cannot be read, the fallback is hardware_concurrency, which may answer
    // 0 and is raised to 1.
    const int allowed = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    return allowed > 0 ? static_cast<unsigned>(allowed) : std::max(1u, std::thread::hardware_concurrency());
}

unsigned IdleProcessors()
{
    const int allowed = static_cast<int>(AllowedProcessors());
    double load = 0;
    // The load is the machine's one-minute average. With 8 processors allowed and a load of 3.4,
    // rounding to 3 and taking off the caller's own 1 leaves 2 busy and 6 idle. An unreadable load
    // counts as none busy.
    const int busy = getloadavg(&load, 1) == 1 ? std::max(0, static_cast<int>(std::lround(load)) - 1) : 0;
    return static_cast<unsigned>(std::clamp(allowed - busy, 1, 8));
}
} // namespace cximage
