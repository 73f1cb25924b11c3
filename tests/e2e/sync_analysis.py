"""What a viewer saw and heard, from one recording of the screen and the sound server's monitor
made by one ffmpeg process (so both share one clock): the offset between sound and picture at
each camera cut the picture shows, and the silent gaps in the music.

Units: milliseconds; an offset is the music heard minus the timeline shown (positive: the
sound is early)."""
import array
import bisect
import json
import math
import os
import statistics
import subprocess

from pulse import gaps_in_peaks

RATE = 44100
ENVELOPE_MS = 1             # the fine envelope's step
COARSE_MS = 10              # the coarse envelope's step
MATCH_WINDOW_MS = 800       # the stretch of the recording matched against the music
SEARCH_MS = 400             # how far from the expected position the music is searched (under a bar)
CUT_MATCH_MS = 80           # a picture change this close to an expected cut is that cut
GAP_WINDOW_MS = 5
FLASH_GREY = 128           # a grabbed frame this bright shows a calibration flash
CLICK_LEVEL = 2000          # a 1 ms envelope above this is a calibration click
CLICK_SEARCH_MS = 400       # a click is looked for this long after its flash
MUSIC_BAND = "lowpass=f=10000,lowpass=f=10000"  # keeps the stimulus's marker tones out of the music
MARKER_HZ = 18000           # sync_stimulus.py's marker tone
MARKER_SEARCH_MS = (-200, 300)  # a marker is looked for this far around where it was said to be heard
MARKER_OVER_FLOOR = 8       # a marker's tone stands this many times above the search window's median


def decode_mono(path, band=None):
    """Mono s16 samples at 44100 Hz of the audio of `path`, through the ffmpeg filter `band`
    if given; where the recorder lost sound, silence in its place, so that sample times stay
    on the recording's clock."""
    cmd = ["ffmpeg", "-nostdin", "-loglevel", "error"]
    filters = "aresample=async=1" + ("," + band if band else "")
    cmd += ["-i", path, "-map", "0:a:0", "-af", filters, "-ac", "1", "-ar", str(RATE), "-f", "s16le", "-"]
    raw = subprocess.run(cmd, capture_output=True, check=True).stdout
    samples = array.array("h")
    samples.frombytes(raw[:len(raw) - len(raw) % 2])
    return samples


def windows(count, step_ms):
    """Sample bounds of consecutive windows of step_ms: a step is not a whole number of
    samples (5 ms are 220.5), and rounding it once would stretch the time scale (1 ms taken
    as 44 samples puts a point 26 s in 59 ms late)."""
    n = int(count * 1000 // (RATE * step_ms))
    bounds = [round(i * RATE * step_ms / 1000) for i in range(n + 1)]
    return list(zip(bounds, bounds[1:]))


def envelope(samples, step_ms):
    return [sum(abs(x) for x in samples[a:b]) / (b - a) for a, b in windows(len(samples), step_ms)]


def stream_start(path, kind):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", kind + ":0", "-show_entries",
                          "stream=start_time", "-of", "json", path], capture_output=True, text=True, check=True)
    return float(json.loads(out.stdout)["streams"][0]["start_time"])


class SampleClock:
    """Converts the recorder's wall-clock time stamps (ms from the first sound packet) into
    the time of the sound's own samples counted from that packet. The two drift apart:
    during a show the null sink's monitor hands its recorders more samples than the wall
    clock passes (about 80 ppm; 400 ppm with the marker tones' stream beside the player's;
    two recorders agree sample for sample), 15-20 ms over a run, while the time stamps agree
    with the marker tones within 2 ms. So pictures and markers, stamped by the wall clock,
    are looked up in the sound at the sample time this gives."""

    SMOOTH_PACKETS = 101  # the drift is taken as the median over this many packets (~1 s)

    def __init__(self, packets, bytes_per_second):
        """`packets`: (time stamp s, size in bytes) of each sound packet, in order."""
        self.stamps, drifts, counted = [], [], 0
        for pts, size in packets:
            stamp_ms = (pts - packets[0][0]) * 1000.0
            self.stamps.append(stamp_ms)
            drifts.append(stamp_ms - counted * 1000.0 / bytes_per_second)
            counted += size
        half = self.SMOOTH_PACKETS // 2
        self.drifts = [statistics.median(drifts[max(0, i - half):i + half + 1]) for i in range(len(drifts))]

    @classmethod
    def of_recording(cls, path):
        out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                              "stream=sample_rate,channels:packet=pts_time,size", "-of", "json", path],
                             capture_output=True, text=True, check=True).stdout
        info = json.loads(out)
        stream = info["streams"][0]
        packets = [(float(p["pts_time"]), int(p["size"])) for p in info["packets"] if "pts_time" in p]
        return cls(packets, int(stream["sample_rate"]) * int(stream["channels"]) * 2)

    def sample_ms(self, stamp_ms):
        if not self.stamps:
            return stamp_ms
        i = min(bisect.bisect_left(self.stamps, stamp_ms), len(self.stamps) - 1)
        return stamp_ms - self.drifts[i]


