"""Load beside a real-time test: compiler jobs of the project's own sources, the load under
which a starved mixer was heard (compilers are heavy on memory and the page cache, which plain
busy loops are not)."""
import os
import signal
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SOURCES = ["src/scene/scene_file.cpp", "src/offline/video_capture.cpp", "src/platform/desktop/display.cpp"]


class CompileLoad:
    """`jobs` shell loops compiling the project's largest sources with -O2 until stopped.

    By default each job runs in a session of its own. Where the kernel groups the scheduling
    of each session (Linux's autogroup, on by default in Debian's kernels), every job then
    weighs as much as the whole player, its X server and its recorder together: harsher than
    `make -jN` started from one terminal, which is one session. `one_session` runs all jobs in
    one, as that make would."""

    def __init__(self, jobs=2, one_session=False):
        script = "while true; do for s in %s; do g++ -std=c++20 -O2 -I%s/src -c %s/$s -o /dev/null; done; done" % (
            " ".join(SOURCES), ROOT, ROOT)
        if one_session:
            script = "for j in $(seq %d); do (%s) & done; wait" % (jobs, script)
            jobs = 1
        self.jobs = [subprocess.Popen(["bash", "-c", script], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                      start_new_session=True) for _ in range(jobs)]

    def stop(self):
        for job in self.jobs:
            try:
                os.killpg(job.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            job.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
