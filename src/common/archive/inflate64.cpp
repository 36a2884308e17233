#include "common/archive/inflate64.hpp"

#include <array>
#include <vector>

namespace quorvane::archive {

namespace {

using Error = std::string;

constexpr std::size_t window_size = std::size_t{1} << 16;
constexpr unsigned max_code_bits = 15;

// Least-significant-bit-first reader over the source. Past the end of the input it pads with
// zero bits so that a table look-up may peek ahead; consuming a padding bit is a truncation.
class BitReader {
public:
    explicit BitReader(const InflateSource& source) : source_(source) {}

    Result<std::uint32_t, Error> peek(unsigned n) {
        while (count_ < n) {
            if (pos_ == len_) QV_TRY_VOID(refill());
            if (pos_ == len_) {
                padding_ += 8;
            } else {
                bits_ |= std::uint64_t{in_[pos_++]} << count_;
            }
            count_ += 8;
        }
        return static_cast<std::uint32_t>(bits_ & ((std::uint64_t{1} << n) - 1));
    }

    Result<void, Error> drop(unsigned n) {
        if (count_ - n < padding_) return fail(Error("compressed data is truncated"));
        bits_ >>= n;
        count_ -= n;
        return Ok{};
    }

    Result<std::uint32_t, Error> take(unsigned n) {
        if (n == 0) return 0u;
        auto value = QV_TRY(peek(n));
        QV_TRY_VOID(drop(n));
        return value;
    }

    // Stored blocks start at a byte boundary.
    Result<void, Error> align() { return drop(count_ % 8); }

    // The next byte of a stored block: buffered bits first, then the input itself.
    Result<std::uint8_t, Error> byte() { return static_cast<std::uint8_t>(QV_TRY(take(8))); }

private:
    Result<void, Error> refill() {
        pos_ = 0;
        len_ = QV_TRY(source_(std::span<std::uint8_t>(in_)));
        return Ok{};
    }

