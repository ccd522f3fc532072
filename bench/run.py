"""The benchmark: generates large logs, checks that cycalc's output equals that of its general
(line-read-only) path and of its fast paths (all threads, and one thread) on each, once per kernel
set (the benchmark's builds take CYCALC_KERNELS: plain, and avx512 where the processor has it),
then times cycalc beside `wc -l` and `dd`, interleaved over several rounds. It prints the processor's
name and the number of CPUs the process may use, then the tables:
- throughput and the ratio to `wc -l` of the summary path and of the detail path writing to
  /dev/null, the detail file written to /dev/shm and to the disk beside `dd` of the same bytes
  (medians, with the spread over the rounds), instructions per line of the whole work on one thread
  (callgrind), and peak resident memory;
- the summary path and `wc -l` both pinned to one core (`taskset`); two cycalc processes on the same
  log started together on two cores, beside two `wc -l`, until both end; the CPU time (user + sys)
  of the summary path beside that of the one-thread build; cycalc-plot drawing the log to an SVG
  file and cycalc-stats printing its table, each beside the summary path, and their peak resident
  memory;
- every figure that has a target, with the target and whether it is met;
- peak resident memory on shapes that would grow a careless reader.
The rounds that only read come before the rounds that write a file, after the writes of the log
before have gone to the disk, so that the kernel's writeback does not take the cores from them.

    python3 bench/run.py [--size-mib 512] [--rounds 5] [--work DIR] [--check-only]
"""

import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build", "bench")


