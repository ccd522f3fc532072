"""cycalc-stats' peak resident memory where it is largest (the logs and summaries of wide_log.py): a
log of 300 states with a call in every bucket, saved as a summary, compared with a baseline log of
the same kind read in lockstep, with that log's saved summary, and with a summary whose every bucket
holds thousands of calls. Each run must stay at or below 16 MiB. The comparison with the saved
summary must also give what the comparison with the log gives (the summary is read a row at a time).

    python3 stats_memory.py CYCALC_STATS [TIME]

TIME is the program that measures the peak (/usr/bin/time by default): a small parent of its own, since
a child's peak counts whatever its parent held when it started the child (here a Python that has just
written the logs).
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

import wide_log

LIMIT_KIB = 16 * 1024


def run(time, program, args, cwd):
    """Runs the program to its end; returns (exit status, peak resident memory in KiB, output)."""
    result = subprocess.run([time, "-f", "%M", program] + args, cwd=cwd, capture_output=True)
    peak = int(result.stderr.decode().strip().splitlines()[-1])
    return result.returncode, peak, result.stdout.decode(errors="replace")


def main():
    program = os.path.abspath(sys.argv[1])
    time = sys.argv[2] if len(sys.argv) > 2 else "/usr/bin/time"
    work = tempfile.mkdtemp(prefix="cycalc-stats-memory-")
    failures = []
    try:
        calls = wide_log.wide_log(os.path.join(work, "wide.log"), at_top=True)
        wide_log.wide_log(os.path.join(work, "base.log"))
        wide_log.heavy_summary(os.path.join(work, "heavy.json"))
        outputs = {}
        for name, args in (
            ("save", ["--save", "base.json", "base.log"]),
            ("paired", ["--format", "json", "--baseline", "base.log", "wide.log"]),
            ("saved summary", ["--format", "json", "--baseline", "base.json", "wide.log"]),
            ("heavy summary", ["--format", "json", "--baseline", "heavy.json", "wide.log"]),
        ):
            status, peak, out = run(time, program, args, work)
            print("%-14s peak %5d KiB (%.1f MiB)" % (name, peak, peak / 1024))
            if status != 0:
                failures.append("%s: status %d" % (name, status))
            if peak > LIMIT_KIB:
                failures.append("%s: peak %d KiB above %d KiB" % (name, peak, LIMIT_KIB))
            outputs[name] = json.loads(out) if out.startswith("{") else None

        paired, summary = outputs["paired"], outputs["saved summary"]
        if paired is None or summary is None or outputs["heavy summary"] is None:
            failures.append("no JSON report")
        else:
            # The worst case indeed: every row made, every bucket of each row in use.
            rows = paired["states"]
            if len(rows) != wide_log.ROWS + 1 or rows[-1]["state"] != "others" or paired["calls"] != calls:
                failures.append("not 256 rows and others over %d calls: %d rows, %d calls" % (calls, len(rows), paired["calls"]))
            if paired["paired"] is None or paired["paired"]["calls"] != calls:
                failures.append("the logs did not pair throughout: %r" % paired["paired"])
            for a, b in zip(rows + [paired["all"]], summary["states"] + [summary["all"]]):
                if a["change"] != b["change"] or a["baseline"] != b["baseline"]:
                    failures.append("state %s: %r from the log, %r from its summary" % (a.get("state", "all"), a["change"], b["change"]))
                    break
    finally:
        shutil.rmtree(work)
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
