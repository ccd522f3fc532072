"""cycalc-stats on generated logs against an independent Python computation of its figures: exact
calls, runs, min, max, max_call and mean; percentiles equal to the nearest rank of the bucketed
counts and within 0.1 % of the exact nearest rank. Every format read back; a saved summary as
baseline against the log itself; paired and parted logs; the gates at, just above and just below
their limits; the exit statuses of bad options, a missing baseline and damaged summaries.

    python3 stats_test.py CYCALC_STATS [RUNNER ...]
"""

import csv
import io
import json
import math
import os
import random
import sys
from fractions import Fraction

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from program_checks import ProgramChecks  # noqa: E402

LOAD = 400


def bucket_middle(cycles):
    """The count a histogram bucket stands for: the count below 1024, else the middle of its bucket
    (512 buckets per power of two)."""
    if cycles < 1024:
        return cycles
    width = 1 << (cycles.bit_length() - 10)
    low = cycles - cycles % width
    return low + width // 2


def nearest_rank(sorted_values, percent_times_1000):
    rank = max(1, -(-len(sorted_values) * percent_times_1000 // 100000))
    return sorted_values[rank - 1]


PERCENTILES = (("p50", 50000), ("p90", 90000), ("p99", 99000), ("p99.9", 99900))


def model(records):
    """The figures of a log given as (state, cycles) records; the first record counts nowhere."""
    first_state = records[0][0]
    rows, order = {}, []
    runs_total = 1
    current = first_state
    for call, (state, cycles) in enumerate(records[1:], start=1):
        if state not in rows:
            rows[state] = {"cycles": [], "runs": 1 if state == first_state and not rows else 0, "max_call": call}
            order.append(state)
        row = rows[state]
        if state != current:
            row["runs"] += 1
            runs_total += 1
        if not row["cycles"] or cycles > max(row["cycles"]):
            row["max_call"] = call
        row["cycles"].append(cycles)
        current = state
    # The first state gets its first run only when its row is the first made (it is, when it has calls).
    if first_state in rows and order[0] != first_state:
        rows[first_state]["runs"] += 1

    def figures(cycles, runs, max_call):
        exact = sorted(cycles)
        bucketed = sorted(bucket_middle(c) for c in cycles)
        out = {"calls": len(cycles), "runs": runs, "min": exact[0] * LOAD, "max": exact[-1] * LOAD,
               "max_call": max_call, "mean": float(Fraction(sum(cycles) * LOAD, len(cycles)))}
        for name, p in PERCENTILES:
            value = min(max(nearest_rank(bucketed, p), exact[0]), exact[-1])
            out[name] = value * LOAD
            out[name + " exact"] = nearest_rank(exact, p) * LOAD
        return out

    states = [dict(state="%04x" % s, **figures(rows[s]["cycles"], rows[s]["runs"], rows[s]["max_call"])) for s in order]
    every = [c for _, c in records[1:]]
    max_call = 1 + every.index(max(every)) if every else 0
    return states, figures(every, runs_total, max_call) if every else None


def hex_log(records, header=True):
    lines = ["1651 generated log for the stats test"] if header else []
    for state, cycles in records:
        lines += ["0x%04X" % state, "0x%04X" % cycles]
    return ("\n".join(lines) + "\n").encode()


def decimal_log(records):
    return ("\r\n".join("%d\r\n%d" % r for r in records) + "\r\n").encode()


def long_log(records):
    lines = []
    for value in (v for r in records for v in r):
        lines += ["0x%04X" % (value & 0xFFFF), "0x%04X" % (value >> 16)]
    return ("\n".join(lines) + "\n").encode()


def random_records(rng, count, states, spread):
    records, state = [], rng.choice(states)
    while len(records) < count:
        state = rng.choice(states)
        base = rng.randint(500, spread)
        for _ in range(rng.randint(1, 60)):
            records.append((state, max(0, int(rng.gauss(base, base / 20))) if rng.random() > 0.01 else rng.randint(0, 2**32 - 1)))
    return records[:count]


def main():
    checks = ProgramChecks(sys.argv[1], sys.argv[2:], "cycalc-stats-")
    expect, write, work = checks.expect, checks.write, checks.work

    def run(*args):
        result = checks.run(*args)
        return result.returncode, result.stdout.decode(errors="replace"), result.stderr.decode(errors="replace")

    def stats_json(*args):
        status, out, err = run("--format", "json", *args)
        return status, (json.loads(out) if out.startswith("{") else None), out, err

    rng = random.Random(20)
    # The figures against the model: several generated logs, every figure of every state.
    for case in range(6):
        records = random_records(rng, rng.randint(2, 3000), [1, 2, 0x10, 0x1651, 0x10000][: 1 + case % 5], [900, 5000, 2000000][case % 3])
        write("case.log", hex_log(records, header=case % 2 == 0))
        status, report, out, err = stats_json("case.log")
        expect("case %d status" % case, status == 0, err)
        if report is None:
            checks.failures.append("case %d: no JSON: %s" % (case, out[:200]))
            continue
        states, every = model(records)
        expect("case %d calls" % case, report["calls"] == len(records) - 1, report["calls"])
        expect("case %d state order" % case, [s["state"] for s in report["states"]] == [s["state"] for s in states])
        for got, want in zip(report["states"] + [report["all"]], states + [every]):
            label = "case %d %s" % (case, got.get("state", "all"))
            for key in ("calls", "runs", "min", "max", "max_call", "mean"):
                expect(label + " " + key, got[key] == want[key], "%r != %r" % (got[key], want[key]))
            for name, _ in PERCENTILES:
                expect(label + " " + name + " bucketed", got[name] == want[name], "%r != %r" % (got[name], want[name]))
                exact = want[name + " exact"]
                expect(label + " " + name + " error", abs(got[name] - exact) <= exact * 0.001, "%r vs %r" % (got[name], exact))
        # The same log in decimal (CR LF) and in long mode gives the same figures.
        write("case.dec", decimal_log(records))
        write("case.long", long_log(records))
        for argument in ("case.dec,d", "case.long,l"):
            status, other, _, _ = stats_json(argument)
            expect("case %d %s" % (case, argument), other is not None and other["states"] == report["states"] and other["all"] == report["all"])

    # Every format read back.
    records = random_records(rng, 800, [1, 2, 3], 4000)
    write("run.log", hex_log(records))
    status, report, _, _ = stats_json("run.log")
    names = ["0001", "0002", "0003"]
    labels = [s["state"] for s in report["states"]] + ["all"]
    for fmt, sep in (("csv", ","), ("tsv", "\t")):
        status, out, _ = run("--format", fmt, "run.log")
        rows = list(csv.DictReader(io.StringIO(out.replace("\r\n", "\n")), delimiter=sep))
        expect(fmt + " rows", [r["state"] for r in rows] == labels, [r["state"] for r in rows])
        for row, want in zip(rows, report["states"] + [report["all"]]):
            for key in ("calls", "runs", "min", "p50", "p90", "p99", "p99.9", "max", "max_call"):
                expect(fmt + " " + key, int(row[key]) == want[key], "%s %s" % (row[key], want[key]))
            expect(fmt + " mean", float(row["mean"]) == want["mean"])
    status, out, _ = run("--format", "markdown", "run.log")
    table = [l for l in out.splitlines() if l.startswith("|")]
    expect("markdown rows", len(table) == 2 + len(labels) and all(l.count("|") == 12 for l in table), out[:300])
    status, out, _ = run("run.log")
    lines = out.splitlines()
    expect("text header", lines[0] == "run.log: %d calls, %d runs" % (report["calls"], report["runs"]), lines[0])
    expect("text rows", [l.split()[0] for l in lines[2:]] == labels, lines)
    expect("text loads", lines[-1].split()[3] == "%.2e" % report["all"]["min"], lines[-1])
    expect("text CR LF", out.count("\r\n") == len(lines) or "\r\n" in checks.run("run.log").stdout.decode())

    # A saved summary as baseline gives what the log itself gives; a summary is read back whatever its size.
    changed = [(s, c + (c // 10 if s == 2 else 0)) for s, c in records]
    write("changed.log", hex_log(changed))
    status, _, _ = run("--save", "base.json", "run.log")
    expect("save status", status == 0)
    with open(os.path.join(work, "base.json")) as f:
        saved = json.load(f)
    expect("saved format", saved["format"] == "cycalc-stats 1" and saved["states"][0]["state"] == report["states"][0]["state"])
    _, from_log, _, _ = stats_json("--baseline", "run.log", "changed.log")
    _, from_summary, _, _ = stats_json("--baseline", "base.json", "changed.log")
    for a, b in zip(from_log["states"] + [from_log["all"]], from_summary["states"] + [from_summary["all"]]):
        expect("summary baseline " + a.get("state", "all"), a["change"] == b["change"] and a["baseline"] == b["baseline"],
               "%r / %r" % (a["change"], b["change"]))
    expect("summary baseline unpaired", from_summary["paired"] is None and "parted_at_call" not in from_summary)

    # Paired: the same states, state 2 a tenth dearer.
    paired = from_log["paired"]
    diffs = [(i + 1, s, c, b) for i, ((s, c), (_, b)) in enumerate(zip(changed[1:], records[1:]))]
    expect("paired calls", paired is not None and paired["calls"] == len(records) - 1, paired)
    expect("paired changed", paired["changed"] == sum(1 for d in diffs if d[2] != d[3]))
    largest = max(diffs, key=lambda d: (d[2] - d[3], -d[0]))
    expect("paired largest increase", paired["largest_increase"] == {"call": largest[0], "state": "%04x" % largest[1],
                                                                      "load": largest[2] * LOAD, "baseline_load": largest[3] * LOAD},
           paired["largest_increase"])
    expect("paired no decrease", paired["largest_decrease"] is None)
    expect("paired mean", math.isclose(paired["mean_change"], (sum(c for _, c in changed[1:]) / sum(c for _, c in records[1:]) - 1) * 100, rel_tol=1e-12))
    # Parted: the changed log's 101st call has another state.
    parted = list(changed)
    parted[101] = (0x77, parted[101][1])
    write("parted.log", hex_log(parted))
    _, result, _, _ = stats_json("--baseline", "run.log", "parted.log")
    expect("parted", result["paired"] is None and result["parted_at_call"] == 101, result.get("parted_at_call"))
    write("short.log", hex_log(records[:300]))
    _, result, _, _ = stats_json("--baseline", "run.log", "short.log")
    expect("parted at the end", result["paired"] is None and result["parted_at_call"] == 300, result.get("parted_at_call"))

    # Gates: one state, every call 1000 cycles in the baseline and 1050 in the log: +5 % exactly.
    write("flat-base.log", hex_log([(1, 1000)] * 200))
    write("flat.log", hex_log([(1, 1050)] * 200))
    peak = 1050 * LOAD
    for args, want in (
        (["--max-peak", str(peak)], 0), (["--max-peak", str(peak - 1)], 3), (["--max-peak", str(peak + 1)], 0),
        (["--max-peak", "0001=%d" % peak], 0), (["--max-peak", "0001=%d" % (peak - 1)], 3), (["--max-peak", "0002=1"], 0),
        (["--max-peak", "4.2e5"], 0), (["--max-peak", "4.19e5"], 3),
        (["--baseline", "flat-base.log", "--max-increase", "p99=5"], 0),
        (["--baseline", "flat-base.log", "--max-increase", "p99=4.999"], 3),
        (["--baseline", "flat-base.log", "--max-increase", "p99=5.001"], 0),
        (["--baseline", "flat-base.log", "--max-increase", "mean=5"], 0),
        (["--baseline", "flat-base.log", "--max-increase", "mean=4.999"], 3),
        (["--baseline", "flat-base.log", "--max-increase", "max=5", "--max-increase", "p50=4"], 3),
    ):
        status, result, out, err = stats_json(*(args + ["flat.log"]))
        expect("gate %s" % args, status == want, "status %d: %s" % (status, err))
        if result is not None:
            expect("gate %s json" % args, all(g["passed"] for g in result["gates"]) == (want == 0))
        failed_lines = [l for l in err.splitlines() if l.startswith("gate ")]
        expect("gate %s lines" % args, (len(failed_lines) > 0) == (want == 3), err)
    # The mean's gate looks at the interval: a noisy change of +5 % does not fail at 4 %.
    noisy = random.Random(5)
    write("noisy-base.log", hex_log([(1, noisy.randint(500, 1500)) for _ in range(2000)]))
    write("noisy.log", hex_log([(1, int(noisy.randint(500, 1500) * 1.05)) for _ in range(2000)]))
    status, result, _, _ = stats_json("--baseline", "noisy-base.log", "--max-increase", "mean=4", "noisy.log")
    low, high = result["states"][0]["change"]["mean_ci95"]
    expect("noisy interval", low < 4 < high or low > 4, (low, high))
    expect("noisy gate", status == (3 if low > 4 else 0), (status, low, high))

    # Errors: one line and the documented status.
    write("foreign.json", b'{"format": "something else"}')
    with open(os.path.join(work, "base.json"), "rb") as f:
        summary = f.read()
    write("cut.json", summary[: len(summary) // 2])
    write("bad.json", summary.replace(b'"batch_size": ', b'"batch_size": 3', 1))
    for args, want, message in (
        ([], 1, "No log given"),
        (["--colour", "run.log"], 1, "Unknown option --colour"),
        (["--max-increase", "p99=5", "run.log"], 1, "Option --max-increase needs --baseline"),
        (["--baseline", "missing.log", "run.log"], 1, "Can not open input file missing.log"),
        (["missing.log"], 1, "Can not open input file missing.log"),
        (["--baseline", "foreign.json", "run.log"], 1, "Malformed summary foreign.json: not a cycalc-stats summary"),
        (["--baseline", "cut.json", "run.log"], 1, "Malformed summary cut.json: not valid JSON"),
        (["--baseline", "bad.json", "run.log"], 1, "Malformed summary bad.json: bad figures of state"),
        (["--save", "run.log", "run.log"], 1, "Output file run.log is the input file"),
        (["--help"], 0, "cycalc-stats: each state's load"),
    ):
        status, out, err = run(*args)
        expect("error %s status" % args, status == want, "%d: %s" % (status, out[:200]))
        expect("error %s message" % args, out.startswith(message), out[:200])
    expect("help names the error", "0.1 %" in run("--help")[1])
    expect("run.log kept", os.path.getsize(os.path.join(work, "run.log")) > 0)
    # A log without calls: an empty table, no crash.
    write("one.log", hex_log([(1, 5)]))
    status, result, _, _ = stats_json("one.log")
    expect("one record", status == 0 and result["calls"] == 0 and result["states"] == [] and result["all"]["min"] is None, result)

    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