def build():
    subprocess.run(["cmake", "--preset", "bench"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "bench", "-j2"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    return (os.path.join(BUILD, "cycalc"), os.path.join(BUILD, "bench", "cycalc_exact"),
            os.path.join(BUILD, "bench", "cycalc_one_thread"), os.path.join(BUILD, "bench", "make_log"),
            os.path.join(BUILD, "cycalc-plot"), os.path.join(BUILD, "bench", "cycalc_kernels"),
            os.path.join(BUILD, "cycalc-stats"))


def cpuinfo(field):
    """The value of a field of the first processor in /proc/cpuinfo ("" when there is none)."""
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                name, _, value = line.partition(":")
                if name.strip() == field:
                    return value.strip()
    except OSError:
        pass
    return ""


def run(argv, stdout_path=os.devnull, env=None, pin=None):
    """Runs a command under /usr/bin/time (a small parent, so that the peak RSS is the command's
    own), on the CPU pin alone when one is given (`taskset`); returns (seconds, peak RSS in KiB,
    exit status, CPU seconds: user + sys of the command and of its small parents)."""
    prefix = ["taskset", "-c", str(pin)] if pin is not None else []
    with open(stdout_path, "wb") as out:
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        process = subprocess.run(prefix + ["/usr/bin/time", "-f", "%M"] + argv, stdout=out,
                                 stderr=subprocess.PIPE, env=env)
        seconds = time.perf_counter() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
    rss = int(process.stderr.decode().strip().splitlines()[-1])
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return seconds, rss, process.returncode, cpu


def run_together(argv, cpus):
    """Starts the command twice at once, both on the given CPUs (`taskset`); returns the seconds
    until both have ended."""
    prefix = ["taskset", "-c", ",".join(str(cpu) for cpu in cpus)]
    start = time.perf_counter()
    processes = [subprocess.Popen(prefix + argv, stdout=subprocess.DEVNULL) for _ in range(2)]
    for process in processes:
        process.wait()
    return time.perf_counter() - start


def instructions_per_line(cycalc, make_log, work, path, suffix):
    """Instructions per log line of the summary path on one thread, counted by callgrind on a 16 MiB log
    of the same shape (the count does not depend on the machine's load); 0 without valgrind."""
    if shutil.which("valgrind") is None:
        return 0
    small = path.replace(".log", "-callgrind.log")
    shape, ends = os.path.basename(path).split("-")[:2]
    if not os.path.exists(small):
        with open(small, "wb") as f:
            subprocess.run([make_log, "16", shape, ends], stdout=f, check=True)
    with open(small, "rb") as f:
        lines = f.read().count(b"\n")
    out = os.path.join(work, "callgrind.out")
    result = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, cycalc, small + suffix],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    os.remove(out)
    for line in result.stderr.decode().splitlines():
        if "Collected :" in line:
            return int(line.split(":")[-1].strip()) / max(lines, 1)
    return 0


def settle(path):
    """Lets the writes of earlier rounds reach the disk before reads are timed, then reads the log once,
    so that it is in the page cache (a machine may page out a file it has not read for a while)."""
    os.sync()
    time.sleep(2)
    run(["cat", path])


def same_file(a, b):
    return subprocess.run(["cmp", "-s", a, b]).returncode == 0


def mark(value, limit, at_least):
    """A figure with ✓ when it meets its target (at least or at most the limit), else ✗; three
    decimals, so that a figure just short of its target does not read as the target itself."""
    met = value >= limit if at_least else value <= limit
    return "%.3f %s" % (value, "✓" if met else "✗")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--size-mib", type=int, default=512)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--work", default="/tmp/cycalc-bench")
    parser.add_argument("--check-only", action="store_true", help="check fast against exact output, time nothing")
    args = parser.parse_args()

    cycalc, exact, one_thread, make_log, plot, kernels_build, stats = build()
    os.makedirs(args.work, exist_ok=True)
    cases = [("hex, LF", "hex", "lf", ""), ("hex, CR LF", "hex", "crlf", ""),
             ("decimal ,d", "decimal", "lf", ",d"), ("long ,l", "long", "lf", ",l")]
    logs = []
    for name, shape, ends, suffix in cases:
        path = os.path.join(args.work, "%s-%s-%d.log" % (shape, ends, args.size_mib))
        if not os.path.exists(path):
            with open(path, "wb") as f:
                subprocess.run([make_log, str(args.size_mib), shape, ends], stdout=f, check=True)
        logs.append((name, path, suffix))

    # The fast program must print exactly what its general path prints, on every log, with a detail
    # file and without one, with every kernel set the processor can run (the plain set holds the
    # SSE2 blocks where the build has them).
    kernels = ["plain"]
    flags = set(cpuinfo("flags").replace("_", "").split())  # the kernel writes avx512vbmi but avx512_vbmi2
    if {"avx512vbmi", "avx512vbmi2", "avx512dq"} <= flags:
        kernels.append("avx512")
    for name, path, suffix in logs:
        for with_detail in (True, False):
            exact_detail = os.path.join(args.work, "detail-exact.txt")
            exact_report = os.path.join(args.work, "report-exact.txt")
            exact_status = run([exact, path + suffix] + ([exact_detail] if with_detail else []), exact_report)[2]
            for kernel in kernels:
                env = dict(os.environ, CYCALC_KERNELS=kernel)
                for binary, tag in ((kernels_build, "fast"), (one_thread, "one-thread")):
                    detail = os.path.join(args.work, "detail-%s.txt" % tag)
                    report = os.path.join(args.work, "report-%s.txt" % tag)
                    status = run([binary, path + suffix] + ([detail] if with_detail else []), report, env)[2]
                    if (status != exact_status or not same_file(report, exact_report) or
                            (with_detail and not same_file(detail, exact_detail))):
                        print("MISMATCH between the %s and the exact path on %s with CYCALC_KERNELS=%s"
                              % (tag, name, kernel))
                        return 1
        print("fast, one-thread and exact paths agree on %s (%d MiB), kernels %s"
              % (name, args.size_mib, ", ".join(kernels)))
    if args.check_only:
        return 0

    rows = []
    more = []
    shm = "/dev/shm" if os.path.isdir("/dev/shm") else args.work
    cpus = sorted(os.sched_getaffinity(0))
    svg = os.path.join(args.work, "plot.svg")
    for name, path, suffix in logs:
        size = os.path.getsize(path)
        detail = os.path.join(args.work, "detail-fast.txt")
        run([cycalc, path + suffix, detail])  # the detail bytes for the dd floor
        times = {k: [] for k in ("wc", "cycalc", "null", "shm", "dd_shm", "disk", "dd_disk", "wc_core", "cycalc_core",
                                 "wc_two", "cycalc_two", "cpu", "cpu_one_thread", "plot", "stats")}
        rss = 0
        plot_rss = stats_rss = 0
        targets = {"shm": os.path.join(shm, "cycalc-detail.txt"), "disk": os.path.join(args.work, "detail-out.txt")}
        settle(path)
        for _ in range(args.rounds):
            times["wc"].append(run(["wc", "-l", path])[0])
            seconds, peak, _, cpu = run([cycalc, path + suffix])
            times["cycalc"].append(seconds)
            times["cpu"].append(cpu)
            rss = max(rss, peak)
            seconds, peak, _, _ = run([cycalc, path + suffix, os.devnull])
            times["null"].append(seconds)
            rss = max(rss, peak)
            times["wc_core"].append(run(["wc", "-l", path], pin=cpus[0])[0])
            times["cycalc_core"].append(run([cycalc, path + suffix], pin=cpus[0])[0])
            times["wc_two"].append(run_together(["wc", "-l", path], cpus[:2]))
            times["cycalc_two"].append(run_together([cycalc, path + suffix], cpus[:2]))
            times["cpu_one_thread"].append(run([one_thread, path + suffix])[3])
            for key, argv in (("plot", [plot, path + suffix, svg]), ("stats", [stats, path + suffix])):
                seconds, peak, status, _ = run(argv)
                if status != 0:
                    print("%s failed on %s (exit status %d)" % (os.path.basename(argv[0]), name, status))
                    return 1
                times[key].append(seconds)
                if key == "plot":
                    plot_rss = max(plot_rss, peak)
                else:
                    stats_rss = max(stats_rss, peak)
        for _ in range(args.rounds):
            # Every write goes to a new file: emptying a large cached one costs more than writing it.
            for place, target in targets.items():
                for key, argv in ((place, [cycalc, path + suffix, target]),
                                  ("dd_" + place, ["dd", "if=" + detail, "of=" + target, "bs=128K", "status=none"])):
                    if os.path.exists(target):
                        os.remove(target)
                    times[key].append(run(argv)[0])
                os.remove(target)
        median = {k: statistics.median(v) for k, v in times.items()}
        spread = {k: (min(v), max(v)) for k, v in times.items()}
        rows.append((name, size / median["cycalc"] / 1e6, size / median["wc"] / 1e6, median["wc"] / median["cycalc"],
                     median["null"], median["wc"] / median["null"], median, spread,
                     instructions_per_line(one_thread, make_log, args.work, path, suffix), rss / 1024))
        more.append((name, median, plot_rss / 1024, stats_rss / 1024))
        os.remove(detail)
    if os.path.exists(svg):
        os.remove(svg)

    # Memory on shapes that would grow a careless reader: one line without LF, and only empty lines.
    memory = []
    for name, shape, mib in (("one line, no LF", "one-line", 1024), ("empty lines only", "empty-lines", 100)):
        mib = min(mib, max(args.size_mib * 2, 4))
        path = os.path.join(args.work, "%s-%d.log" % (shape, mib))
        if not os.path.exists(path):
            with open(path, "wb") as f:
                subprocess.run([make_log, str(mib), shape], stdout=f, check=True)
        settle(path)
        seconds, peak, _, _ = run([cycalc, path])
        # Both paths: the summary alone, and with a detail file (to /dev/null).
        peak = max(peak, run([cycalc, path, os.devnull])[1])
        memory.append((name, mib, seconds, peak / 1024))

    print()
    print("processor: %s; CPUs this process may use: %d" % (cpuinfo("model name") or "unknown", len(cpus)))
    print()
    print("| log (%d MiB) | cycalc MB/s | `wc -l` MB/s | × `wc -l` | detail to /dev/null s | × `wc -l` "
          "| detail to /dev/shm s (spread) | `dd` to /dev/shm s (spread) | detail to disk s (spread) "
          "| `dd` to disk s (spread) | instructions per line | peak RSS MiB |" % args.size_mib)
    print("|---|---|---|---|---|---|---|---|---|---|---|---|")
    for name, mbs, wc_mbs, ratio, null_s, null_ratio, median, spread, per_line, rss in rows:
        cells = ["%.2f (%.2f–%.2f)" % ((median[k],) + spread[k]) for k in ("shm", "dd_shm", "disk", "dd_disk")]
        print("| %s | %.0f | %.0f | %.2f | %.2f | %.2f | %s | %s | %.0f | %.1f |" % (
            name, mbs, wc_mbs, ratio, null_s, null_ratio, " | ".join(cells[:2]), " | ".join(cells[2:]), per_line, rss))
    print()
    print("| log (%d MiB) | one core: `wc -l` s | cycalc s | × `wc -l` | two at once: `wc -l` s | cycalc s | × `wc -l` "
          "| CPU s: cycalc | one thread | × one thread | cycalc-plot s | × cycalc | cycalc-stats s | × cycalc "
          "| peak RSS MiB: plot, stats |" % args.size_mib)
    print("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    for name, median, plot_rss, stats_rss in more:
        print("| %s | %.3f | %.3f | %.2f | %.3f | %.3f | %.2f | %.3f | %.3f | %.2f | %.3f | %.2f | %.3f | %.2f | %.1f, %.1f |" % (
            name, median["wc_core"], median["cycalc_core"], median["wc_core"] / median["cycalc_core"],
            median["wc_two"], median["cycalc_two"], median["wc_two"] / median["cycalc_two"],
            median["cpu"], median["cpu_one_thread"], median["cpu"] / median["cpu_one_thread"],
            median["plot"], median["cycalc"] / median["plot"], median["stats"], median["cycalc"] / median["stats"],
            plot_rss, stats_rss))
    print()
    print("| target | " + " | ".join(row[0] for row in rows) + " |")
    print("|---|" + "---|" * len(rows))
    targets = [
        ("summary ≥ 0.5 × `wc -l`", [mark(row[3], 0.5, True) for row in rows]),
        ("detail to /dev/null ≥ 0.33 × `wc -l`", [mark(row[5], 0.33, True) for row in rows]),
        ("one core ≥ 0.33 × `wc -l`", [mark(m["wc_core"] / m["cycalc_core"], 0.33, True) for _, m, _, _ in more]),
        ("two at once ≥ 0.33 × `wc -l`", [mark(m["wc_two"] / m["cycalc_two"], 0.33, True) for _, m, _, _ in more]),
        ("CPU time ≤ 1.15 × one thread", [mark(m["cpu"] / m["cpu_one_thread"], 1.15, False) for _, m, _, _ in more]),
        ("cycalc-plot ≥ 0.8 × cycalc", [mark(m["cycalc"] / m["plot"], 0.8, True) for _, m, _, _ in more]),
        ("cycalc-stats ≥ 0.8 × cycalc", [mark(m["cycalc"] / m["stats"], 0.8, True) for _, m, _, _ in more]),
        ("peak RSS ≤ 4 MiB", [mark(row[9], 4, False) for row in rows]),
        ("cycalc-stats peak RSS ≤ 16 MiB", [mark(stats_rss, 16, False) for _, _, _, stats_rss in more]),
    ]
    for target, cells in targets:
        print("| %s | %s |" % (target, " | ".join(cells)))
    print()
    print("| memory case | MiB | seconds (summary) | peak RSS MiB (both paths) | ≤ 4 MiB |")
    print("|---|---|---|---|---|")
    for name, mib, seconds, rss in memory:
        print("| %s | %d | %.2f | %.1f | %s |" % (name, mib, seconds, rss, "✓" if rss <= 4 else "✗"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
