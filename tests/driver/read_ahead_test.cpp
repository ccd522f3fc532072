// Reading a file one block ahead on another thread: the same bytes, errors and end as reading it.
#include "driver/read_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/memory_io.h"

namespace cycalc {
namespace {

using testing::MemorySource;

// What the reads of a source returned, in order: the bytes, and the result of the last read.
struct ReadTrace {
    std::string bytes;
    std::vector<long> results;
};

// Reads `source` until it returns 0 or -1, `size` bytes at a time.
ReadTrace read_all(ByteSource source, std::size_t size) {
    ReadTrace trace;
    std::vector<char> buffer(size);
    for (;;) {
        const long got = source.read(source.context, buffer.data(), size);
        trace.results.push_back(got);
        if (got <= 0) return trace;
        trace.bytes.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

// The same through the source's exchange, as the stream takes its blocks: the buffer handed back
// holds the bytes after its headroom, and stays where the exchange gives 0 or -1.
ReadTrace exchange_all(ByteSource source) {
    ReadTrace trace;
    std::vector<char> own(TEXT_IN_BUFFER);
    char* buffer = own.data();
    for (;;) {
        char* const before = buffer;
        const long got = source.exchange(source.context, buffer);
        trace.results.push_back(got);
        if (got <= 0) {
            EXPECT_EQ(buffer, before);
            return trace;
        }
        trace.bytes.append(buffer + TEXT_IN_HEADROOM, static_cast<std::size_t>(got));
    }
}

// Counts the reads of a source.
struct CountingSource {
    ByteSource inner;
    int reads = 0;
    static long read(void* context, char* buffer, std::size_t size) {
        auto& self = *static_cast<CountingSource*>(context);
        ++self.reads;
        return self.inner.read(self.inner.context, buffer, size);
    }
    ByteSource source() { return ByteSource{read, this}; }
};

// The second thread's part: reads ahead whenever it may, until told to stop.
struct Helper {
    ReadAhead& ahead;
    std::atomic<bool> stop{false};
    std::thread thread;
    explicit Helper(ReadAhead& a) : ahead(a) {
        thread = std::thread([this] {
            while (!stop.load()) {
                if (!read_ahead_run(ahead)) std::this_thread::yield();
            }
        });
    }
    ~Helper() {
        stop.store(true);
        thread.join();
    }
};

// Logs of several blocks, in whole reads and in short ones, ending at their end or at a read error
// (at a block's edge, inside one, at the first byte); the reads ahead give what the reads give.
TEST(ReadAhead, GivesWhatTheFileGivesInTheSameOrder) {
    std::string data;
    for (std::size_t i = 0; i < 3 * TEXT_IN_BLOCK + 777; ++i) data += static_cast<char>('a' + i * 7 % 26);
    for (const std::size_t piece : {std::string::npos, std::size_t{4093}}) {
        for (const std::size_t fail_at : {std::string::npos, TEXT_IN_BLOCK, TEXT_IN_BLOCK + 5, std::size_t{0}}) {
            for (const int way : {0, 1, 2, 3}) {
                const bool with_helper = way % 2 == 1;
                const bool exchanging = way >= 2;
                SCOPED_TRACE(::testing::Message() << "piece " << piece << " fail at " << fail_at << " helper " << with_helper
                                                  << " exchanging " << exchanging);
                MemorySource direct{data, piece, fail_at};
                CountingSource direct_reads{direct.source()};
                const ReadTrace expected = read_all(direct_reads.source(), TEXT_IN_BLOCK);
                MemorySource file{data, piece, fail_at};
                CountingSource file_reads{file.source()};
                auto ahead = std::make_unique<ReadAhead>();
                Waker waker;
                std::atomic<int> wanted{0};
                read_ahead_init(
                    *ahead, file_reads.source(), waker, [](void* c) { ++*static_cast<std::atomic<int>*>(c); }, &wanted);
                const auto take_all = [&] {
                    return exchanging ? exchange_all(read_ahead_source(*ahead))
                                      : read_all(read_ahead_source(*ahead), TEXT_IN_BLOCK);
                };
                ReadTrace got;
                if (with_helper) {
                    Helper helper(*ahead);
                    got = take_all();
                } else {
                    got = take_all();
                }
                EXPECT_EQ(got.bytes, expected.bytes);
                EXPECT_EQ(got.results, expected.results);
                // The reading thread asked for a read ahead after every block but the last.
                EXPECT_EQ(wanted.load(), static_cast<int>(expected.results.size()) - 1);
                // Nothing was read past the end or the error: the file saw the same reads.
                EXPECT_EQ(file.served, direct.served);
                EXPECT_EQ(file_reads.reads, direct_reads.reads);
            }
        }
    }
}

// Reads smaller than what was read ahead take it in parts.
TEST(ReadAhead, HandsOutABlockInParts) {
    std::string data(TEXT_IN_BLOCK + 100, 'x');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('0' + i % 10);
    MemorySource file{data};
    auto ahead = std::make_unique<ReadAhead>();
    Waker waker;
    read_ahead_init(
        *ahead, file.source(), waker, [](void*) {}, nullptr);
    ASSERT_TRUE(read_ahead_run(*ahead));
    ASSERT_TRUE(read_ahead_run(*ahead));
    EXPECT_FALSE(read_ahead_run(*ahead));  // two blocks at most
    const ReadTrace got = read_all(read_ahead_source(*ahead), 1000);
    EXPECT_EQ(got.bytes, data);
    EXPECT_EQ(got.results.front(), 1000);
    EXPECT_EQ(got.results.back(), 0);
}

// What the second thread made of a block it read (read_done) goes with that block and no other: the
// exchange that hands the block over whole hands it too; a block the reading thread read itself, or
// took in parts, comes with nothing.
TEST(ReadAhead, WhatWasMadeOfABlockGoesWithIt) {
    std::string data;
    for (std::size_t i = 0; i < 5 * TEXT_IN_BLOCK + 300; ++i) data += static_cast<char>('a' + i * 11 % 26);
    // What read_done makes of a block: its length and first bytes, in a slot of a ring.
    struct Made {
        std::size_t got;
        std::string start;
    };
    struct Maker {
        Made made[4];
        unsigned next = 0;
        static void* read_done(void* context, const char* block, std::size_t got) {
            auto& self = *static_cast<Maker*>(context);
            Made& made = self.made[self.next++ % 4];
            made = Made{got, std::string(block, 16)};
            return &made;
        }
    };
    for (const int way : {0, 1, 2, 3}) {
        SCOPED_TRACE(::testing::Message() << "way " << way);
        MemorySource file{data};
        auto ahead = std::make_unique<ReadAhead>();
        Waker waker;
        Maker maker;
        read_ahead_init(
            *ahead, file.source(), waker, [](void*) {}, &maker);
        ahead->read_done = Maker::read_done;
        std::vector<char> own(TEXT_IN_BUFFER);
        char* buffer = own.data();
        const ByteSource source = read_ahead_source(*ahead);
        int handed = 0;
        if (way == 2) {
            // A part first: the block read ahead then goes out in parts, with nothing.
            ASSERT_TRUE(read_ahead_run(*ahead));
            char part[100];
            ASSERT_EQ(source.read(source.context, part, sizeof part), 100);
            EXPECT_EQ(ahead->handed, nullptr);
        }
        for (int block = 0;; ++block) {
            // Way 1 reads every block ahead before it is taken, way 3 every other one; way 0 never.
            const bool read_ahead = way == 1 || (way == 3 && block % 2 == 0);
            if (read_ahead) ASSERT_TRUE(read_ahead_run(*ahead));
            const long got = source.exchange(source.context, buffer);
            if (got <= 0) break;
            const auto* made = static_cast<const Made*>(ahead->handed);
            EXPECT_EQ(made != nullptr, read_ahead) << "block " << block;
            if (made != nullptr) {
                ++handed;
                EXPECT_EQ(made->got, static_cast<std::size_t>(got)) << "block " << block;
                EXPECT_EQ(made->start, std::string(buffer + TEXT_IN_HEADROOM, 16)) << "block " << block;
            }
        }
        EXPECT_EQ(handed, way == 1 ? 6 : way == 3 ? 3 : 0);
    }
}

}  // namespace
}  // namespace cycalc
