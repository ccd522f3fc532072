"""The logs and saved summaries that take cycalc-stats the most memory: 300 states (256 rows and the
row "others") with a call in every one of the histogram's 12,288 buckets each, from 0 to 2^32 - 1
cycles, and a summary of as many rows whose every bucket holds hundreds to thousands of calls (the
summary of a log of billions of calls, which no test could read as a log).

    python3 wide_log.py LOG [SUMMARY]    writes such a log (and such a summary)
"""

import sys

STATES = 300
ROWS = 256  # the states that get a row each; the rest share "others"
PIECE = 512
BUCKETS = 24 * PIECE
LOAD = 400


def bucket_low(bucket):
    """The lowest cycle count of a bucket: the count itself below 1024, then 512 buckets per power of
    two, 2^(e-9) wide from 2^e on."""
    if bucket < 1024:
        return bucket
    return (PIECE + bucket % PIECE) << (bucket // PIECE - 1)


def bucket_width(bucket):
    return 1 if bucket < 1024 else 1 << (bucket // PIECE - 1)


def wide_log(path, at_top=False):
    """Every bucket of every state once, the buckets in turn and the states in turn within each (every
    record starts a run). The cycles are each bucket's lowest count, or its highest with `at_top`: the
    same buckets, the same states in the same order, so that the two logs pair call by call."""
    states = ["0x%04X\n" % (1 + s) for s in range(STATES)]
    parts = ["1651 cycle log, every bucket of %d states\n" % STATES]
    for bucket in range(BUCKETS):
        cycles = "0x%X\n" % (bucket_low(bucket) + (bucket_width(bucket) - 1 if at_top else 0))
        parts.extend(state + cycles for state in states)
    with open(path, "w", newline="\n") as f:
        f.write("".join(parts))
    return STATES * BUCKETS - 1  # calls: the first record counts nowhere


def heavy_summary(path):
    """A saved summary of 256 states and others, each bucket of each row with 256 to 4,095 calls, the
    same in every row: every block of the histogram then needs its high part. Only what a summary's
    reader takes is written, each figure consistent with the others."""
    counts = [256 + bucket * 7919 % 3840 for bucket in range(BUCKETS)]
    calls = sum(counts)
    total = sum(c * (bucket_low(b) + bucket_width(b) // 2) for b, c in enumerate(counts))

    def histogram(multiple):
        return ", ".join("%d, %d" % (b, c * multiple) for b, c in enumerate(counts))

    def row(label, multiple, histogram_text, runs):
        row_calls = calls * multiple
        batch_size = 1
        while row_calls // batch_size > 64:
            batch_size *= 2
        batches = row_calls // batch_size
        sums = ", ".join(str(total * multiple // row_calls * batch_size) for _ in range(batches))
        return ('{%s"calls": %d, "runs": %d, "min": 0, "max": %d, "max_call": 1, "saved": {"sum": %d, '
                '"histogram": [%s], "batch_size": %d, "batch_sums": [%s], "open_calls": %d, "open_sum": 0}}'
                % (label, row_calls, runs, (2**32 - 1) * LOAD, total * multiple, histogram_text, batch_size, sums,
                   row_calls % batch_size))

    one = histogram(1)
    rows = [row('"state": "%04x", ' % (1 + s), 1, one, 1000) for s in range(ROWS)]
    rows.append(row('"state": "others", ', 1, one, 1000))
    with open(path, "w", newline="\n") as f:
        f.write('{"format": "cycalc-stats 1", "log": "heavy.log", "calls": %d, "runs": %d, "others": true,\n'
                '  "states": [\n    %s],\n  "all": %s}\n'
                % (calls * (ROWS + 1), 1000 * (ROWS + 1), ",\n    ".join(rows), row("", ROWS + 1, histogram(ROWS + 1), 1000 * (ROWS + 1))))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    wide_log(sys.argv[1])
    if len(sys.argv) > 2:
        heavy_summary(sys.argv[2])
