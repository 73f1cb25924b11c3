"""The player's own timeline (its --timeline JSON), for the scripts and tests that need its
times: the segments in evaluation order, their first milliseconds, the camera cuts and the
show's end."""
import json
import subprocess

TIMELINE_TIMEOUT_S = 60


def read_timeline(player):
    """The timeline that `player` prints, as a dict."""
    result = subprocess.run([player, "--timeline"], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                            timeout=TIMELINE_TIMEOUT_S, check=True)
    return json.loads(result.stdout)


def segment(timeline, name):
    """The first row named `name`, in evaluation order."""
    return next(row for row in timeline["rows"] if row["name"] == name)


def offset_cuts_ms(timeline):
    """The moments the cuts on offsets count to (base + offset: the beat of the music; the new
    camera shows from the next millisecond), ascending."""
    return [cut["base_ms"] + cut["offset_ms"] for cut in timeline["cuts"] if "offset_ms" in cut]
