"""A private Xvfb server for one test: started with -displayfd, so parallel tests never
race for a display number, and always stopped.

As a program: xvfb.py COMMAND... runs COMMAND with DISPLAY set to a fresh server and
returns its exit code."""
import os
import select
import subprocess
import sys

START_TIMEOUT_S = 20
STOP_TIMEOUT_S = 10
# The keyboard's auto-repeat starts after this long (XKB's largest delay): a key that
# xdotool presses and releases never repeats, however long a busy machine keeps the release
# back. With the server's default of 660 ms, one Page Down became two now and then.
AUTOREPEAT_DELAY_MS = 65535


def spawn_announcing(args, **popen):
    """Starts a server that writes one line (its address) to the file descriptor given by the
    "{fd}" in `args`; returns the process and that line ("" when none came in time)."""
    read_fd, write_fd = os.pipe()
    proc = subprocess.Popen([arg.replace("{fd}", str(write_fd)) for arg in args], pass_fds=(write_fd,),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **popen)
    os.close(write_fd)
    with os.fdopen(read_fd) as pipe:
        ready, _, _ = select.select([pipe], [], [], START_TIMEOUT_S)
        return proc, pipe.readline().strip() if ready else ""


def stop_process(proc):
    """Ends a server or recorder: politely, then for sure."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout=STOP_TIMEOUT_S)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


class Xvfb:
    def __init__(self, size="1024x768x24", own_session=False):
        """`own_session`: the server runs in a session of its own, as a desktop's display server
        does, and so in a scheduling group of its own where the kernel groups by session."""
        self.proc, number = spawn_announcing(
            ["Xvfb", "-displayfd", "{fd}", "-screen", "0", size, "-nolisten", "tcp", "+extension", "GLX",
             "-ardelay", str(AUTOREPEAT_DELAY_MS)],
            start_new_session=own_session)
        if not number:
            self.stop()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number

    def env(self, base=None):
        env = dict(os.environ if base is None else base)
        env["DISPLAY"] = self.display
        env.pop("WAYLAND_DISPLAY", None)
        env["NO_AT_BRIDGE"] = "1"  # no accessibility bus in tests
        return env

    def stop(self):
        stop_process(self.proc)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


if __name__ == "__main__":
    with Xvfb() as server:
        env = server.env()
        # A test program under a private server draws through GLX, not offscreen.
        env.pop("SDL_VIDEODRIVER", None)
        sys.exit(subprocess.run(sys.argv[1:], env=env, timeout=300).returncode)
