"""The Python tests' harness for a built program: runs it (behind a runner such as an emulator, if
given) in a scratch folder of its own, writes the files it reads there, and counts the checks."""

import os
import shutil
import subprocess
import tempfile


def run_behind(runner, command, **options):
    """`command` behind `runner` (wine, qemu; none for a native program), its output captured. The
    programs always print something when they fail, so a failure with nothing on standard output
    under a runner is the runner failing to start the program (wine then says "Application could
    not be started" on standard error, status 1): once more, and say so."""
    run = subprocess.run(list(runner) + list(command), capture_output=True, **options)
    if runner and run.returncode != 0 and not run.stdout:
        print("runner failed on %r (status %d, %r); once more" % (command, run.returncode, run.stderr[-300:]))
        run = subprocess.run(list(runner) + list(command), capture_output=True, **options)
    return run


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
        return run_behind(self.runner, [self.program] + list(args), cwd=self.work)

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