def video_frames(path, width, height):
    """(time s, grey pixels) of every grabbed frame."""
    times = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                            "frame=pts_time", "-of", "csv=p=0", path], capture_output=True, text=True,
                           check=True).stdout.split()
    raw = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-copyts", "-i", path, "-map", "0:v:0",
                          "-fps_mode", "passthrough", "-vf", "scale=%d:%d,format=gray" % (width, height),
                          "-f", "rawvideo", "-"], capture_output=True, check=True).stdout
    size = width * height
    return [(float(t), raw[k * size:(k + 1) * size]) for k, t in enumerate(times) if (k + 1) * size <= len(raw)]


def correlate(a, b):
    n = min(len(a), len(b))
    if n == 0:
        return -1.0
    ma, mb = sum(a[:n]) / n, sum(b[:n]) / n
    num = sum((a[i] - ma) * (b[i] - mb) for i in range(n))
    da = sum((a[i] - ma) ** 2 for i in range(n)) ** 0.5
    db = sum((b[i] - mb) ** 2 for i in range(n)) ** 0.5
    return num / (da * db) if da > 0 and db > 0 else -1.0


class MusicMap:
    """Finds which music position the recording holds at a given recording time."""

    def __init__(self, recording, music):
        self.rec_fine, self.mus_fine = envelope(recording, ENVELOPE_MS), envelope(music, ENVELOPE_MS)
        factor = COARSE_MS // ENVELOPE_MS
        self.rec_coarse = [sum(self.rec_fine[i:i + factor]) for i in range(0, len(self.rec_fine), factor)]
        self.mus_coarse = [sum(self.mus_fine[i:i + factor]) for i in range(0, len(self.mus_fine), factor)]

    def music_ms_at(self, rec_ms, guess_ms):
        """The music position heard at recording time rec_ms, searched around guess_ms; None
        where the match is poor."""
        half = MATCH_WINDOW_MS // 2
        c0, cn = (rec_ms - half) // COARSE_MS, MATCH_WINDOW_MS // COARSE_MS
        window = self.rec_coarse[int(c0):int(c0 + cn)]
        if c0 < 0 or len(window) < cn:
            return None
        best, best_lag = -2.0, None
        for lag in range(-SEARCH_MS // COARSE_MS, SEARCH_MS // COARSE_MS + 1):
            m0 = int((guess_ms - half) // COARSE_MS + lag)
            if m0 < 0:
                continue
            score = correlate(window, self.mus_coarse[m0:m0 + cn])
            if score > best:
                best, best_lag = score, m0 * COARSE_MS
        if best_lag is None or best < 0.5:
            return None
        fine_window = self.rec_fine[int(rec_ms - half):int(rec_ms + half)]
        best_fine, fine_start = -2.0, best_lag
        for shift in range(-COARSE_MS, COARSE_MS + 1):
            m0 = best_lag + shift
            if m0 >= 0:
                score = correlate(fine_window, self.mus_fine[m0:m0 + MATCH_WINDOW_MS])
                if score > best_fine:
                    best_fine, fine_start = score, m0
        return fine_start + half


def picture_changes(frames):
    """(time ms, change) between each grabbed frame and the one before."""
    out = []
    for (t0, f0), (t1, f1) in zip(frames, frames[1:]):
        change = sum(abs(a - b) for a, b in zip(f0, f1)) / len(f1)
        out.append(((t0 + t1) / 2 * 1000.0, change))
    return out


def analyse(recording_path, music_path, cuts_ms, from_ms, width=40, height=30):
    """The offsets at each cut found and the gaps, as a dict. The music is placed by where
    the recording's sound begins (the music starts at `from_ms`) less the gaps heard since,
    then matched around that place: the music repeats itself bar by bar, so it is never
    searched further than part of a bar."""
    rec_audio = decode_mono(recording_path, MUSIC_BAND)
    audio_start_ms = stream_start(recording_path, "a") * 1000.0
    music = decode_mono(music_path, MUSIC_BAND)
    frames = video_frames(recording_path, width, height)
    music_map = MusicMap(rec_audio, music)
    first_sound, gaps = find_gaps(rec_audio)

    def guess_music_ms(rec_ms):
        lost = sum(length for start, length in gaps if start < rec_ms)
        return from_ms + rec_ms - first_sound - lost

    changes = picture_changes(frames)
    threshold = sorted(c for _, c in changes)[int(len(changes) * 0.98)] if changes else 0
    clock = SampleClock.of_recording(recording_path)
    spikes = [clock.sample_ms(t - audio_start_ms) for t, c in changes if c >= threshold and c > 0]
    # The picture's own offset against the music, the most common over all cuts, then cut by cut.
    votes = {}
    for cut in cuts_ms:
        for t in spikes:
            d = guess_music_ms(t) - cut
            if abs(d) < SEARCH_MS:
                votes[int(d // 20)] = votes.get(int(d // 20), 0) + 1
    shift = max(votes, key=votes.get) * 20 + 10 if votes else 0
    rows = []
    for cut in cuts_ms:
        near = [t for t in spikes if abs(guess_music_ms(t) - cut - shift) <= CUT_MATCH_MS]
        if not near:
            continue
        shown = min(near, key=lambda t: abs(guess_music_ms(t) - cut - shift))
        heard = music_map.music_ms_at(shown, guess_music_ms(shown))
        if heard is not None:
            rows.append({"cut_ms": cut, "recorded_ms": shown, "offset_ms": heard - cut})
    return {"cuts": rows, "gaps": gaps, "recorded_ms": len(rec_audio) * 1000 // RATE, "first_sound_ms": first_sound}


def calibrate(recording_path, flashes, width=40, height=30):
    """The recorder's own bias from a recording of the stimulus (sync_stimulus.py): for each
    flash found in the picture and its click found in the sound, the click's recording time
    minus the flash's minus the latency the sound server gave for the click (positive: the
    recorder places sound later than it was heard). `flashes` are the stimulus's log lines."""
    rec_audio = decode_mono(recording_path)
    audio_start_ms = stream_start(recording_path, "a") * 1000.0
    frames = video_frames(recording_path, width, height)
    lit = [(t * 1000.0 - audio_start_ms, sum(f) / len(f) > FLASH_GREY) for t, f in frames]
    # A flash shows first in a grabbed frame; it came on between that grab and the one before.
    clock = SampleClock.of_recording(recording_path)
    shown = [clock.sample_ms((t0 + t1) / 2) for (t0, was), (t1, now) in zip(lit, lit[1:]) if now and not was]
    env = envelope(rec_audio, ENVELOPE_MS)
    heard = [i * ENVELOPE_MS for i in range(1, len(env)) if env[i] > CLICK_LEVEL >= env[i - 1]]
    # The recorder runs before the first flash, so the n-th flash seen is the n-th logged.
    rows = []
    for flash, logged in zip(shown, flashes):
        near = [h for h in heard if 0 <= h - flash < CLICK_SEARCH_MS]
        if near:
            latency_ms = logged["latency_us"] / 1000.0
            rows.append({"flash_ms": flash, "click_ms": near[0], "latency_ms": latency_ms,
                         "bias_ms": near[0] - flash - latency_ms})
    return {"flashes_logged": len(flashes), "flashes_seen": len(shown), "rows": rows}


def tone_level(samples, hz):
    """The amplitude of the frequency `hz` in `samples` (Goertzel)."""
    coeff = 2 * math.cos(2 * math.pi * hz / RATE)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + coeff * s1 - s2, s1
    return math.sqrt(max(s1 * s1 + s2 * s2 - coeff * s1 * s2, 0.0)) * 2 / max(len(samples), 1)


def marker_bias(recording_path, markers):
    """The recorder's sound time stamps checked against the stimulus's marker tones
    (sync_stimulus.py --markers) in the same recording: for each marker found, where the
    recording has it minus the wall-clock time the sound server said it would be heard, both
    in the sound's sample time (positive: the recorder places sound later than it was heard).
    The recording's time stamps are wall-clock time (ffmpeg -copyts)."""
    rec_audio = decode_mono(recording_path)
    audio_start_ms = stream_start(recording_path, "a") * 1000.0
    bounds = windows(len(rec_audio), ENVELOPE_MS)
    clock = SampleClock.of_recording(recording_path)
    rows = []
    for marker in markers:
        expected = clock.sample_ms(marker["heard_us"] / 1000.0 - audio_start_ms)
        first, last = int(expected) + MARKER_SEARCH_MS[0], int(expected) + MARKER_SEARCH_MS[1]
        if first < 0 or last >= len(bounds):
            continue
        levels = [tone_level(rec_audio[a:b], MARKER_HZ) for a, b in bounds[first:last]]
        peak = max(levels)
        if peak < MARKER_OVER_FLOOR * statistics.median(levels):
            continue
        onset = next(i for i, level in enumerate(levels) if level >= peak / 2)
        rows.append({"expected_ms": expected, "found_ms": first + onset, "bias_ms": first + onset - expected})
    return {"markers_logged": len(markers), "rows": rows}


def find_gaps(recording):
    """Where the recording's sound begins, and its silent stretches after that up to its last
    sound: (recording ms, length ms), in steps of GAP_WINDOW_MS. The music itself has no
    silence between its first and last note."""
    peaks = [max(max(recording[a:b]), -min(recording[a:b])) for a, b in windows(len(recording), GAP_WINDOW_MS)]
    return gaps_in_peaks(peaks, GAP_WINDOW_MS)


if __name__ == "__main__":
    import sys
    result = analyse(sys.argv[1], sys.argv[2], [int(x) for x in sys.argv[3].split(",")], int(sys.argv[4]))
    json.dump(result, sys.stdout, indent=1)
    print()
    print(os.path.basename(sys.argv[1]), file=sys.stderr)
