#!/usr/bin/env bash
# Makes the Velk board's celebration: the sound assets/audios/congratulations.mp3 (sox, with
# libsox-fmt-mp3) and the nine Lottie animations assets/lottie/congratulations{1,2,3,7,8,9,10,11,13}.json
# (python3, from fixed seeds, so a rerun gives the same files). The files are committed; run
# this only to remake them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# A short fanfare: C5 E5 G5 rising, then a held C6 chord with a bright overtone.
i=0
for f in 523.25 659.25 783.99; do
  sox -n -r 44100 -c 1 "$tmp/n$i.wav" synth 0.11 sine "$f" sine "$(python3 -c "print($f*2)")" remix - \
    fade q 0.005 0.11 0.05 gain -10
  i=$((i + 1))
done
sox -n -r 44100 -c 1 "$tmp/chord.wav" synth 0.9 sine 1046.5 sine 1318.5 sine 1568 sine 2093 remix - \
  fade q 0.01 0.9 0.7 gain -12
sox "$tmp/n0.wav" "$tmp/n1.wav" "$tmp/n2.wav" "$tmp/chord.wav" -C 128 "$root/assets/audios/congratulations.mp3"

mkdir -p "$root/assets/lottie"
python3 - "$root/assets/lottie" <<'PY'
import json, math, random, sys

out = sys.argv[1]
W = H = 400
FR = 30
OP = 60  # two seconds

PALETTES = [
    [(0.98, 0.36, 0.42), (1.0, 0.76, 0.30), (0.33, 0.78, 0.55), (0.28, 0.60, 0.96), (0.70, 0.45, 0.92)],
    [(1.0, 0.55, 0.0), (1.0, 0.84, 0.0), (1.0, 0.33, 0.33)],
    [(0.20, 0.70, 0.90), (0.55, 0.85, 0.98), (0.95, 0.95, 1.0)],
    [(0.96, 0.45, 0.70), (0.99, 0.70, 0.80), (0.80, 0.30, 0.55)],
    [(0.35, 0.80, 0.45), (0.75, 0.92, 0.40), (1.0, 0.85, 0.30)],
]

def static(v):
    return {"a": 0, "k": v}

def keyed(frames):
    """frames: list of (t, value list); linear-ish easing, each key holds start and end."""
    ks = []
    for n, (t, v) in enumerate(frames):
        k = {"t": t, "s": v}
        if n + 1 < len(frames):
            k["e"] = frames[n + 1][1]
            dim = len(v)
            k["i"] = {"x": [0.4] * dim, "y": [1.0] * dim}
            k["o"] = {"x": [0.6] * dim, "y": [0.0] * dim}
        ks.append(k)
    return {"a": 1, "k": ks}

def fill(rgb):
    return {"ty": "fl", "c": static([rgb[0], rgb[1], rgb[2], 1]), "o": static(100), "r": 1, "nm": "fill"}

def stroke(rgb, width):
    return {"ty": "st", "c": static([rgb[0], rgb[1], rgb[2], 1]), "o": static(100), "w": static(width),
            "lc": 2, "lj": 2, "nm": "stroke"}

def group(items):
    tr = {"ty": "tr", "p": static([0, 0]), "a": static([0, 0]), "s": static([100, 100]), "r": static(0),
          "o": static(100), "sk": static(0), "sa": static(0), "nm": "transform"}
    return {"ty": "gr", "it": items + [tr], "nm": "group"}

def rect(w, h, r=1):
    return {"ty": "rc", "d": 1, "s": static([w, h]), "p": static([0, 0]), "r": static(r), "nm": "rect"}

def ellipse(w, h):
    return {"ty": "el", "d": 1, "s": static([w, h]), "p": static([0, 0]), "nm": "ellipse"}

def star(points, outer, inner):
    return {"ty": "sr", "d": 1, "sy": 1, "pt": static(points), "p": static([0, 0]), "r": static(0),
            "ir": static(inner), "is": static(0), "or": static(outer), "os": static(0), "nm": "star"}

def layer(ind, shapes, pos, rot=None, scale=None, opacity=None, start=0):
    ks = {
        "o": opacity if opacity else static(100),
        "r": rot if rot else static(0),
        "p": pos,
        "a": static([0, 0, 0]),
        "s": scale if scale else static([100, 100, 100]),
    }
    return {"ddd": 0, "ind": ind, "ty": 4, "nm": "piece%d" % ind, "sr": 1, "ks": ks, "ao": 0,
            "shapes": shapes, "ip": start, "op": OP, "st": 0, "bm": 0}

def fade_out(start, end):
    return keyed([(0, [100]), (start, [100]), (end, [0])])

def piece_shape(kind, rng, color):
    if kind == "rect":
        return [group([rect(rng.uniform(8, 16), rng.uniform(4, 8)), fill(color)])]
    if kind == "dot":
        d = rng.uniform(6, 14)
        return [group([ellipse(d, d), fill(color)])]
    if kind == "star":
        o = rng.uniform(8, 16)
        return [group([star(5, o, o * 0.45), fill(color)])]
    if kind == "ring":
        d = rng.uniform(12, 22)
        return [group([ellipse(d, d), stroke(color, 3)])]
    raise ValueError(kind)

