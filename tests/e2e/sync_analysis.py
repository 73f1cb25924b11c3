"""What a viewer saw and heard, from one recording of the screen and the sound server's monitor
made by one ffmpeg process (so both share one clock): the offset between sound and picture at
each camera cut the picture shows, and the silent gaps in the music. A second, raw recording of
the monitor (another program, another stream of the server) is a second witness of the sound.

Each recorder is checked by marker tones whose wall-clock moment heard is known: a recorder's
bias at a cut is taken from the tones just before and after it, and an offset counts only where
those two agree (a stalled server may shift a recorder, once or for a while).

Units: milliseconds; an offset is the music heard minus the timeline shown (positive: the
sound is early)."""
import array
import bisect
import json
import math
import os
import statistics
import subprocess

from pulse import SILENT_PEAK, gaps_in_peaks

RATE = 44100
ENVELOPE_MS = 1             # the fine envelope's step
COARSE_MS = 10              # the coarse envelope's step
MATCH_WINDOW_MS = 800       # the stretch of the recording matched against the music
SEARCH_MS = 400             # how far from the expected position the music is searched (under a bar)
MATCH_APART_MS = 100        # another place of the music this far from the best match ...
CUT_MATCH_MARGIN = 0.1      # ... that matches within this correlation of it leaves a cut's offset unknown
END_MATCH_WINDOW_MS = 4000  # the end of a recording: this much of it matched ...
END_MATCH_BEFORE_MS = 3000  # ... ending this long before its last sound ...
END_SEARCH_MS = 1500        # ... this far around where it should be ...
END_MATCH_MARGIN = 0.1      # ... and no other place matching within this; then the last
END_REFINE_MS = 150         # MATCH_WINDOW_MS matched this far around where that puts them
CUT_MATCH_MS = 80           # a picture change this close to an expected cut is that cut
SHIFT_VOTE_MS = 20          # picture changes this close to one offset from their cuts vote for it
GAP_WINDOW_MS = 5
FLASH_GREY = 128           # a grabbed frame this bright shows a calibration flash
CLICK_LEVEL = 2000          # a 1 ms envelope above this is a calibration click
CLICK_SEARCH_MS = 400       # a click is looked for this long after its flash
MUSIC_BAND = "lowpass=f=10000,lowpass=f=10000"  # keeps the stimulus's marker tones out of the music
MARKER_HZ = 18000           # sync_stimulus.py's marker tone
MARKER_SEARCH_MS = (-200, 300)  # a marker is looked for this far around where it was said to be heard
MARKER_OVER_FLOOR = 8       # a marker's tone stands this many times above the search window's median
MARKER_FOLLOW_MS = 1000     # after a marker is found, the next is looked for this far around its bias
                            # (markers are 1.5-2.5 s apart, so no other is in reach)
MARKER_ALIGN_STEP_MS = 5    # the raw recorder's tones are first found on windows of this length
MARKER_ALIGN_MS = 20        # ... and their pattern placed where this many ms from the most expected times
MARKER_ALIGN_FIRST = 10     # ... trying the offsets that put one of the first this many on a tone
MARKER_NEAR_FIRST_MS = (-100, 100)  # then each tone is found within this of where the pattern put it
MARKER_NEAR_MS = 8000       # the tones that vouch for a cut lie within this of it, one on each side
MARKER_AGREE_MS = 20        # ... and their biases agree within this (the graph quantum blurs each by ±5), or the recorder is not trusted there
ARRIVAL_WINDOW_MS = 1000    # the earliest read this close places a raw recording's stretch on the wall clock
ARRIVAL_PLACE_ROUNDS = 3    # a sample's place and its stretch's origin, found in turn
BREAK_GAP_MS = 100          # after a silence this long (or a stall) the offset may have moved
SKIP_PROBE_MS = 600         # after such a silence the music is matched this far on (past its window's half)


