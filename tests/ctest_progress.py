"""Runs ctest and keeps its output short and never silent for long: a line as each test ends
(as ctest prints it), a line naming the tests still running whenever nothing else was said
for a while, and the whole output of every test that did not pass (like
--output-on-failure). Arguments go to ctest; the exit code is ctest's.

ctest runs verbosely, where each line a test prints carries the test's number ("12: ...");
those lines are held back per test and shown only if the test fails."""
import re
import subprocess
import sys
import threading
import time

QUIET_LIMIT_S = 10
START = re.compile(r"^\s*Start\s+(\d+): (\S+)")
TEST_LINE = re.compile(r"^(\d+): ")
END = re.compile(r"^\s*\d+/\d+ Test\s+#(\d+): (\S+) .*?(Passed|\*\*\*|Not Run|Failed)")
# What the verbose mode adds besides the tests' own lines.
VERBOSE_ONLY = re.compile(r"^(test \d+$|UpdateCTestConfiguration|Parse Config file|Constructing a list|"
                          r"Done constructing|Updating test list|Added \d+ tests|Checking test dependency)")


class Progress:
    def __init__(self):
        self.lock = threading.Lock()
        self.running = {}  # number -> (name, start time)
        self.held = {}  # number -> lines the test printed
        self.last_said = time.monotonic()
        self.done = False
        self.listing_passed = False

    def say(self, line):
        with self.lock:
            print(line, flush=True)
            self.last_said = time.monotonic()

    def line(self, line):
        started = START.match(line)
        if started:
            with self.lock:
                self.running[started.group(1)] = (started.group(2), time.monotonic())
            return
        own = TEST_LINE.match(line)
        if own:
            with self.lock:
                self.held.setdefault(own.group(1), []).append(line)
            return
        # The verbose mode lists every test that passed at the end: one line says enough.
        if line == "The following tests passed:":
            self.listing_passed = True
            return
        if self.listing_passed and line.startswith("\t"):
            return
        self.listing_passed = False
        if VERBOSE_ONLY.match(line) or not line.strip():
            return
        ended = END.match(line)
        if ended:
            number = ended.group(1)
            with self.lock:
                self.running.pop(number, None)
                held = self.held.pop(number, [])
            self.say(line)
            if ended.group(3) != "Passed":
                self.say("\n".join(held) if held else "(no output)")
            return
        self.say(line)

    def remind(self):
        """Every few seconds: if nothing was said for QUIET_LIMIT_S, name what is running."""
        while True:
            time.sleep(1)
            with self.lock:
                if self.done:
                    return
                quiet = time.monotonic() - self.last_said >= QUIET_LIMIT_S
                now = time.monotonic()
                running = sorted(self.running.values(), key=lambda entry: entry[1])
            if quiet and running:
                names = ", ".join("%s (%d s)" % (name, now - since) for name, since in running)
                self.say("test: still running: " + names)


def main():
    ctest = subprocess.Popen(["ctest", "-V"] + sys.argv[1:], stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True, errors="replace")
    progress = Progress()
    reminder = threading.Thread(target=progress.remind, daemon=True)
    reminder.start()
    for line in ctest.stdout:
        progress.line(line.rstrip("\n"))
    code = ctest.wait()
    with progress.lock:
        progress.done = True
    return code


if __name__ == "__main__":
    sys.exit(main())
