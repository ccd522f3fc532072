"""cycalc-plot on fixture logs: the SVG is well-formed XML and shows the expected calls, runs,
legend entries and peak; an empty log still gives a valid SVG; errors give their message and
status; the example log's SVG equals the one committed beside it.

    python3 plot_test.py CYCALC_PLOT SOURCE_DIR [RUNNER ...]
"""

import os
import shutil
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from program_checks import ProgramChecks  # noqa: E402

SVG = "{http://www.w3.org/2000/svg}"


def brute_force_table(log_values, baseline_values):
    """The comparison table computed the plain way from the values of two logs (state IDs and cycle
    counts alternating; the first record only names the first state)."""
    def totals(values):
        pairs = [(values[i], values[i + 1]) for i in range(0, len(values) - 1, 2)]
        table = {}
        for state, cycles in pairs[1:]:
            load = cycles * 400.0
            entry = table.setdefault(state, [0, 0.0, 0.0])
            entry[0] += 1
            entry[1] += load
            entry[2] = max(entry[2], load)
        return table

    def change(a, b):
        if b == 0:
            return "+0.0%" if a == 0 else "n/a"
        return "%+.1f%%" % ((a - b) / b * 100.0)

    log, base = totals(log_values), totals(baseline_values)
    lines = ["state\tcalls\tmean\tpeak\tbaseline_calls\tbaseline_mean\tbaseline_peak\tmean_change\tpeak_change"]
    for state in list(log) + [s for s in base if s not in log]:
        cells = ["%04x" % state]
        for table in (log, base):
            if state in table:
                calls, total, peak = table[state]
                cells += [str(calls), "%.2e" % (total / calls), "%.2e" % peak]
            else:
                cells += ["-", "-", "-"]
        if state in log and state in base:
            cells += [change(log[state][1] / log[state][0], base[state][1] / base[state][0]),
                      change(log[state][2], base[state][2])]
        else:
            cells += ["-", "-"]
        lines.append("\t".join(cells))
    return ("\r\n".join(lines) + "\r\n").encode()


def classes(root, name):
    return [e for e in root.iter() if e.get("class") == name]


