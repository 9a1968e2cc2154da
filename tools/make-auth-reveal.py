#!/usr/bin/env python3
"""Writes the login logo's reveal animations (assets/auth_logo_reveal_dark.json and
assets/auth_logo_reveal.json) from the still logos, and the start screen's brand animation
(assets/splash_screen.json) from the lock emblem.

A brand-gradient glow and ring open out from the middle, the lock tile pops in there and
slides to its place on the left, then the word mark wipes in beside it. The last frame is
the still logo itself, full width in the middle 0.369 band of the square frame, which is
where the login screen's crop ends.

The start screen's animation: the glow blooms in the brand gradient, a ring flies out of
it and the lock emblem pops in at the middle, settling at 60 % of the square frame.

Needs ImageMagick's `convert` (the dark logo is stored with 16-bit channels; 8 bits keep
the file small). Run from anywhere: tools/make-auth-reveal.py
"""
import base64
import json
import os
import subprocess

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
SIDE = 512
FPS = 60
FRAMES = 108  # 1.8 s
IMG_W, IMG_H = 960, 354
SCALE = SIDE / IMG_W * 100  # the logo spans the frame's width
# The still logo's columns: the lock tile ends before SPLIT, the word mark starts after it.
SPLIT = 289
TILE_CENTRE = (147, 177)
BLUE = [0x25 / 255, 0x63 / 255, 0xEB / 255]
VIOLET = [0x8B / 255, 0x5C / 255, 0xF6 / 255]

EASE_OUT = {"o": {"x": [0.0], "y": [0.0]}, "i": {"x": [0.58], "y": [1.0]}}
EASE_IN_OUT = {"o": {"x": [0.42], "y": [0.0]}, "i": {"x": [0.58], "y": [1.0]}}
OVERSHOOT = {"o": {"x": [0.3], "y": [0.0]}, "i": {"x": [0.4], "y": [1.0]}}


def still(v):
    return {"a": 0, "k": v}


def keys(*frames, ease=EASE_IN_OUT):
    """(frame, value) pairs; each key eases towards the next."""
    out = []
    for i, (t, v) in enumerate(frames):
        k = {"t": t, "s": v if isinstance(v, list) else [v]}
        if i + 1 < len(frames):
            k.update(ease)
        out.append(k)
    return {"a": 1, "k": out}


def transform(position, anchor=(0, 0), scale=still([100, 100, 100]), opacity=still(100), rotation=still(0)):
    return {
        "o": opacity,
        "r": rotation,
        "p": position if "a" in position else still(position),
        "a": still([anchor[0], anchor[1], 0]),
        "s": scale,
    }


def layer(index, name, kind, ks, frames=FRAMES, **extra):
    out = {"ddd": 0, "ind": index, "ty": kind, "nm": name, "sr": 1, "ks": ks, "ao": 0, "ip": 0, "op": frames,
           "st": 0, "bm": 0}
    out.update(extra)
    return out


def rect_path(x0, y0, x1, y1):
    return {"c": True, "i": [[0, 0]] * 4, "o": [[0, 0]] * 4, "v": [[x0, y0], [x1, y0], [x1, y1], [x0, y1]]}


def mask(path):
    return {"inv": False, "mode": "a", "pt": path, "o": still(100), "x": still(0), "nm": "window"}


def logo_png(name):
    src = os.path.join(ROOT, "assets", name)
    png = subprocess.run(["convert", src, "-depth", "8", "-strip", "PNG32:-"], check=True,
                         capture_output=True).stdout
    return "data:image/png;base64," + base64.b64encode(png).decode("ascii")


def reveal(image_name, glow_alpha):
    centre = [SIDE / 2, SIDE / 2, 0]
    tile_home = [SIDE / 2 + (TILE_CENTRE[0] - IMG_W / 2) * SCALE / 100, SIDE / 2, 0]
    s = SCALE
    # Layers are listed top first. The first frame already shows the glow's seed and the ring;
    # both stay inside the login screen's narrowing window, so its edges never cut them.
    tile = layer(
        1, "tile", 2,
        transform(keys((46, centre), (80, tile_home)), anchor=TILE_CENTRE,
                  scale=keys((6, [0, 0, 100]), (34, [s * 1.22, s * 1.22, 100]), (48, [s, s, 100]), ease=OVERSHOOT),
                  opacity=keys((6, 0), (22, 100), ease=EASE_OUT),
                  rotation=keys((6, -14), (48, 0), ease=EASE_OUT)),
        refId="logo", hasMask=True, masksProperties=[mask(still(rect_path(0, 0, SPLIT, IMG_H)))])
    word = layer(
        2, "word", 2,
        transform(keys((64, [SIDE / 2 + 18, SIDE / 2, 0]), (100, centre), ease=EASE_OUT), anchor=(IMG_W / 2, IMG_H / 2),
                  scale=still([s, s, 100]), opacity=keys((64, 0), (86, 100), ease=EASE_OUT)),
        refId="logo", hasMask=True,
        masksProperties=[mask(keys((64, [rect_path(SPLIT, 0, SPLIT + 1, IMG_H)]), (100, [rect_path(SPLIT, 0, IMG_W, IMG_H)])))])
    ring = layer(
        3, "ring", 4,
        transform(centre, scale=keys((0, [30, 30, 100]), (46, [150, 150, 100]), ease=EASE_OUT),
                  opacity=keys((0, 45), (12, 90), (46, 0), ease=EASE_OUT)),
        shapes=[{"ty": "gr", "nm": "ring", "it": [
            {"ty": "el", "d": 1, "s": still([200, 200]), "p": still([0, 0])},
            {"ty": "gs", "t": 1, "s": still([-100, -100]), "e": still([100, 100]),
             "g": {"p": 2, "k": still([0] + BLUE + [1] + VIOLET)},
             "o": still(100), "w": keys((0, 7), (46, 2), ease=EASE_OUT), "lc": 2, "lj": 2},
            {"ty": "tr", "p": still([0, 0]), "a": still([0, 0]), "s": still([100, 100]), "r": still(0), "o": still(100)},
        ]}])
    glow = layer(
        4, "glow", 4,
        transform(centre, scale=keys((0, [25, 25, 100]), (36, [100, 100, 100]), (104, [55, 55, 100]), ease=EASE_OUT),
                  opacity=keys((0, glow_alpha * 0.4), (20, glow_alpha), (62, glow_alpha * 0.8), (104, 0))),
        shapes=[{"ty": "gr", "nm": "glow", "it": [
            {"ty": "el", "d": 1, "s": still([340, 340]), "p": still([0, 0])},
            {"ty": "gf", "t": 2, "s": still([0, 0]), "e": still([170, 0]), "h": still(0), "a": still(0), "r": 1,
             "g": {"p": 3, "k": still([0] + VIOLET + [0.45] + BLUE + [1] + BLUE + [0, 0.55, 0.5, 0.3, 1, 0])},
             "o": still(100)},
            {"ty": "tr", "p": still([0, 0]), "a": still([0, 0]), "s": still([100, 100]), "r": still(0), "o": still(100)},
        ]}])
    return {
        "v": "5.7.0", "nm": "auth logo reveal", "fr": FPS, "ip": 0, "op": FRAMES, "w": SIDE, "h": SIDE, "ddd": 0,
        "assets": [{"id": "logo", "w": IMG_W, "h": IMG_H, "u": "", "p": logo_png(image_name), "e": 1}],
        "layers": [tile, word, ring, glow],
    }


