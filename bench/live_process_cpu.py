#!/usr/bin/env python3
"""The main thread's CPU time per frame of a running qorcore.

Starts qorcore hosting a map on loopback with bots moving about in it, on
the X server of $DISPLAY, lets it settle, then reads the main thread's time
on a core (/proc/PID/task/PID/schedstat) between two of the program's own
frame-statistics lines, and the frames those lines count between them.

Usage: live_process_cpu.py QORCORE GAME_DIR WIDTHxHEIGHT [--seconds 30]
       [--port 41400] [--map Estate] [--bots 3] [--settle 15]
Prints one line: size, frames, seconds, main-thread CPU ms per frame, the
whole process's CPU ms per frame, and the frame times the log gives.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

FRAMES = re.compile(r"frames: (\d+) in ([0-9.]+) s, avg ([0-9.]+) ms, p99 ([0-9.]+) ms")


def thread_ns(pid, tid):
    with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
        return int(f.read().split()[0])


def process_ns(pid):
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            total += thread_ns(pid, tid)
        except OSError:
            pass
    return total


def main():
    p = argparse.ArgumentParser()
    p.add_argument("qorcore")
    p.add_argument("game_dir")
    p.add_argument("size")
    p.add_argument("--seconds", type=float, default=30)
    p.add_argument("--settle", type=float, default=15)
    p.add_argument("--port", default="41400")
    p.add_argument("--map", default="Estate")
    p.add_argument("--bots", default="3")
    p.add_argument("--extra", default="", help="more qorcore words, space separated")
    a = p.parse_args()

    user = tempfile.mkdtemp(prefix="qor-cpu-user-")
    log = os.path.join(user, "log.txt")
    env = dict(os.environ, XDG_DATA_HOME=user, SDL_AUDIO_DRIVER="dummy", SDL_RENDER_DRIVER="software")
    words = [a.qorcore, "--game-dir", a.game_dir, "--host", a.map, "--host-port", a.port, "--host-loopback",
             "--host-bots", a.bots, "--no-lan", "--no-zirv", "--no-gpu", "--size", a.size, "--frame-stats",
             "--log", log] + a.extra.split()
    proc = subprocess.Popen(words, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        # Each frame-statistics line covers about five seconds; the first
        # after the settling time opens the measured span, the one that
        # closes it is the first at least `seconds` later.
        start = None
        frames = 0
        times = []
        seen = 0
        deadline = time.time() + a.settle + a.seconds + 60
        while time.time() < deadline:
            if proc.poll() is not None:
                sys.exit(f"qorcore ended early ({proc.returncode}); see {log}")
            time.sleep(0.05)
            try:
                with open(log, errors="replace") as f:
                    lines = [m for m in (FRAMES.search(l) for l in f) if m]
            except OSError:
                continue
            if len(lines) <= seen:
                continue
            new = lines[seen:]
            seen = len(lines)
            now_ns = time.monotonic_ns()
            if start is None:
                if now_ns / 1e9 - proc_start < a.settle:
                    continue
                start = (now_ns, thread_ns(proc.pid, proc.pid), process_ns(proc.pid))
                continue
            for m in new:
                frames += int(m.group(1))
                times.append((float(m.group(3)), float(m.group(4))))
            if (now_ns - start[0]) / 1e9 >= a.seconds:
                main_ns = thread_ns(proc.pid, proc.pid) - start[1]
                all_ns = process_ns(proc.pid) - start[2]
                span = (now_ns - start[0]) / 1e9
                avg = sum(t[0] for t in times) / len(times)
                p99 = max(t[1] for t in times)
                print(f"{a.size}: {frames} frames in {span:.1f} s, main thread {main_ns / 1e6 / frames:.3f} ms/frame, "
                      f"process {all_ns / 1e6 / frames:.3f} ms/frame, frame time avg {avg:.2f} ms, "
                      f"worst window p99 {p99:.2f} ms")
                return
        sys.exit(f"no figures in time; see {log}")
    finally:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()


proc_start = time.monotonic_ns() / 1e9

if __name__ == "__main__":
    main()
