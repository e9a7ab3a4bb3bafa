#!/usr/bin/env python3
"""Score of one engine in fastchess outputs: W/L/D, score, Elo difference
with a 95% interval from the game results (trinomial).
Usage: score.py NAME FILE...   (NAME as the games name it, e.g. larkspur-1050;
a NAME ending in '*' matches every name that begins with the rest)"""
import math
import re
import sys

def score(name, path):
    w = l = d = 0
    for m in re.finditer(r"^Finished game \d+ \((\S+) vs (\S+)\): (\S+)", open(path).read(), re.M):
        white, black, res = m.groups()
        ours = (lambda n: n.startswith(name[:-1])) if name.endswith("*") else (lambda n: n == name)
        if not ours(white) and not ours(black):
            continue
        lark_white = ours(white)
        if res == "1/2-1/2":
            d += 1
        elif (res == "1-0") == lark_white:
            w += 1
        elif res in ("1-0", "0-1"):
            l += 1
    n = w + l + d
    if n == 0:
        return None
    s = (w + d / 2) / n
    var = (w * (1 - s) ** 2 + l * s ** 2 + d * (0.5 - s) ** 2) / n
    se = math.sqrt(var / n)
    def elo(p):
        p = min(max(p, 1e-3), 1 - 1e-3)
        return -400 * math.log10(1 / p - 1)
    return w, l, d, n, s, elo(s), elo(s - 1.96 * se), elo(s + 1.96 * se)

for path in sys.argv[2:]:
    r = score(sys.argv[1], path)
    if r:
        w, l, d, n, s, e, lo, hi = r
        print(f"{path}: W{w} L{l} D{d} n={n} score={s:.3f} elo={e:+.0f} [{lo:+.0f},{hi:+.0f}] (±{(hi-lo)/2:.0f})")
