"""The Python tests' harness for a built program: runs it (behind a runner such as an emulator, if
given) in a scratch folder of its own, writes the files it reads there, and counts the checks."""

import os
import shutil
import subprocess
import tempfile


class ProgramChecks:
    def __init__(self, program, runner, prefix):
        self.program = os.path.abspath(program)
        self.runner = list(runner)
        self.work = tempfile.mkdtemp(prefix=prefix)
        self.failures = []
        self.passed = 0

    def expect(self, label, condition, detail=""):
        if condition:
            self.passed += 1
        else:
            self.failures.append("%s %s" % (label, detail))

    def run(self, *args):
        """The program on `args` in the scratch folder: its exit status, stdout and stderr as bytes."""
        return subprocess.run(self.runner + [self.program] + list(args), cwd=self.work, capture_output=True)

    def write(self, name, data):
        with open(os.path.join(self.work, name), "wb") as f:
            f.write(data)
        return name

    def finish(self):
        """Removes the scratch folder, prints the failures and the count; the exit status: 1 on a failure."""
        shutil.rmtree(self.work, ignore_errors=True)
        for failure in self.failures:
            print("FAILED " + failure)
        print("%d checks passed, %d failed" % (self.passed, len(self.failures)))
        return 1 if self.failures else 0