def decode_mono(path, band=None, raw=False):
    """Mono s16 samples at 44100 Hz of the audio of `path` (raw s16le stereo where `raw`),
    through the ffmpeg filter `band` if given; where the recorder lost sound, silence in its
    place, so that sample times stay on the recording's clock."""
    cmd = ["ffmpeg", "-nostdin", "-loglevel", "error"]
    if raw:
        cmd += ["-f", "s16le", "-ar", str(RATE), "-ac", "2"]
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

    def music_ms_at(self, rec_ms, guess_ms, margin=0.0, window_ms=MATCH_WINDOW_MS, search_ms=SEARCH_MS):
        """The music position heard at recording time rec_ms, searched around guess_ms; None
        where the match is poor, or where another place of the music, MATCH_APART_MS or more
        away, matches within `margin` as well (the music repeats itself: a noisy recording of
        one bar may match the bar before better)."""
        best, best_lag, runner_up = self.coarse_match(rec_ms, guess_ms, window_ms, search_ms)
        if best_lag is None or best < 0.5 or best - runner_up < margin:
            return None
        half = window_ms // 2
        fine_window = self.rec_fine[int(rec_ms - half):int(rec_ms + half)]
        best_fine, fine_start = -2.0, best_lag
        for shift in range(-COARSE_MS, COARSE_MS + 1):
            m0 = best_lag + shift
            if 0 <= m0 and m0 + window_ms <= len(self.mus_fine):
                score = correlate(fine_window, self.mus_fine[m0:m0 + window_ms])
                if score > best_fine:
                    best_fine, fine_start = score, m0
        return fine_start + half

    def coarse_match(self, rec_ms, guess_ms, window_ms=MATCH_WINDOW_MS, search_ms=SEARCH_MS):
        """(correlation, music ms where the window begins, the best correlation MATCH_APART_MS
        or more from there) of the best coarse match of the recording's window of `window_ms`
        around rec_ms within `search_ms` of guess_ms, the music's window whole; (-2, None, -2)
        where the recording has no such window."""
        half = window_ms // 2
        c0, cn = (rec_ms - half) // COARSE_MS, window_ms // COARSE_MS
        window = self.rec_coarse[int(c0):int(c0 + cn)]
        if c0 < 0 or len(window) < cn:
            return -2.0, None, -2.0
        scores = []
        for lag in range(-search_ms // COARSE_MS, search_ms // COARSE_MS + 1):
            m0 = int((guess_ms - half) // COARSE_MS + lag)
            if 0 <= m0 and m0 + cn <= len(self.mus_coarse):
                scores.append((correlate(window, self.mus_coarse[m0:m0 + cn]), m0 * COARSE_MS))
        if not scores:
            return -2.0, None, -2.0
        best, best_lag = max(scores)
        runner_up = max((score for score, lag in scores if abs(lag - best_lag) >= MATCH_APART_MS), default=-2.0)
        return best, best_lag, runner_up


def picture_changes(frames):
    """(time ms, change) between each grabbed frame and the one before."""
    out = []
    for (t0, f0), (t1, f1) in zip(frames, frames[1:]):
        change = sum(abs(a - b) for a, b in zip(f0, f1)) / len(f1)
        out.append(((t0 + t1) / 2 * 1000.0, change))
    return out


def guess_music(from_ms, first_sound, gaps, skipped=()):
    """Where the music should be at a recording time: from where the sound begins (the music
    starts at `from_ms`), less the gaps heard since (a starved or stalled stream plays on from
    where it stopped), but for those in `skipped` (the music went on unheard)."""
    def guess(rec_ms):
        held = sum(length for start, length in gaps if start < rec_ms and (start, length) not in skipped)
        return from_ms + rec_ms - first_sound - held
    return guess


def skipped_gaps(music_map, from_ms, first_sound, gaps):
    """The long gaps (BREAK_GAP_MS or more) over which the music went on unheard rather than
    waiting: for each, in order, the music just after it matches better where it would be had
    it gone on than where it would be had it waited."""
    skipped = []
    for start, length in gaps:
        if length < BREAK_GAP_MS:
            continue
        probe = start + length + SKIP_PROBE_MS
        if_held = guess_music(from_ms, first_sound, gaps, skipped)(probe)
        if music_map.coarse_match(probe, if_held + length)[0] > music_map.coarse_match(probe, if_held)[0]:
            skipped.append((start, length))
    return skipped


def stretches(gaps, breaks_ms):
    """The recording times that part stretches of a run whose offset may differ: the ends of
    long silences and the given breaks (stalls), in order."""
    return sorted(set(breaks_ms) | {start + length for start, length in gaps if length >= BREAK_GAP_MS})


def analyse(recording_path, music_path, cuts_ms, from_ms, breaks_wall_ms=(), marker_rows=None, width=40, height=30):
    """The offsets at each cut found and the gaps, as a dict. The music is placed by where
    the recording's sound begins less the gaps heard since, then matched around that place:
    the music repeats itself bar by bar, so it is never searched further than part of a bar.
    The picture's offset against the music is found for each stretch of the run on its own
    (the stretches are parted by long silences and by `breaks_wall_ms`, wall-clock ms, where
    a stall was made). Each row also gives the wall-clock time the picture showed the cut.
    With `marker_rows` (marker_bias's), each picture is looked for in the sound where the
    nearest marker tone says the sound of its moment lies (a stall can shift the recorder's
    time stamps by more than the search reaches); the row's `placed_bias_ms` is that tone's
    bias, and its `offset_ms` is still the offset as recorded."""
    rec_audio = decode_mono(recording_path, MUSIC_BAND)
    audio_start_ms = stream_start(recording_path, "a") * 1000.0
    music = decode_mono(music_path, MUSIC_BAND)
    frames = video_frames(recording_path, width, height)
    music_map = MusicMap(rec_audio, music)
    first_sound, gaps = find_gaps(rec_audio)
    guess_music_ms = guess_music(from_ms, first_sound, gaps, skipped_gaps(music_map, from_ms, first_sound, gaps))

    changes = picture_changes(frames)
    threshold = sorted(c for _, c in changes)[int(len(changes) * 0.98)] if changes else 0
    clock = SampleClock.of_recording(recording_path)

    def placed(wall):
        at = clock.sample_ms(wall - audio_start_ms)
        if not marker_rows:
            return at, 0.0
        bias = min(marker_rows, key=lambda row: abs(row["expected_ms"] - at))["bias_ms"]
        return at + bias, bias
    spikes = [placed(t) + (t,) for t, c in changes if c >= threshold and c > 0]
    bounds = stretches(gaps, [placed(b)[0] for b in breaks_wall_ms])
    shifts = picture_shifts(cuts_ms, [t for t, _, _ in spikes], guess_music_ms, bounds)

    def miss(t, cut):
        return abs(guess_music_ms(t) - cut - shifts[bisect.bisect(bounds, t)])

    rows = []
    for cut in cuts_ms:
        near = [spike for spike in spikes if miss(spike[0], cut) <= CUT_MATCH_MS]
        if not near:
            continue
        shown, bias, wall = min(near, key=lambda spike: miss(spike[0], cut))
        heard = music_map.music_ms_at(shown, guess_music_ms(shown), CUT_MATCH_MARGIN)
        if heard is not None:
            rows.append({"cut_ms": cut, "recorded_ms": shown - bias, "shown_wall_ms": wall, "placed_bias_ms": bias,
                         "offset_ms": heard - cut - bias})
    return {"cuts": rows, "gaps": gaps, "recorded_ms": len(rec_audio) * 1000 // RATE, "first_sound_ms": first_sound}


def picture_shifts(cuts_ms, spikes, guess_music_ms, bounds):
    """The picture's offset against the music in each stretch (bounds as `stretches` gives
    them): the offset that the most of the stretch's picture changes lie within SHIFT_VOTE_MS
    of, taken cut by cut; a stretch without any takes the whole run's. (The cuts come in
    pairs 200 ms apart, so an offset that puts every first change on its cut also puts every
    second change on the next cut: only the right one counts both.)"""
    offsets = [[] for _ in range(len(bounds) + 1)]
    for cut in cuts_ms:
        for t in spikes:
            d = guess_music_ms(t) - cut
            if abs(d) < SEARCH_MS:
                offsets[bisect.bisect(bounds, t)].append(d)

    def most_agreed(ds):
        ds = sorted(ds)
        return max(ds, key=lambda d: bisect.bisect_right(ds, d + SHIFT_VOTE_MS) - bisect.bisect_left(ds, d - SHIFT_VOTE_MS))
    every = [d for stretch in offsets for d in stretch]
    overall = most_agreed(every) if every else 0
    return [most_agreed(stretch) if stretch else overall for stretch in offsets]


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
    clock = SampleClock.of_recording(recording_path)
    expected = [clock.sample_ms(marker["heard_us"] / 1000.0 - audio_start_ms) for marker in markers]
    return {"markers_logged": len(markers), "rows": find_markers(rec_audio, expected, MARKER_SEARCH_MS)}


def find_markers(samples, expected_ms, first_search, bias=0.0):
    """The marker tones found in `samples`, each searched around the time expected for it (ms
    of the recording) plus `bias`, the first within `first_search` of that, each later one
    around where the one before it was found (a stall may shift a recorder for good). A tone
    begins where its level first reaches half its peak, counted back from the peak."""
    bounds = windows(len(samples), ENVELOPE_MS)
    rows, search = [], first_search
    for expected in expected_ms:
        first, last = int(expected + bias) + search[0], int(expected + bias) + search[1]
        if first < 0 or last >= len(bounds):
            continue
        levels = [tone_level(samples[a:b], MARKER_HZ) for a, b in bounds[first:last]]
        peak = max(levels)
        if peak < MARKER_OVER_FLOOR * statistics.median(levels):
            continue
        onset = levels.index(peak)
        while onset > 0 and levels[onset - 1] >= peak / 2:
            onset -= 1
        found = first + onset
        rows.append({"expected_ms": expected, "found_ms": found, "bias_ms": found - expected})
        bias, search = found - expected, (-MARKER_FOLLOW_MS, MARKER_FOLLOW_MS)
    return rows


def align_markers(samples, expected_ms):
    """The offset (ms) that places the marker tones' pattern on a recording whose start is
    known only roughly: of the offsets that put one of the first tones expected on a tone
    found, the one that puts the most on one (the tones' irregular spacing makes it unique)."""
    levels = [tone_level(samples[a:b], MARKER_HZ) for a, b in windows(len(samples), MARKER_ALIGN_STEP_MS)]
    if len(levels) < 2 or not expected_ms:
        return 0.0
    # A tone is as loud as the quietest of the loudest windows, as many as there are tones.
    threshold = sorted(levels)[-min(len(expected_ms), len(levels))] / 4
    onsets = [i * MARKER_ALIGN_STEP_MS for i in range(1, len(levels)) if levels[i] >= threshold > levels[i - 1]]
    if not onsets:
        return 0.0

    def hits(offset):
        count = 0
        for expected in expected_ms:
            i = bisect.bisect_left(onsets, expected + offset - MARKER_ALIGN_MS)
            count += i < len(onsets) and onsets[i] <= expected + offset + MARKER_ALIGN_MS
        return count
    candidates = [onset - expected for expected in expected_ms[:MARKER_ALIGN_FIRST] for onset in onsets]
    return max(candidates, key=hits)


def local_bias(rows, at_ms):
    """A recorder's bias at `at_ms` (ms of its recording) from the marker rows around it: the
    nearest found before and after, each within MARKER_NEAR_MS, their mean where they agree
    within MARKER_AGREE_MS; otherwise None (the recorder is not trusted there)."""
    before = [row["bias_ms"] for row in rows if at_ms - MARKER_NEAR_MS <= row["expected_ms"] <= at_ms]
    after = [row["bias_ms"] for row in rows if at_ms < row["expected_ms"] <= at_ms + MARKER_NEAR_MS]
    if not before or not after or abs(before[-1] - after[0]) > MARKER_AGREE_MS:
        return None
    return (before[-1] + after[0]) / 2


def vouch(result, recording_path, markers):
    """Adds to each cut row of `analyse`'s result its recorder's bias there (`bias_ms`, None
    where the tones around it do not vouch for the recorder) and the offset with it taken
    off (`heard_offset_ms`)."""
    audio_start_ms = stream_start(recording_path, "a") * 1000.0
    clock = SampleClock.of_recording(recording_path)
    for row in result["cuts"]:
        bias = local_bias(result["recorder"]["rows"], clock.sample_ms(row["shown_wall_ms"] - audio_start_ms))
        row["bias_ms"] = bias
        row["heard_offset_ms"] = None if bias is None else row["offset_ms"] + bias


def first_heard_ms(row):
    """The music the first recorder heard at a cut of `analyse`'s rows, as placed there: where
    another recording of the same run is searched for it."""
    return row["cut_ms"] + row["offset_ms"] + row["placed_bias_ms"]


def second_witness(raw_path, music_path, result, start_wall_ms, markers):
    """The same cuts heard by a second recorder: a raw recording of the monitor started at
    `start_wall_ms` (wall clock, ms; its first sample comes somewhat later). Its time scale is
    set by the marker tones alone: the picture's wall-clock moment of each cut, less the
    recording's start, plus the bias the tones around it give, is the sample where the music
    heard then is looked up (around where the first recorder heard it). Adds `second` to each
    cut row ({"bias_ms", "heard_offset_ms"}) and returns the recorder's markers and gaps."""
    audio, whole = decode_mono(raw_path, MUSIC_BAND, raw=True), decode_mono(raw_path, raw=True)
    expected = [marker["heard_us"] / 1000.0 - start_wall_ms for marker in markers]
    rows = find_markers(whole, expected, MARKER_NEAR_FIRST_MS, align_markers(whole, expected))
    music_map = MusicMap(audio, decode_mono(music_path, MUSIC_BAND))
    first_sound, gaps = find_gaps(audio)
    for row in result["cuts"]:
        at = row["shown_wall_ms"] - start_wall_ms
        bias = local_bias(rows, at)
        heard = None if bias is None else music_map.music_ms_at(at + bias, first_heard_ms(row), CUT_MATCH_MARGIN)
        row["second"] = {"bias_ms": bias, "heard_offset_ms": None if heard is None else heard - row["cut_ms"]}
    return {"markers_logged": len(markers), "rows": rows, "gaps": gaps, "first_sound_ms": first_sound,
            "recorded_ms": len(audio) * 1000 // RATE}


def arrival_origins(arrivals, window_ms=ARRIVAL_WINDOW_MS):
    """For each read of an ArrivalRecorder (wall-clock ms, frames so far), the wall-clock
    moment the recording's first sample would have reached the recorder had every sample come
    as early as the earliest read within `window_ms` of it: a late read only delays, so the
    earliest nearby is the least delayed. Returns (recording ms at the read, origin ms) rows."""
    rows = [(frames * 1000.0 / RATE, wall - frames * 1000.0 / RATE) for wall, frames in arrivals]
    out = []
    for at, _ in rows:
        first, last = bisect.bisect_left(rows, (at - window_ms,)), bisect.bisect_right(rows, (at + window_ms, math.inf))
        out.append((at, min(origin for _, origin in rows[first:last])))
    return out


def arrival_witness(raw_path, music_path, result, arrivals):
    """The cuts heard by the raw recorder placed on the wall clock by its arrivals alone
    (arrival_origins), no figure of the server's or tone taken: adds `arrival` to each cut
    row ({"heard_offset_ms"}). The monitor hands its sound over within a cycle or so of the
    sink's taking it, so these offsets differ from the tones' by a few ms, alike throughout a
    run; what they show is whether the offset moves within a run (after a stall, say) where
    the server's own figures might mislead the tones as well as the player."""
    origins = arrival_origins(arrivals)
    if not origins:
        return
    audio = decode_mono(raw_path, MUSIC_BAND, raw=True)
    music_map = MusicMap(audio, decode_mono(music_path, MUSIC_BAND))
    starts = [at for at, _ in origins]
    for row in result["cuts"]:
        at = row["shown_wall_ms"] - origins[0][1]
        for _ in range(ARRIVAL_PLACE_ROUNDS):
            at = row["shown_wall_ms"] - origins[min(bisect.bisect(starts, at), len(origins) - 1)][1]
        heard = music_map.music_ms_at(at, first_heard_ms(row), CUT_MATCH_MARGIN)
        row["arrival"] = {"heard_offset_ms": None if heard is None else heard - row["cut_ms"]}


def sound_end_ms(samples):
    """Where the sound of `samples` ends (ms): the end of its last sounding window."""
    peaks = [max(max(samples[a:b]), -min(samples[a:b])) for a, b in windows(len(samples), GAP_WINDOW_MS)]
    sounding = [i for i, peak in enumerate(peaks) if peak > SILENT_PEAK]
    return (sounding[-1] + 1) * GAP_WINDOW_MS if sounding else 0


def music_heard_at_end(raw_path, music_path, guess_ms):
    """The music position (ms) of the last sound of a raw recording of the monitor, matched
    around `guess_ms`, and where the music file's own sound ends; the first is None where the
    recording's last stretch does not match the music, or matches more than one place. The
    stretch matched is several bars long, searched well past a bar and taken a few seconds
    before the end, where the music has more shape than in a fade; the recording's own length
    from there gives the end. (A bar's length of music matched within part of a bar took a
    recording that ended 400 or 800 ms early for one that ended on time.)"""
    audio, music = decode_mono(raw_path, MUSIC_BAND, raw=True), decode_mono(music_path, MUSIC_BAND)
    end = sound_end_ms(audio)
    music_map = MusicMap(audio, music)
    to_end = END_MATCH_WINDOW_MS // 2 + END_MATCH_BEFORE_MS
    before = music_map.music_ms_at(end - to_end, guess_ms - to_end, END_MATCH_MARGIN, END_MATCH_WINDOW_MS, END_SEARCH_MS)
    if before is None:
        return None, sound_end_ms(music)
    # The last sound itself, near where the bars before put it (a short gap since moves it).
    half = MATCH_WINDOW_MS // 2
    heard = music_map.music_ms_at(end - half, before + to_end - half, search_ms=END_REFINE_MS)
    return (None if heard is None else heard + half), sound_end_ms(music)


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
