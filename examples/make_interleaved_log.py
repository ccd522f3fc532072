"""Writes interleaved.log: a routine whose four states take turns in short runs, as a decoder's
modes do when the test vectors switch often. The states' loads lie near 3.6e5, 1.6e6, 8e6 and
2.4e7 cycles per second, and about one call in 500 is a spike twelve times its state's usual load.
In one plot its runs would be stripes of colour; cycalc-plot gives each state a lane.

    python3 examples/make_interleaved_log.py  (writes beside this script)
"""

import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
CALLS = 12000
USUAL_CYCLES = {1: 900, 2: 4000, 3: 20000, 4: 60000}


def main():
    rng = random.Random(1651)
    lines = ["1651 cycalc log: four states in short runs, 20 samples per call at 8000 Hz", "0x0001", "0x0000"]
    calls = 0
    state = 1
    while calls < CALLS:
        state = rng.choice([s for s in USUAL_CYCLES if s != state])
        for _ in range(min(rng.randint(1, 24), CALLS - calls)):
            cycles = USUAL_CYCLES[state] * (1 + 0.1 * rng.gauss(0, 1)) * (1 + 0.3 * calls / CALLS)
            if rng.random() < 0.002:
                cycles *= 12
            lines += ["0x%04X" % state, "0x%X" % int(cycles)]
            calls += 1
    with open(os.path.join(HERE, "interleaved.log"), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


main()