def burst(rng, palette, count, kinds, cx=200, cy=200, reach=(120, 190), start=0, gravity=60):
    layers = []
    for n in range(count):
        a = rng.uniform(0, 2 * math.pi)
        d = rng.uniform(*reach)
        end = [cx + math.cos(a) * d, cy + math.sin(a) * d + gravity, 0]
        mid = [cx + math.cos(a) * d * 0.8, cy + math.sin(a) * d * 0.8, 0]
        t0 = start
        pos = keyed([(t0, [cx, cy, 0]), (t0 + 18, mid), (OP, end)])
        spin = rng.choice([-1, 1]) * rng.uniform(180, 720)
        layers.append(layer(0, piece_shape(rng.choice(kinds), rng, rng.choice(palette)), pos,
                            rot=keyed([(t0, [0]), (OP, [spin])]), opacity=fade_out(OP - 18, OP), start=t0))
    return layers

def fall(rng, palette, count, kinds):
    layers = []
    for n in range(count):
        x = rng.uniform(10, W - 10)
        drift = rng.uniform(-50, 50)
        t0 = int(rng.uniform(0, 20))
        pos = keyed([(t0, [x, -20, 0]), (OP, [x + drift, H + 20, 0])])
        spin = rng.choice([-1, 1]) * rng.uniform(180, 540)
        layers.append(layer(0, piece_shape(rng.choice(kinds), rng, rng.choice(palette)), pos,
                            rot=keyed([(t0, [0]), (OP, [spin])]), start=t0))
    return layers

def rise(rng, palette, count):
    layers = []
    for n in range(count):
        x = rng.uniform(30, W - 30)
        t0 = int(rng.uniform(0, 24))
        w = rng.uniform(26, 40)
        color = rng.choice(palette)
        shapes = [group([ellipse(w, w * 1.2), fill(color)]),
                  group([rect(2, 30, 0), fill((0.6, 0.6, 0.6))])]
        # the string hangs below the balloon
        shapes[1]["it"][-1]["p"] = static([0, w * 0.6 + 15])
        pos = keyed([(t0, [x, H + 40, 0]), (OP, [x + rng.uniform(-30, 30), -60, 0])])
        layers.append(layer(0, shapes, pos, rot=keyed([(t0, [-8]), (t0 + 20, [8]), (OP, [-6])]), start=t0))
    return layers

def rings(rng, palette, count):
    layers = []
    for n in range(count):
        t0 = n * 6
        cx, cy = rng.uniform(120, 280), rng.uniform(120, 280)
        shapes = [group([ellipse(40, 40), stroke(rng.choice(palette), 6)])]
        scale = keyed([(t0, [20, 20, 100]), (min(OP, t0 + 36), [400, 400, 100])])
        layers.append(layer(0, shapes, static([cx, cy, 0]), scale=scale,
                            opacity=keyed([(t0, [100]), (min(OP, t0 + 36), [0])]), start=t0))
    return layers

def big_star(rng, palette):
    shapes = [group([star(5, 90, 40), fill(palette[0])]), group([star(5, 60, 26), fill(palette[1 % len(palette)])])]
    scale = keyed([(0, [0, 0, 100]), (14, [120, 120, 100]), (22, [100, 100, 100]), (OP, [100, 100, 100])])
    return [layer(0, shapes, static([200, 200, 0]), rot=keyed([(0, [-30]), (OP, [30])]), scale=scale,
                  opacity=fade_out(OP - 12, OP))]

def rays(rng, palette, count):
    layers = []
    for n in range(count):
        a = 360.0 * n / count
        shapes = [group([rect(10, 150, 5), fill(palette[n % len(palette)])])]
        shapes[0]["it"][-1]["p"] = static([0, -110])
        layers.append(layer(0, shapes, static([200, 200, 0]), rot=keyed([(0, [a]), (OP, [a + 90])]),
                            scale=keyed([(0, [0, 0, 100]), (16, [100, 100, 100]), (OP, [100, 100, 100])]),
                            opacity=fade_out(OP - 15, OP)))
    return layers

def build(number, seed, make):
    rng = random.Random(seed)
    layers = make(rng)
    for i, l in enumerate(layers):
        l["ind"] = i + 1
        l["nm"] = "piece%d" % (i + 1)
    doc = {"v": "5.5.2", "fr": FR, "ip": 0, "op": OP, "w": W, "h": H, "nm": "congratulations%d" % number,
           "ddd": 0, "assets": [], "layers": layers}
    with open("%s/congratulations%d.json" % (out, number), "w") as f:
        json.dump(doc, f, separators=(",", ":"))
        f.write("\n")

build(1, 101, lambda r: burst(r, PALETTES[0], 36, ["rect", "dot"]))
build(2, 102, lambda r: fall(r, PALETTES[0], 40, ["rect", "dot", "star"]))
build(3, 103, lambda r: rise(r, PALETTES[3] + PALETTES[2], 9))
build(7, 107, lambda r: rings(r, PALETTES[2] + PALETTES[0], 8))
build(8, 108, lambda r: burst(r, PALETTES[1], 20, ["star"], 130, 150, (60, 110), 0, 30)
      + burst(r, PALETTES[0], 20, ["dot"], 270, 170, (60, 110), 12, 30)
      + burst(r, PALETTES[4], 20, ["rect"], 200, 260, (60, 110), 24, 30))
build(9, 109, lambda r: big_star(r, PALETTES[1]) + burst(r, PALETTES[1], 24, ["dot", "star"], reach=(140, 190)))
build(10, 110, lambda r: rays(r, PALETTES[1] + PALETTES[0], 12) + big_star(r, [(1.0, 0.84, 0.0), (1.0, 1.0, 1.0)]))
build(11, 111, lambda r: fall(r, PALETTES[4] + PALETTES[3], 34, ["dot", "ring"]))
build(13, 113, lambda r: burst(r, PALETTES[0], 28, ["ring", "star", "rect"], reach=(100, 200), gravity=90)
      + rings(r, PALETTES[0], 4))
PY