    const InflateSource& source_;
    std::array<std::uint8_t, 16384> in_{};
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    std::uint64_t bits_ = 0;
    unsigned count_ = 0;
    unsigned padding_ = 0;
};

// A canonical Huffman code as one look-up table indexed by the next `bits` input bits (least
// significant first); an entry holds symbol << 4 | code length, 0 where no code matches.
struct HuffmanTable {
    std::vector<std::uint16_t> entries;
    unsigned bits = 0;
};

enum class CodeKind { code_lengths, literals, distances };

Result<HuffmanTable, Error> build_table(std::span<const std::uint8_t> lengths, CodeKind kind) {
    std::array<unsigned, max_code_bits + 1> count{};
    for (auto len : lengths) ++count[len];
    count[0] = 0;
    HuffmanTable table;
    for (unsigned len = 1; len <= max_code_bits; ++len) {
        if (count[len] != 0) table.bits = len;
    }
    // Over-subscribed codes are corrupt; an incomplete one is allowed only as the single
    // one-bit code deflate permits for a distance or literal table.
    int left = 1;
    for (unsigned len = 1; len <= max_code_bits; ++len) {
        left = (left << 1) - static_cast<int>(count[len]);
        if (left < 0) return fail(Error("invalid Huffman code (over-subscribed)"));
    }
    if (left > 0 && table.bits != 0 && (kind == CodeKind::code_lengths || table.bits != 1)) {
        return fail(Error("invalid Huffman code (incomplete)"));
    }
    std::array<unsigned, max_code_bits + 2> next{};
    for (unsigned len = 1, code = 0; len <= max_code_bits; ++len) {
        code = (code + count[len - 1]) << 1;
        next[len] = code;
    }
    table.entries.assign(std::size_t{1} << table.bits, 0);
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
        unsigned len = lengths[symbol];
        if (len == 0) continue;
        unsigned code = next[len]++;
        unsigned reversed = 0;
        for (unsigned i = 0; i < len; ++i) reversed |= ((code >> i) & 1u) << (len - 1 - i);
        auto entry = static_cast<std::uint16_t>(symbol << 4 | len);
        for (std::size_t i = reversed; i < table.entries.size(); i += std::size_t{1} << len) {
            table.entries[i] = entry;
        }
    }
    return table;
}

Result<unsigned, Error> decode(BitReader& in, const HuffmanTable& table) {
    if (table.bits == 0) return fail(Error("invalid code (empty Huffman table)"));
    auto index = QV_TRY(in.peek(table.bits));
    auto entry = table.entries[index];
    if (entry == 0) return fail(Error("invalid Huffman code"));
    QV_TRY_VOID(in.drop(entry & 15u));
    return static_cast<unsigned>(entry >> 4);
}

constexpr std::array<std::uint16_t, 29> length_base = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> length_extra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 32> distance_base = {
    1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
    49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
    2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::array<std::uint8_t, 32> distance_extra = {0,  0,  0,  0,  1,  1,  2,  2,  3,  3, 4,
                                                         4,  5,  5,  6,  6,  7,  7,  8,  8,  9, 9,
                                                         10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
constexpr std::array<std::uint8_t, 19> code_length_order = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                            11, 4,  12, 3, 13, 2, 14, 1, 15};

class Inflater {
public:
    Inflater(InflateMode mode, const InflateSource& source, const InflateSink& sink)
        : deflate64_(mode == InflateMode::deflate64), in_(source), sink_(sink) {}

    Result<std::uint64_t, Error> run() {
        bool final_block = false;
        while (!final_block) {
            final_block = QV_TRY(in_.take(1)) == 1;
            switch (QV_TRY(in_.take(2))) {
                case 0:
                    QV_TRY_VOID(stored_block());
                    break;
                case 1:
                    QV_TRY_VOID(fixed_block());
                    break;
                case 2:
                    QV_TRY_VOID(dynamic_block());
                    break;
                default:
                    return fail(Error("invalid block type"));
            }
        }
        QV_TRY_VOID(flush());
        return total_;
    }

private:
    Result<void, Error> put(std::uint8_t byte) {
        window_[pos_++] = byte;
        ++total_;
        if (pos_ == window_size) {
            QV_TRY_VOID(flush());
            pos_ = 0;
        }
        return Ok{};
    }

    Result<void, Error> flush() {
        if (pos_ == flushed_) return Ok{};
        auto chunk = std::span<const std::uint8_t>(window_).subspan(flushed_, pos_ - flushed_);
        flushed_ = pos_ == window_size ? 0 : pos_;
        return sink_(chunk);
    }

    Result<void, Error> stored_block() {
        QV_TRY_VOID(in_.align());
        auto len = QV_TRY(in_.take(16));
        auto nlen = QV_TRY(in_.take(16));
        if (len != (~nlen & 0xffffu)) return fail(Error("invalid stored block lengths"));
        for (std::uint32_t i = 0; i < len; ++i) QV_TRY_VOID(put(QV_TRY(in_.byte())));
        return Ok{};
    }

    Result<void, Error> fixed_block() {
        if (fixed_literals_.bits == 0) {
            std::array<std::uint8_t, 288> lengths{};
            std::fill(lengths.begin(), lengths.begin() + 144, 8);
            std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
            std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
            std::fill(lengths.begin() + 280, lengths.end(), 8);
            fixed_literals_ = QV_TRY(build_table(lengths, CodeKind::literals));
            std::array<std::uint8_t, 32> distances{};
            distances.fill(5);
            fixed_distances_ = QV_TRY(build_table(distances, CodeKind::distances));
        }
        return codes(fixed_literals_, fixed_distances_);
    }

    Result<void, Error> dynamic_block() {
        unsigned nlen = QV_TRY(in_.take(5)) + 257;
        unsigned ndist = QV_TRY(in_.take(5)) + 1;
        unsigned ncode = QV_TRY(in_.take(4)) + 4;
        if (nlen > 286 || ndist > (deflate64_ ? 32u : 30u)) {
            return fail(Error("invalid dynamic block code counts"));
        }
        std::array<std::uint8_t, 19> code_lengths{};
        for (unsigned i = 0; i < ncode; ++i) {
            code_lengths[code_length_order[i]] = static_cast<std::uint8_t>(QV_TRY(in_.take(3)));
        }
        auto length_code = QV_TRY(build_table(code_lengths, CodeKind::code_lengths));
        std::array<std::uint8_t, 286 + 32> lengths{};
        for (unsigned i = 0; i < nlen + ndist;) {
            unsigned symbol = QV_TRY(decode(in_, length_code));
            if (symbol < 16) {
                lengths[i++] = static_cast<std::uint8_t>(symbol);
                continue;
            }
            std::uint8_t value = 0;
            unsigned repeat = 0;
            if (symbol == 16) {
                if (i == 0) return fail(Error("invalid repeat of no previous length"));
                value = lengths[i - 1];
                repeat = 3 + QV_TRY(in_.take(2));
            } else if (symbol == 17) {
                repeat = 3 + QV_TRY(in_.take(3));
            } else {
                repeat = 11 + QV_TRY(in_.take(7));
            }
            if (i + repeat > nlen + ndist) return fail(Error("invalid code length repeat"));
            while (repeat-- != 0) lengths[i++] = value;
        }
        if (lengths[256] == 0) return fail(Error("missing end-of-block code"));
        auto literals = QV_TRY(build_table(std::span(lengths).first(nlen), CodeKind::literals));
        auto distances =
            QV_TRY(build_table(std::span(lengths).subspan(nlen, ndist), CodeKind::distances));
        return codes(literals, distances);
    }

    Result<void, Error> codes(const HuffmanTable& literals, const HuffmanTable& distances) {
        for (;;) {
            unsigned symbol = QV_TRY(decode(in_, literals));
            if (symbol < 256) {
                QV_TRY_VOID(put(static_cast<std::uint8_t>(symbol)));
                continue;
            }
            if (symbol == 256) return Ok{};
            symbol -= 257;
            if (symbol >= length_base.size()) return fail(Error("invalid length code"));
            std::uint32_t length = 0;
            if (symbol == 28 && deflate64_) {
                length = 3 + QV_TRY(in_.take(16));
            } else {
                length = length_base[symbol] + QV_TRY(in_.take(length_extra[symbol]));
            }
            unsigned dsymbol = QV_TRY(decode(in_, distances));
            if (dsymbol >= (deflate64_ ? 32u : 30u)) return fail(Error("invalid distance code"));
            std::uint32_t distance =
                distance_base[dsymbol] + QV_TRY(in_.take(distance_extra[dsymbol]));
            if (distance > total_ || distance > window_size) {
                return fail(Error("invalid distance too far back"));
            }
            std::size_t from = (pos_ + window_size - distance) % window_size;
            while (length-- != 0) {
                QV_TRY_VOID(put(window_[from]));
                from = (from + 1) % window_size;
            }
        }
    }

    bool deflate64_;
    BitReader in_;
    const InflateSink& sink_;
    std::vector<std::uint8_t> window_ = std::vector<std::uint8_t>(window_size);
    std::size_t pos_ = 0;
    std::size_t flushed_ = 0;
    std::uint64_t total_ = 0;
    HuffmanTable fixed_literals_;
    HuffmanTable fixed_distances_;
};

}  // namespace

Result<std::uint64_t, std::string> inflate_stream(InflateMode mode, const InflateSource& source,
                                                  const InflateSink& sink) {
    Inflater inflater(mode, source, sink);
    return inflater.run();
}

}  // namespace quorvane::archive
