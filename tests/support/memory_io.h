// In-memory byte sources and sinks for the stream tests: whole, in small pieces, or failing.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/text_in.h"
#include "platform/text_out.h"

namespace cycalc::testing {

// Serves `data` at most `piece` bytes per read (a pipe gives short reads), and fails with a read
// error once `fail_at` bytes have been served. With `at_offsets`, it also reads at offsets, as a
// regular file does, at most `piece_at_offsets` bytes per read, under the same rule for where the
// data fails; with `short_every`, the read of every such count of reads' worth of bytes (by its
// offset) comes back with half the bytes asked.
struct MemorySource {
    std::string data;
    std::size_t piece = std::string::npos;
    std::size_t fail_at = std::string::npos;
    std::size_t served = 0;
    bool at_offsets = false;
    std::size_t piece_at_offsets = std::string::npos;
    std::size_t short_every = 0;
    // Reads at offsets in even-numbered pieces of this size take a while, so that the reads of
    // threads reading at once end out of order.
    std::size_t slow_pieces = 0;

    static long read(void* context, char* buffer, std::size_t size) {
        auto& self = *static_cast<MemorySource*>(context);
        if (self.served >= self.fail_at) return -1;
        std::size_t take = self.data.size() - self.served;
        if (take > size) take = size;
        if (take > self.piece) take = self.piece;
        if (take > self.fail_at - self.served) take = self.fail_at - self.served;
        std::memcpy(buffer, self.data.data() + self.served, take);
        self.served += take;
        return static_cast<long>(take);
    }
    static long read_at(void* context, char* buffer, std::size_t size, std::uint64_t offset) {
        auto& self = *static_cast<MemorySource*>(context);
        if (self.slow_pieces != 0 && offset / self.slow_pieces % 2 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        if (offset >= self.fail_at) return -1;
        if (offset >= self.data.size()) return 0;
        std::size_t take = self.data.size() - offset;
        if (take > size) take = size;
        if (take > self.piece_at_offsets) take = self.piece_at_offsets;
        if (self.short_every != 0 && size > 1 && offset / size % self.short_every == self.short_every - 1 && take > size / 2)
            take = size / 2;
        if (take > self.fail_at - offset) take = self.fail_at - offset;
        std::memcpy(buffer, self.data.data() + offset, take);
        return static_cast<long>(take);
    }
    static bool position(void* context, std::uint64_t& offset) {
        offset = static_cast<MemorySource*>(context)->served;
        return true;
    }
    ByteSource source() { return at_offsets ? ByteSource{read, this, read_at, position} : ByteSource{read, this}; }
};

// Collects what is written; fails every write once `fail_at` bytes have been taken.
struct MemorySink {
    std::string data;
    std::size_t fail_at = std::string::npos;
    std::vector<std::size_t> writes;  // the size asked of every write

    static long write(void* context, const char* bytes, std::size_t size) {
        auto& self = *static_cast<MemorySink*>(context);
        self.writes.push_back(size);
        if (self.data.size() >= self.fail_at) return -1;
        std::size_t take = size;
        if (take > self.fail_at - self.data.size()) take = self.fail_at - self.data.size();
        self.data.append(bytes, take);
        return static_cast<long>(take);
    }
    ByteSink sink() { return ByteSink{write, this}; }
};

// The report's stream and the detail file's, each into a sink of its own (a local: the streams
// point at the sinks).
struct MemoryOutputs {
    MemorySink summary_sink;
    MemorySink detail_sink;
    std::unique_ptr<TextOut> out;
    std::unique_ptr<TextOut> detail;
};

inline void memory_outputs_init(MemoryOutputs& outputs, bool unbuffered) {
    outputs.out = std::make_unique<TextOut>();
    outputs.detail = std::make_unique<TextOut>();
    text_out_init(*outputs.out, outputs.summary_sink.sink(), unbuffered);
    text_out_init(*outputs.detail, outputs.detail_sink.sink(), unbuffered);
}

}  // namespace cycalc::testing
