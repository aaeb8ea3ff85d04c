#!/usr/bin/env python3
"""Real clients behind one address: separate qorcore processes join a
dedicated host on loopback at once, on the X server of $DISPLAY.

Starts `qorcore --host MAP --host-loopback --dedicated`, then COUNT clients
`--connect 127.0.0.1:PORT --no-lan --no-zirv`, each with a user folder and a
log of its own, waits, and counts from the clients' logs how many heard the
host's answer to their hello (known as this system's clients: "zirivo
server: ...") and how many came into the game ("[in game] ...").

Usage: one_address_clients.py QORCORE GAME_DIR [--clients 3] [--port 44810]
       [--map Estate] [--seconds 15]
Prints one line: clients, answered, in game.
"""

import argparse
import os
import subprocess
import tempfile
import time


def main():
    p = argparse.ArgumentParser()
    p.add_argument("qorcore")
    p.add_argument("game_dir")
    p.add_argument("--clients", type=int, default=3)
    p.add_argument("--port", default="44810")
    p.add_argument("--map", default="Estate")
    p.add_argument("--seconds", type=float, default=15)
    a = p.parse_args()

    top = tempfile.mkdtemp(prefix="qor-one-address-")
    procs = []

    def start(name, words, extra_env=None):
        user = os.path.join(top, name)
        os.makedirs(user)
        env = dict(os.environ, XDG_DATA_HOME=user, SDL_AUDIO_DRIVER="dummy", **(extra_env or {}))
        log = os.path.join(user, "log.txt")
        procs.append(subprocess.Popen([a.qorcore, "--game-dir", a.game_dir] + words + ["--log", log], env=env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        return log

    try:
        start("host", ["--host", a.map, "--host-port", a.port, "--host-loopback", "--dedicated", "--no-lan",
                       "--no-zirv"])
        time.sleep(4)
        logs = [start(f"client{i}", ["--connect", "127.0.0.1:" + a.port, "--no-lan", "--no-zirv", "--no-gpu",
                                     "--size", "640x480"], {"SDL_RENDER_DRIVER": "software"})
                for i in range(a.clients)]
        time.sleep(a.seconds)
        answered = in_game = 0
        for log in logs:
            try:
                with open(log, errors="replace") as f:
                    text = f.read()
            except OSError:
                continue
            answered += "zirivo server:" in text
            in_game += "[in game]" in text
        print(f"clients {a.clients}, answered {answered}, in game {in_game}")
    finally:
        for proc in reversed(procs):
            proc.terminate()
        for proc in procs:
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()


if __name__ == "__main__":
    main()
