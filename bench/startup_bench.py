#!/usr/bin/env python3
"""Whole processes side by side: saverpack render against a peer process, in one run.

Each case runs its subject and its peer in turns (subject, peer, subject, peer, ...), so
that both meet the same load on a shared machine, and records each process's processor
time (user + system, from wait4) and wall time. The ratio of a case is subject / peer of
the fastest processor time of each side, the time the work takes when nothing interferes;
the medians of the wall times are printed beside it. Exits 1 when a ratio misses its goal.

Usage: startup_bench.py SAVERPACK INPUTS [ROUNDS]
INPUTS is the folder that startup_savers wrote: One, Show and photo-NN.jpg.
"""
import os
import statistics
import sys
import time

SCREEN = "1920x1080"


def run(argv):
    """Runs one process with its output dropped; returns (processor ms, wall ms, peak KiB)."""
    devnull = os.open(os.devnull, os.O_WRONLY)
    start = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        os.dup2(devnull, 1)
        os.dup2(devnull, 2)
        try:
            os.execvp(argv[0], argv)
        finally:
            os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    wall = (time.perf_counter() - start) * 1e3
    os.close(devnull)
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        sys.exit(f"failed: {' '.join(argv)}")
    return (usage.ru_utime + usage.ru_stime) * 1e3, wall, usage.ru_maxrss


def run_all(commands):
    """Runs the commands one after the other as one timed unit (a peer of several processes)."""
    cpu = wall = peak = 0
    for argv in commands:
        c, w, p = run(argv)
        cpu, wall, peak = cpu + c, wall + w, max(peak, p)
    return cpu, wall, peak


class Case:
    def __init__(self, name, subject, peer, per, goal, note):
        self.name, self.subject, self.peer, self.per, self.goal, self.note = name, subject, peer, per, goal, note
        self.times = {"subject": [], "peer": []}

    def measure(self, rounds):
        run_all(self.subject), run_all(self.peer)  # warm the page cache; not counted
        for _ in range(rounds):
            self.times["subject"].append(run_all(self.subject))
            self.times["peer"].append(run_all(self.peer))

    def best_cpu(self, side):
        return min(t[0] for t in self.times[side]) / self.per

    def median_wall(self, side):
        return statistics.median(t[1] for t in self.times[side]) / self.per

    def ratio(self):
        return self.best_cpu("subject") / self.best_cpu("peer")


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    saverpack, inputs = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) == 4 else 10
    photos = sorted(os.path.join(inputs, f) for f in os.listdir(inputs) if f.startswith("photo-"))
    one, show = os.path.join(inputs, "One"), os.path.join(inputs, "Show")
    djpeg = lambda photo: ["djpeg", "-scale", "1/2", "-bmp", "-outfile", os.devnull, photo]
    render = lambda saver, ticks: [saverpack, "render", saver, "--screen", SCREEN, "--ticks", str(ticks)]

    cases = [
        Case("slide", [render(one, 1)], [djpeg(photos[0])], 1, 1.3,
             "one 24 MP JPEG slide, whole process: render --ticks 1 / djpeg -scale 1/2"),
        Case("start", [render(one, 0)], [[saverpack, "--help"]], 1, 1.3,
             "engine start: render --ticks 0 / saverpack --help"),
        Case("show", [render(show, len(photos))], [djpeg(p) for p in photos], len(photos), 1.2,
             f"{len(photos)}-slide sequential show, per slide: render --ticks {len(photos)} / one djpeg per picture"),
    ]
    print(f"screen {SCREEN}; {rounds} rounds, subject and peer in turns; ms of processor time (fastest run)")
    for case in cases:
        case.measure(max(3, rounds // 2) if case.name == "show" else rounds)

    print(f"\n{'case':<6} {'subject ms':>11} {'peer ms':>9} {'ratio':>6} {'goal':>5}   "
          f"{'wall: subject':>13} {'peer':>6} {'ratio':>6}   peak KiB   what")
    missed = 0
    for c in cases:
        ok = c.ratio() <= c.goal
        missed += not ok
        wall_ratio = c.median_wall("subject") / c.median_wall("peer")
        peak = max(t[2] for t in c.times["subject"])
        print(f"{c.name:<6} {c.best_cpu('subject'):>11.1f} {c.best_cpu('peer'):>9.1f} {c.ratio():>6.2f} {c.goal:>5.1f}"
              f"{'' if ok else ' MISSED'}   {c.median_wall('subject'):>13.1f} {c.median_wall('peer'):>6.1f}"
              f" {wall_ratio:>6.2f}   {peak:>8}   {c.note}")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