def main():
    checks = ProgramChecks(sys.argv[1], sys.argv[3:], "cycalc-plot-")
    source = os.path.abspath(sys.argv[2])
    expect, run, write, work = checks.expect, checks.run, checks.write, checks.work

    # Three runs (1, 2, 1) of 3, 2 and 2 counted calls; the first record counts nowhere.
    write("runs.log", b"1651 plot fixture\n1\n10\n1\n20\n1\n30\n1\n40\n2\n50\n2\n60\n1\n70\n1\n7000\n")
    result = run("runs.log", "runs.svg")
    expect("status", result.returncode == 0, result.stdout)
    expect("message", result.stdout == b"runs.svg: 7 calls, 3 runs\r\n", result.stdout)
    root = ET.parse(os.path.join(work, "runs.svg")).getroot()
    expect("svg root", root.tag == SVG + "svg")
    title = root.find(SVG + "title").text
    expect("title", title == "runs.log: 7 calls, 3 runs", title)
    expect("one column per call", len(classes(root, "column")) == 7)
    expect("run boundaries", len(classes(root, "run-boundary")) == 2)
    expect("legend entries", len(classes(root, "legend-entry")) == 2)
    peak = classes(root, "peak-label")[0].text
    expect("peak", peak == "peak 1.15e+07 at call 7 (state 0001)", peak)
    expect("self-contained", b"<script" not in open(os.path.join(work, "runs.svg"), "rb").read())

    # The same log in decimal and in long mode reads the same, down to the picture.
    with open(os.path.join(work, "runs.svg"), "rb") as f:
        runs_svg = f.read()
    write("runs.dec", b"1\n16\n1\n32\n1\n48\n1\n64\n2\n80\n2\n96\n1\n112\n1\n28672\n")
    long_values = [1, 0x10, 1, 0x20, 1, 0x30, 1, 0x40, 2, 0x50, 2, 0x60, 1, 0x70, 1, 0x7000]
    write("runs.long", b"".join(b"0x%04x\n0x0000\n" % v for v in long_values))
    for label, argument in (("decimal", "runs.dec,d"), ("long mode", "runs.long,l")):
        result = run(argument, "same.svg")
        expect(label, result.stdout == b"same.svg: 7 calls, 3 runs\r\n", result.stdout)
        with open(os.path.join(work, "same.svg"), "rb") as f:
            picture = f.read().replace(argument.split(",")[0].encode(), b"runs.log")
        expect(label + ": same picture", picture == runs_svg)

    # States past the sixteenth are counted together as "others".
    write("many.log", b"".join(b"%x\n%x\n" % (state, 100 * (state + 1)) for state in range(20)))
    result = run("many.log", "many.svg")
    root = ET.parse(os.path.join(work, "many.svg")).getroot()
    entries = classes(root, "legend-entry")
    expect("sixteen states and the others", len(entries) == 17, len(entries))
    cells = [t.text or "" for t in entries[-1].iter(SVG + "text")]
    # States 1 to 16 fill the table (state 0 only names the first run); 17, 18 and 19 are the others,
    # a call of 1800, 1900 and 2000 cycles each. The percentiles come from the histogram (0.1 %).
    expect("others row", cells[:4] == ["others", "3", "3", "%.2e" % (1900 * 400.0)] and cells[7] == "%.2e" % (2000 * 400.0),
           cells)
    for cell, exact in zip(cells[4:7], (1900 * 400.0, 2000 * 400.0, 2000 * 400.0)):
        expect("others percentile", abs(float(cell) - exact) <= exact * 0.002, cells)

    # Three states in 150 runs of two calls: too short for one plot, so a lane per state, each
    # titled with its own calls, runs, mean and peak, each with its distribution beside it.
    states = [1, 2, 3]
    interleaved = [1, 0]
    for turn in range(150):
        for k in range(2):
            interleaved += [states[turn % 3], 1000 * states[turn % 3] + (turn * 7 + k * 13) % 97]
    interleaved[2 * 2 * 100 + 1] = 90000  # a spike in state 1's lane
    write("lanes.log", b"".join(b"%x\n" % v for v in interleaved))
    result = run("lanes.log", "lanes.svg")
    root = ET.parse(os.path.join(work, "lanes.svg")).getroot()
    layout = classes(root, "layout")[0].text
    expect("lanes chosen and said", layout.startswith("a lane per state: 150 runs"), layout)
    expect("a lane per state", len(classes(root, "lane")) == 3)
    expect("a curve per state", len(classes(root, "curve")) == 3)
    titles = ["".join(title.find(SVG + "text").itertext()) for title in classes(root, "lane-title")]
    pairs = [(interleaved[i], interleaved[i + 1]) for i in range(2, len(interleaved), 2)]
    for state, title in zip(states, titles):
        cycles = [c for s_, c in pairs if s_ == state]
        peak_call = 1 + [c if s_ == state else -1 for s_, c in pairs].index(max(cycles))
        want = "state %04x: %d calls in 50 runs, mean %.2e" % (state, len(cycles), sum(cycles) * 400.0 / len(cycles))
        expect("lane title " + str(state), title.startswith(want) and title.find(", peak %.2e at call %d" % (max(cycles) * 400.0, peak_call)) > 0,
               title + " / " + want)
    asides = [e.text for e in classes(root, "lane-aside")]
    expect("spike cuts its lane's axis", asides == ["axis cut at 1.0e+06"] and len(classes(root, "cut")) >= 1, asides)

    # Budgets: one for every state and a lower one for state 2. Each lane draws its line (and its
    # distribution the same), counts the calls above it, and the status stays 0.
    result = run("--max-peak", "1.2e6", "lanes.log", "--max-peak=0002=8.2e5", "budget.svg")
    expect("budget: status 0 though exceeded", result.returncode == 0, result.stdout)
    root = ET.parse(os.path.join(work, "budget.svg")).getroot()
    expect("budget lines", len(classes(root, "budget")) == 6, len(classes(root, "budget")))
    labels = [e.text for e in classes(root, "budget-label")]
    expect("budget labels", labels == ["budget 1.20e+06", "budget 8.20e+05", "budget 1.20e+06"], labels)
    titles = ["".join(title.find(SVG + "text").itertext()) for title in classes(root, "lane-title")]
    for state, title, budget in zip(states, titles, (1.2e6, 8.2e5, 1.2e6)):
        above = sum(1 for s_, c in pairs if s_ == state and c * 400.0 > budget)
        expect("calls above budget " + str(state), title.endswith(", %d above the budget" % above), title)
    expect("columns above marked", len(classes(root, "above-budget")) > 0)
    legend = [[t.text for t in e.iter(SVG + "text")] for e in classes(root, "legend-entry")]
    expect("legend counts above", [row[-1] for row in legend] ==
           [str(sum(1 for s_, c in pairs if s_ == st and c * 400.0 > b)) for st, b in zip(states, (1.2e6, 8.2e5, 1.2e6))], legend)
    # The single plot draws every different budget once, in the plot and its distribution.
    result = run("--max-peak", "4e6", "runs.log", "single.svg")
    root = ET.parse(os.path.join(work, "single.svg")).getroot()
    expect("single plot budget", len(classes(root, "budget")) == 2 and len(classes(root, "lane")) == 0 and
           len(classes(root, "above-budget")) == 1, result.stdout)
    for arguments, message in ((["--max-peak", "lots", "runs.log", "x.svg"], b"Bad budget --max-peak lots (LOAD or STATE=LOAD)"),
                               (["runs.log", "x.svg", "--colour"], b"Unknown option --colour"),
                               (["runs.log", "x.svg", "--max-peak"], b"Option --max-peak needs a value")):
        result = run(*arguments)
        expect("option error " + message.decode(), result.returncode == 1 and result.stdout.startswith(message + b"\r\n") and
               b"Usage : cycalc-plot" in result.stdout, result.stdout)
    result = run("--", "runs.log", "dashed.svg")
    expect("-- ends the options", result.returncode == 0 and os.path.exists(os.path.join(work, "dashed.svg")), result.stdout)

    write("empty.log", b"")
    result = run("empty.log", "empty.svg")
    root = ET.parse(os.path.join(work, "empty.svg")).getroot()
    expect("empty log", result.returncode == 0 and len(classes(root, "empty")) == 1, result.stdout)

    # Windows allows no < or > in a file name; ' and " need escaping too.
    odd = "odd name & 'x'.log" if checks.program.endswith(".exe") else "odd name & <x>.log"
    write(odd, b"1\n1\n1\n2\n")
    result = run(odd, "odd.svg")
    root = ET.parse(os.path.join(work, "odd.svg")).getroot()
    expect("escaped name", root.find(SVG + "title").text.startswith(odd))

    name = "caf\u00e9 \u65e5\u672c.log"
    write(name, b"1\n1\n1\n2\n")
    result = run(name, "utf8.svg")
    root = ET.parse(os.path.join(work, "utf8.svg")).getroot()
    title = root.find(SVG + "title").text
    expect("non-ASCII name kept", title.startswith(name), title)

    # A log against a baseline in another encoding, of another length, with states of its own.
    changed = [1, 900, 1, 1000, 1, 1125, 2, 50000, 2, 48000, 3, 7, 3, 0, 1, 990]
    baseline = [2, 10, 1, 1200, 1, 1100, 2, 52000, 2, 47000, 4, 300, 4, 310, 4, 299, 1, 1150, 1, 1125]
    write("changed.log", b"1651 changed routine\n" + b"".join(b"0x%04X\n" % v for v in changed))
    write("baseline.dec", b"".join(b"%d\n" % v for v in baseline))
    write("baseline.long", b"".join(b"0x%04X\n0x%04X\n" % (v & 0xffff, v >> 16) for v in baseline))
    for label, base_argument in (("decimal baseline", "baseline.dec,d"), ("long-mode baseline", "baseline.long,l")):
        result = run("changed.log", "compare.svg", base_argument)
        table = result.stdout.split(b"\r\n", 1)[1] if b"\r\n" in result.stdout else b""
        expect(label + ": status", result.returncode == 0, result.stdout)
        expect(label + ": first line as before", result.stdout.startswith(b"compare.svg: 7 calls, 4 runs\r\n"), result.stdout)
        expect(label + ": table", table == brute_force_table(changed, baseline), b"\n" + table + b"\nwant\n" +
               brute_force_table(changed, baseline))
        root = ET.parse(os.path.join(work, "compare.svg")).getroot()
        title = root.find(SVG + "title").text
        expect(label + ": title names both", "changed.log" in title and base_argument.split(",")[0] in title, title)
        expect(label + ": baseline drawn", len(classes(root, "baseline-column")) == 9)
        expect(label + ": log drawn", len(classes(root, "column")) == 7)
        expect(label + ": both peaks", len(classes(root, "peak")) == 1 and len(classes(root, "baseline-peak")) == 1)
        rows = classes(root, "comparison-row")
        expect(label + ": a row per state", len(rows) == 4, len(rows))
        texts = ["".join(t.text or "" for t in row.iter(SVG + "text")) for row in rows]
        expect(label + ": missing state shows dashes", texts[-1] == "0004---" + "3" + "%.2e" % 121200.0 + "%.2e" % 124000.0
               + "--", texts[-1])
    result = run("changed.log", "nothing.svg", "missing.log,d")
    expect("missing baseline", result.returncode == 1 and result.stdout == b"Can not open input file missing.log\r\n",
           result.stdout)
    result = run("changed.log", "baseline.dec", "baseline.dec,d")
    with open(os.path.join(work, "baseline.dec"), "rb") as f:
        kept = f.read() == b"".join(b"%d\n" % v for v in baseline)
    expect("baseline as the SVG file", result.returncode == 1 and kept and
           result.stdout == b"Output file baseline.dec is the input file\r\n", result.stdout)

    result = run()
    expect("usage", result.returncode == 1 and b"Usage : cycalc-plot [--max-peak [STATE=]LOAD]... infile[,d][,l] out.svg [baseline[,d][,l]]\r\n" in result.stdout)
    result = run("missing.log,d", "x.svg")
    expect("missing log", result.returncode == 1 and result.stdout == b"Can not open input file missing.log\r\n",
           result.stdout)
    result = run("runs.log", "no/such/folder.svg")
    expect("svg not writable", result.returncode == 1 and
           result.stdout == b"Can not open output file no/such/folder.svg\r\n", result.stdout)
    result = run("runs.log", "runs.log")
    expect("svg is the log", result.returncode == 1 and
           result.stdout == b"Output file runs.log is the input file\r\n", result.stdout)

    # The committed pictures: the example log, the interleaved one with a budget, and the changed
    # example log against its baseline.
    os.mkdir(os.path.join(work, "examples"))
    for name in ("example.log", "interleaved.log", "changed.log", "baseline.log"):
        shutil.copy(os.path.join(source, "examples", name), os.path.join(work, "examples"))
    for arguments, picture in ((["examples/example.log"], "example.svg"),
                               (["--max-peak", "0004=4.8e7", "examples/interleaved.log"], "interleaved.svg"),
                               (["examples/changed.log", "compare.svg", "examples/baseline.log"], "compare.svg")):
        if picture != "compare.svg":
            arguments = arguments + [picture]
        result = run(*arguments)
        with open(os.path.join(work, picture), "rb") as f, open(os.path.join(source, "examples", picture), "rb") as g:
            expect(picture + " unchanged", result.returncode == 0 and f.read() == g.read())

    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