SPLASH_FRAMES = 102  # 1.7 s
EMBLEM = 256  # app_logo.png is square


def ring_shape(width):
    return [{"ty": "gr", "nm": "ring", "it": [
        {"ty": "el", "d": 1, "s": still([200, 200]), "p": still([0, 0])},
        {"ty": "gs", "t": 1, "s": still([-100, -100]), "e": still([100, 100]),
         "g": {"p": 2, "k": still([0] + BLUE + [1] + VIOLET)},
         "o": still(100), "w": width, "lc": 2, "lj": 2},
        {"ty": "tr", "p": still([0, 0]), "a": still([0, 0]), "s": still([100, 100]), "r": still(0), "o": still(100)},
    ]}]


def glow_shape(diameter):
    return [{"ty": "gr", "nm": "glow", "it": [
        {"ty": "el", "d": 1, "s": still([diameter, diameter]), "p": still([0, 0])},
        {"ty": "gf", "t": 2, "s": still([0, 0]), "e": still([diameter / 2, 0]), "h": still(0), "a": still(0), "r": 1,
         "g": {"p": 3, "k": still([0] + VIOLET + [0.5] + BLUE + [1] + BLUE + [0, 0.9, 0.6, 0.55, 1, 0])},
         "o": still(100)},
        {"ty": "tr", "p": still([0, 0]), "a": still([0, 0]), "s": still([100, 100]), "r": still(0), "o": still(100)},
    ]}]


def splash():
    n = SPLASH_FRAMES
    centre = [SIDE / 2, SIDE / 2, 0]
    s = SIDE * 0.6 / EMBLEM * 100  # the settled emblem spans 60 % of the frame
    emblem = layer(
        1, "emblem", 2,
        transform(centre, anchor=(EMBLEM / 2, EMBLEM / 2),
                  scale=keys((10, [0, 0, 100]), (40, [s * 1.15, s * 1.15, 100]), (58, [s, s, 100]), ease=OVERSHOOT),
                  opacity=keys((10, 0), (26, 100), ease=EASE_OUT),
                  rotation=keys((10, -18), (58, 0), ease=EASE_OUT)),
        frames=n, refId="emblem")
    ring = layer(
        2, "ring", 4,
        transform(centre, scale=keys((4, [40, 40, 100]), (54, [230, 230, 100]), ease=EASE_OUT),
                  opacity=keys((4, 0), (14, 90), (54, 0), ease=EASE_OUT)),
        frames=n, shapes=ring_shape(keys((4, 8), (54, 2), ease=EASE_OUT)))
    glow = layer(
        3, "glow", 4,
        transform(centre, scale=keys((0, [20, 20, 100]), (40, [100, 100, 100]), (n, [85, 85, 100]), ease=EASE_OUT),
                  opacity=keys((0, 0), (24, 100), (n, 70))),
        frames=n, shapes=glow_shape(500))
    return {
        "v": "5.7.0", "nm": "splash screen", "fr": FPS, "ip": 0, "op": n, "w": SIDE, "h": SIDE, "ddd": 0,
        "assets": [{"id": "emblem", "w": EMBLEM, "h": EMBLEM, "u": "", "p": logo_png("app_logo.png"), "e": 1}],
        "layers": [emblem, ring, glow],
    }


def write(out, animation):
    with open(os.path.join(ROOT, "assets", out), "w") as f:
        json.dump(animation, f, separators=(",", ":"))
        f.write("\n")


def main():
    for out, image, glow in (("auth_logo_reveal_dark.json", "auth_logo.png", 70),
                             ("auth_logo_reveal.json", "auth_logo_2.png", 45)):
        write(out, reveal(image, glow))
    write("splash_screen.json", splash())


if __name__ == "__main__":
    main()
