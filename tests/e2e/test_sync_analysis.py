"""The sync measurement's time scale: a sound placed at a known moment of a recording is found
at that moment, however far into the recording (a step of 1 ms is 44.1 samples, and taking it
as 44 once put every cut of the measurement 59 ms late at 26 s)."""
import array
import unittest

from sync_analysis import RATE, envelope, find_gaps

BURST_MS = 30
LEVEL = 12000


def recording_with_bursts(length_ms, bursts_ms):
    samples = array.array("h", bytes(2 * (RATE * length_ms // 1000)))
    for at in bursts_ms:
        first = round(at * RATE / 1000)
        for i in range(first, first + RATE * BURST_MS // 1000):
            samples[i] = LEVEL
    return samples


class TimeScale(unittest.TestCase):
    BURSTS_MS = [2000, 26000, 61000]

    def test_bursts_are_found_where_they_are(self):
        samples = recording_with_bursts(62000, self.BURSTS_MS)
        env = envelope(samples, 1)
        onsets = [i for i in range(1, len(env)) if env[i] > LEVEL / 2 >= env[i - 1]]
        self.assertEqual(len(onsets), len(self.BURSTS_MS))
        for found, placed in zip(onsets, self.BURSTS_MS):
            self.assertLessEqual(abs(found - placed), 1, (found, placed))
        first, gaps = find_gaps(samples)
        self.assertLessEqual(abs(first - self.BURSTS_MS[0]), 5)
        # The silence after each burst but the last ends where the next burst begins.
        for (start, length), placed in zip(gaps, self.BURSTS_MS[1:]):
            self.assertLessEqual(abs(start + length - placed), 5, (start, length, placed))


if __name__ == "__main__":
    unittest.main()
