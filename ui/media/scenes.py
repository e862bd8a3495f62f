#!/usr/bin/env python3
"""Writes the launcher's artwork as SVG: the backdrops, the tool icon and the frames of the
play loop. make-media.sh turns them into JPEG, PNG and MP4. Every random choice is seeded, so
the same script always draws the same pictures."""
import math
import random
import sys
from pathlib import Path

LOOP_FRAMES = 255  # 8.5 s at 30 frames per second


def svg(w, h, body, defs=""):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">'
            f"<defs>{defs}</defs>{body}</svg>\n")


def vgrad(gid, stops, x2=0, y2=1):
    s = "".join(f'<stop offset="{o}" stop-color="{c}"{"" if a is None else f" stop-opacity={chr(34)}{a}{chr(34)}"}/>'
                for o, c, a in ((st + (None,))[:3] for st in stops))
    return f'<linearGradient id="{gid}" x1="0" y1="0" x2="{x2}" y2="{y2}">{s}</linearGradient>'


def rgrad(gid, stops, cx=.5, cy=.5, r=.5):
    s = "".join(f'<stop offset="{o}" stop-color="{c}" stop-opacity="{a}"/>' for o, c, a in stops)
    return f'<radialGradient id="{gid}" cx="{cx}" cy="{cy}" r="{r}">{s}</radialGradient>'


BLUR = "".join(f'<filter id="b{n}" x="-50%" y="-50%" width="200%" height="200%">'
               f'<feGaussianBlur stdDeviation="{n}"/></filter>' for n in (1, 2, 4, 8, 16, 30, 60))


# ---------------------------------------------------------------- night avenue (Benchmark, Console)
def night_avenue():
    W, H = 1800, 1012
    rnd = random.Random(5)
    vx, vy = 930, 520
    defs = BLUR + vgrad("sky", [(0, "#07060f"), (.55, "#1b1436"), (1, "#5a2a5e")]) \
        + vgrad("road", [(0, "#2a1c33"), (1, "#07050a")]) \
        + rgrad("haze", [(0, "#ff6fa8", .55), (.5, "#7b3f8f", .18), (1, "#000", 0)], cy=.5)
    out = [f'<rect width="{W}" height="{H}" fill="url(#sky)"/>',
           f'<ellipse cx="{vx}" cy="{vy}" rx="700" ry="260" fill="url(#haze)"/>']
    # far skyline
    x = 0
    while x < W:
        w = rnd.randint(40, 110)
        h = rnd.randint(60, 240) * (1 - abs(x - vx) / W)
        out.append(f'<rect x="{x}" y="{vy - h}" width="{w + 2}" height="{h + 4}" fill="#120d1f" opacity=".9"/>')
        x += w
    # the two walls of towers, converging on the vanishing point
    for side in (-1, 1):
        for i in range(9):
            t0, t1 = i / 9, (i + 1) / 9
            ease = lambda t: t ** 1.7
            xa = vx + side * (60 + ease(1 - t0) * 1100)
            xb = vx + side * (60 + ease(1 - t1) * 1100)
            top_a = vy - 60 - ease(1 - t0) * rnd.randint(700, 1100)
            top_b = vy - 50 - ease(1 - t1) * rnd.randint(600, 1000)
            base_a = vy + ease(1 - t0) * 520
            base_b = vy + ease(1 - t1) * 520
            shade = ["#0b0814", "#0e0a19", "#110c1e"][i % 3]
            out.append(f'<polygon points="{xa},{top_a} {xb},{top_b} {xb},{base_b} {xa},{base_a}" fill="{shade}"/>')
            # Windows by floor: most of a tower is dark, a few floors are lit along runs of
            # offices in one colour of light, as a street at night looks.
            warm = rnd.random() < .7
            colours = ["#ffc98a", "#ffdca8"] if warm else ["#a8d8ff", "#cfe6ff"]
            cols = max(2, int(abs(xa - xb) / 18))
            rows = max(3, int((base_a - top_a) / 30))
            for r in range(rows):
                floor = rnd.random()
                if floor > .42:
                    continue
                lit_share = .85 if floor < .1 else .35
                run = 0
                for c in range(cols):
                    if run == 0 and rnd.random() < lit_share:
                        run = rnd.randint(1, 5)
                    if run == 0:
                        continue
                    run -= 1
                    u0, u1 = (c + .12) / cols, (c + .88) / cols
                    fy = (r + .25) / rows
                    fh = .5 / rows
                    corners = []
                    for u, f in ((u0, fy), (u1, fy), (u1, fy + fh), (u0, fy + fh)):
                        px = xa + (xb - xa) * u
                        ytop = top_a + (top_b - top_a) * u
                        ybase = base_a + (base_b - base_a) * u
                        corners.append(f"{px:.1f},{ytop + (ybase - ytop) * f:.1f}")
                    if float(corners[2].split(",")[1]) > base_a - 30 * (1 - t0):
                        continue
                    out.append(f'<polygon points="{" ".join(corners)}" fill="{rnd.choice(colours)}" '
                               f'opacity="{rnd.uniform(.35, .75):.2f}"/>')
            # a red light on the roof
            out.append(f'<circle cx="{xa:.0f}" cy="{top_a + 6:.0f}" r="{2 + 4 * (1 - t0):.1f}" fill="#ff4f6a" opacity=".8"/>')
    # road and its light trails
    out.append(f'<polygon points="{vx - 40},{vy} {vx + 40},{vy} {W + 400},{H} {-400},{H}" fill="url(#road)"/>')
    trails = []
    for lane, colour in ((-.55, "#ff3355"), (-.3, "#ff5a4a"), (.3, "#fff1d6"), (.55, "#ffe2b0")):
        for k in range(3):
            spread = lane * (1 + k * .06)
            trails.append(f'<path d="M{vx + lane * 30},{vy + 4} L{vx + spread * 1500},{H + 40}" '
                          f'stroke="{colour}" stroke-width="{3 + k * 3}" opacity="{.7 - k * .2}" fill="none"/>')
    out.append(f'<g filter="url(#b2)">{"".join(trails)}</g>')
    # street lamps and the bokeh of distant signs
    lamps = []
    for side in (-1, 1):
        for i in range(14):
            t = (i / 14) ** 1.6
            lx = vx + side * (80 + t * 1000)
            ly = vy - 30 - t * 300
            r = 3 + t * 16
            lamps.append(f'<circle cx="{lx:.0f}" cy="{ly:.0f}" r="{r * 3:.0f}" fill="#ffb46b" opacity=".12"/>')
            lamps.append(f'<circle cx="{lx:.0f}" cy="{ly:.0f}" r="{r:.0f}" fill="#ffd9a8" opacity=".9"/>')
    out.append(f'<g filter="url(#b4)">{"".join(lamps)}</g>')
    bokeh = []
    for _ in range(26):
        bx, by = rnd.uniform(0, W), rnd.uniform(100, 820)
        colour = rnd.choice(["#ff4f8b", "#5aa8ff", "#ffb36b", "#b46bff", "#ff7a5a"])
        bokeh.append(f'<circle cx="{bx:.0f}" cy="{by:.0f}" r="{rnd.uniform(8, 46):.0f}" fill="{colour}" '
                     f'opacity="{rnd.uniform(.06, .2):.2f}"/>')
    out.append(f'<g filter="url(#b16)">{"".join(bokeh)}</g>')
    return svg(W, H, "".join(out), defs)


# ---------------------------------------------------------------- everglades (PC Setup)
def everglades():
    W, H = 1800, 1012
    rnd = random.Random(7)
    horizon = 560
    defs = BLUR + vgrad("sky", [(0, "#2f4a5a"), (.45, "#7d8f8e"), (.8, "#e2b38c"), (1, "#f3c99a")]) \
        + vgrad("water", [(0, "#d9a987"), (.25, "#7c857f"), (1, "#1c2a2e")]) \
        + rgrad("sun", [(0, "#fff1d2", .95), (.25, "#ffd6a0", .55), (1, "#ffb37a", 0)])
    out = [f'<rect width="{W}" height="{horizon}" fill="url(#sky)"/>',
           f'<circle cx="1260" cy="{horizon - 40}" r="320" fill="url(#sun)"/>',
           f'<rect y="{horizon}" width="{W}" height="{H - horizon}" fill="url(#water)"/>']

    def cypress(cx, base, hgt, r):
        """A bald cypress in silhouette: a trunk flared at the water line, a few branches that
        lean out and up, each ending in a flat, ragged crown of needles with moss hanging below."""
        parts = []
        flare = hgt * .09
        top = base - hgt
        sway = r.uniform(-.06, .06) * hgt
        # the trunk: a wide, fluted foot narrowing into a straight bole
        parts.append(
            f'M{cx - flare:.1f},{base} C{cx - flare * .35:.1f},{base - hgt * .08:.1f} {cx - hgt * .018:.1f},{base - hgt * .2:.1f} '
            f'{cx - hgt * .014 + sway * .5:.1f},{base - hgt * .55:.1f} L{cx + sway - hgt * .006:.1f},{top + hgt * .08:.1f} '
            f'L{cx + sway + hgt * .006:.1f},{top + hgt * .08:.1f} L{cx + hgt * .014 + sway * .5:.1f},{base - hgt * .55:.1f} '
            f'C{cx + hgt * .018:.1f},{base - hgt * .2:.1f} {cx + flare * .35:.1f},{base - hgt * .08:.1f} {cx + flare:.1f},{base}Z')
        crowns = []
        for k in range(r.randint(4, 6)):
            t = .42 + k / 6 * .55 + r.uniform(-.03, .03)
            y0 = base - hgt * t
            x0 = cx + sway * t
            side = -1 if k % 2 else 1
            reach = hgt * r.uniform(.12, .26) * (1.15 - t * .5)
            x1, y1 = x0 + side * reach, y0 - reach * r.uniform(.25, .5)
            thick = max(1.2, hgt * .008 * (1.2 - t * .6))
            parts.append(f'M{x0:.1f},{y0 + thick:.1f} Q{x0 + side * reach * .5:.1f},{y0 - reach * .05:.1f} {x1:.1f},{y1:.1f} '
                         f'L{x1:.1f},{y1 - thick:.1f} Q{x0 + side * reach * .5:.1f},{y0 - reach * .05 - thick * 2:.1f} {x0:.1f},{y0 - thick:.1f}Z')
            crowns.append((x1, y1, reach * r.uniform(.9, 1.4)))
        crowns.append((cx + sway, top + hgt * .06, hgt * r.uniform(.14, .2)))
        moss = []
        for x1, y1, w in crowns:
            # a flat pad: a row of small overlapping tufts, thicker in the middle
            n = max(6, int(w / 4))
            for i in range(n):
                u = (i + .5) / n * 2 - 1
                tx = x1 + u * w * .55 + r.uniform(-2, 2)
                ty = y1 - (1 - u * u) * w * .1 + r.uniform(-1.5, 1.5)
                rw = w * r.uniform(.13, .22) * (1.1 - abs(u) * .5)
                parts.append(f'M{tx - rw:.1f},{ty:.1f} a{rw:.1f},{rw * .55:.1f} 0 1 0 {rw * 2:.1f},0 a{rw:.1f},{rw * .55:.1f} 0 1 0 {-rw * 2:.1f},0Z')
            # Spanish moss: thin strands that hang down and thin out
            for _ in range(r.randint(2, 5)):
                mx = x1 + r.uniform(-.45, .45) * w
                ml = w * r.uniform(.25, .7)
                mw = max(.8, w * .025)
                moss.append(f'M{mx - mw:.1f},{y1:.1f} Q{mx - mw * 2:.1f},{y1 + ml * .5:.1f} {mx + r.uniform(-2, 2):.1f},{y1 + ml:.1f} '
                            f'Q{mx + mw:.1f},{y1 + ml * .5:.1f} {mx + mw:.1f},{y1:.1f}Z')
        return "".join(parts), "".join(moss)

    def cypress_line(base, tone, op, height, count, seed):
        r = random.Random(seed)
        trees, moss = [], []
        # trees stand in loose groves, not evenly spread
        groves = [r.uniform(-50, W + 50) for _ in range(max(2, count // 4))]
        for _ in range(count):
            cx = r.choice(groves) + r.gauss(0, 110)
            t, m = cypress(cx, base + r.uniform(-2, 3), height * r.uniform(.6, 1.3), r)
            trees.append(t)
            moss.append(m)
        return (f'<path d="{"".join(trees)}" fill="{tone}" opacity="{op}"/>'
                f'<path d="{"".join(moss)}" fill="{tone}" opacity="{op * .7:.2f}"/>')

    layers = [(horizon, "#93a09a", .5, 80, 44, 1, 4), (horizon, "#62736f", .75, 130, 26, 2, 2), (horizon + 4, "#2c3a37", .95, 230, 12, 3, 1)]
    for base, tone, op, height, count, seed, blur in layers:
        trees = cypress_line(base, tone, op, height, count, seed)
        out.append(f'<g filter="url(#b{blur})">{trees}</g>')
        out.append(f'<g transform="translate(0 {2 * base}) scale(1 -1)" opacity=".35" filter="url(#b{blur * 2})">{trees}</g>')
    # ripples on the water
    ripples = []
    for i in range(60):
        y = horizon + 10 + (i / 60) ** 1.5 * (H - horizon)
        x = rnd.uniform(0, W)
        ripples.append(f'<rect x="{x:.0f}" y="{y:.0f}" width="{rnd.uniform(80, 420):.0f}" height="{1 + i / 25:.1f}" '
                       f'fill="#ffe3c4" opacity="{rnd.uniform(.08, .22):.2f}"/>')
    out.append(f'<g filter="url(#b1)">{"".join(ripples)}</g>')
    # sawgrass in the foreground
    grass = []
    for _ in range(900):
        gx = rnd.uniform(-20, W + 20)
        base = H + 10
        gh = rnd.uniform(90, 330) * (1.25 if gx < 500 or gx > 1350 else .6)
        lean = rnd.uniform(-40, 40)
        wdt = rnd.uniform(3, 8)
        tone = rnd.choice(["#0e1512", "#131c17", "#1a251e", "#0a0f0c"])
        grass.append(f'<path d="M{gx - wdt:.0f},{base} Q{gx + lean * .3:.0f},{base - gh * .6:.0f} {gx + lean:.0f},{base - gh:.0f} '
                     f'Q{gx + lean * .3 + wdt:.0f},{base - gh * .6:.0f} {gx + wdt:.0f},{base}Z" fill="{tone}"/>')
    out.append("".join(grass))
    # morning mist
    out.append(f'<g filter="url(#b30)"><rect x="-100" y="{horizon - 40}" width="{W + 200}" height="70" fill="#f6dcc0" opacity=".35"/></g>')
    return svg(W, H, "".join(out), defs)


# ---------------------------------------------------------------- causeway (Settings)
def causeway():
    W, H = 1800, 1012
    rnd = random.Random(11)
    horizon = 470
    defs = BLUR + vgrad("sky", [(0, "#0d1a3a"), (.5, "#3b3f76"), (.82, "#c9678a"), (1, "#ff9a6a")]) \
        + vgrad("sea", [(0, "#b66080"), (.18, "#4b3a68"), (1, "#0b0b1c")]) \
        + vgrad("deck", [(0, "#1a1426"), (1, "#07060c")], x2=1, y2=0)
    out = [f'<rect width="{W}" height="{horizon}" fill="url(#sky)"/>',
           f'<rect y="{horizon}" width="{W}" height="{H - horizon}" fill="url(#sea)"/>']
    clouds = []
    for _ in range(18):
        cy = rnd.uniform(120, horizon - 40)
        clouds.append(f'<ellipse cx="{rnd.uniform(0, W):.0f}" cy="{cy:.0f}" rx="{rnd.uniform(160, 520):.0f}" '
                      f'ry="{rnd.uniform(6, 18):.0f}" fill="#ffb0a0" opacity="{rnd.uniform(.12, .35):.2f}"/>')
    out.append(f'<g filter="url(#b8)">{"".join(clouds)}</g>')
    out.append(f'<rect x="0" y="{horizon - 6}" width="{W}" height="10" fill="#2a2240" opacity=".8" filter="url(#b2)"/>')
    # the causeway: from the lower left towards a point on the horizon
    px, py = 1420, horizon + 2
    out.append(f'<polygon points="-200,{H - 210} -200,{H - 120} {px},{py + 3} {px},{py}" fill="url(#deck)"/>')
    piers = []
    for i in range(46):
        t = (i / 46) ** 1.9
        x = px - (px + 200) * (1 - t)
        y0 = py + ((H - 120) - py) * (1 - t)
        piers.append(f'<rect x="{x:.1f}" y="{y0:.1f}" width="{max(1.2, 14 * (1 - t)):.1f}" height="{max(2, 90 * (1 - t)):.1f}" fill="#07060c"/>')
    out.append("".join(piers))
    lights, glints = [], []
    for i in range(40):
        t = (i / 40) ** 1.8
        x = px - (px + 200) * (1 - t)
        y = py - 4 + ((H - 230) - py) * (1 - t)
        r = 1.5 + 9 * (1 - t)
        lights.append(f'<circle cx="{x:.0f}" cy="{y:.0f}" r="{r * 4:.0f}" fill="#ffb26b" opacity=".15"/>'
                      f'<circle cx="{x:.0f}" cy="{y:.0f}" r="{r:.1f}" fill="#ffe0b0"/>')
        glints.append(f'<rect x="{x - r:.0f}" y="{y + 60 * (1 - t) + 20:.0f}" width="{r * 2:.0f}" height="{40 + 260 * (1 - t):.0f}" '
                      f'fill="#ffc48a" opacity="{.12 + .2 * (1 - t):.2f}"/>')
    out.append(f'<g filter="url(#b4)">{"".join(glints)}</g>')
    out.append(f'<g filter="url(#b1)">{"".join(lights)}</g>')
    waves = []
    for i in range(120):
        y = horizon + 8 + (i / 120) ** 1.6 * (H - horizon)
        waves.append(f'<rect x="{rnd.uniform(-100, W):.0f}" y="{y:.0f}" width="{rnd.uniform(60, 380):.0f}" height="{1 + i / 50:.1f}" '
                     f'fill="#ffc9b0" opacity="{rnd.uniform(.05, .18):.2f}"/>')
    out.append(f'<g filter="url(#b1)">{"".join(waves)}</g>')
    return svg(W, H, "".join(out), defs)


# ---------------------------------------------------------------- beach loop (Play)
def beach(frame, frames=LOOP_FRAMES):
    W, H = 1280, 720
    horizon, shore = 402, 548
    phase = 2 * math.pi * frame / frames
    rnd = random.Random(3)
    sun_x, sun_y = 812, horizon - 8
    defs = BLUR + vgrad("sky", [(0, "#14163a"), (.35, "#3c2d69"), (.66, "#b24d86"), (.88, "#f28a6f"), (1, "#ffc48a")]) \
        + vgrad("sea", [(0, "#d9788a"), (.12, "#7a4a80"), (.5, "#3a2a5e"), (1, "#1d1836")]) \
        + vgrad("sand", [(0, "#4a2f3d"), (.4, "#2c1d28"), (1, "#120c12")]) \
        + rgrad("sun", [(0, "#fff4dc", 1), (.18, "#ffd8a6", .9), (.42, "#ff9f7c", .35), (1, "#ff7a70", 0)])
    out = [f'<rect width="{W}" height="{horizon}" fill="url(#sky)"/>']
    stars = "".join(f'<circle cx="{rnd.uniform(0, W):.0f}" cy="{rnd.uniform(0, 170):.0f}" r="{rnd.uniform(.6, 1.5):.1f}" '
                    f'fill="#fff" opacity="{(.25 + .25 * math.sin(phase * 2 + i)) :.2f}"/>' for i in range(60))
    out.append(stars)
    glow = 1 + .04 * math.sin(phase)
    out.append(f'<circle cx="{sun_x}" cy="{sun_y}" r="{300 * glow:.1f}" fill="url(#sun)"/>')
    out.append(f'<circle cx="{sun_x}" cy="{sun_y}" r="44" fill="#fff1d6"/>')
    clouds = []
    for i in range(9):
        cx = (rnd.uniform(0, W) + 14 * math.sin(phase + i)) % (W + 400) - 200
        cy = rnd.uniform(190, horizon - 30)
        clouds.append(f'<ellipse cx="{cx:.1f}" cy="{cy:.0f}" rx="{rnd.uniform(120, 380):.0f}" ry="{rnd.uniform(5, 14):.0f}" '
                      f'fill="#ffb9a4" opacity="{rnd.uniform(.2, .45):.2f}"/>')
    out.append(f'<g filter="url(#b4)">{"".join(clouds)}</g>')
    out.append(f'<rect y="{horizon}" width="{W}" height="{H - horizon}" fill="url(#sea)"/>')
    # waves rolling in: each crest travels from the horizon to the shore once per loop
    crests = []
    for i in range(26):
        u = (i / 26 + frame / frames) % 1
        y = horizon + (shore - horizon) * u ** 2.1
        fade = math.sin(math.pi * u)
        r2 = random.Random(100 + i)
        for _ in range(5):
            x = r2.uniform(-100, W)
            crests.append(f'<rect x="{x:.0f}" y="{y:.1f}" width="{r2.uniform(80, 420) * (.4 + u):.0f}" '
                          f'height="{.8 + 3.2 * u:.1f}" fill="#ffd9c8" opacity="{.28 * fade:.2f}"/>')
    out.append(f'<g filter="url(#b1)">{"".join(crests)}</g>')
    # the sun's path on the water
    path = []
    for k in range(34):
        y = horizon + 3 + (k / 34) ** 1.6 * (shore - horizon - 8)
        flicker = .5 + .5 * math.sin(phase * 3 + k * 1.7)
        w = (16 + 120 * (k / 34)) * (.6 + .5 * flicker)
        path.append(f'<rect x="{sun_x - w / 2:.0f}" y="{y:.1f}" width="{w:.0f}" height="{1.4 + 3 * k / 34:.1f}" '
                    f'fill="#ffe7c4" opacity="{.35 + .45 * flicker:.2f}"/>')
    out.append(f'<g filter="url(#b1)">{"".join(path)}</g>')
    # shore: wet sand, the foam line moving up and down, and the beach
    edge = shore + 10 * math.sin(phase)
    def wave_line(y0, amp, shift):
        pts = " ".join(f"{x},{y0 + amp * math.sin(x / 90 + shift):.1f}" for x in range(0, W + 41, 40))
        return pts
    out.append(f'<polygon points="0,{H} {wave_line(edge - 6, 4, phase)} {W},{H}" fill="#6f4560" opacity=".55"/>')
    out.append(f'<polyline points="{wave_line(edge - 6, 4, phase)}" fill="none" stroke="#fff3ea" stroke-width="3" opacity=".6" filter="url(#b1)"/>')
    out.append(f'<path d="M0,{shore + 22} C300,{shore + 10} 700,{shore + 40} {W},{shore + 18} L{W},{H} L0,{H}Z" fill="url(#sand)"/>')
    # palms on the left, swaying a little
    palms = []
    for px, base, height, lean, seed in ((120, H + 20, 470, 60, 1), (250, H + 30, 360, -30, 2), (1190, H + 40, 300, -50, 3)):
        sway = 6 * math.sin(phase + seed)
        topx, topy = px + lean + sway, base - height
        palms.append(f'<path d="M{px - 10},{base} Q{px + lean * .2},{base - height * .55} {topx:.1f},{topy} '
                     f'L{topx + 8:.1f},{topy + 4} Q{px + lean * .2 + 14},{base - height * .55} {px + 14},{base}Z" fill="#0c080d"/>')
        r3 = random.Random(seed)
        for f in range(9):
            ang = -math.pi + f * math.pi / 8 + r3.uniform(-.15, .15) + .05 * math.sin(phase + f)
            ln = r3.uniform(110, 190) * height / 470
            ex, ey = topx + math.cos(ang) * ln, topy + math.sin(ang) * ln * .45 + ln * .35
            mx, my = topx + math.cos(ang) * ln * .5, topy - 30 * height / 470
            palms.append(f'<path d="M{topx:.1f},{topy} Q{mx:.1f},{my:.1f} {ex:.1f},{ey:.1f} Q{mx:.1f},{my + 16:.1f} {topx:.1f},{topy + 6}Z" fill="#0c080d"/>')
    out.append("".join(palms))
    return svg(W, H, "".join(out), defs)


# ---------------------------------------------------------------- Nevrel benchmark tool icon
def nevrel_icon():
    S = 1254
    c = S / 2
    defs = vgrad("tile", [(0, "#241633"), (1, "#0c0912")]) \
        + vgrad("arc", [(0, "#0a6ed7"), (.5, "#f9488c"), (1, "#fc724f")], x2=1, y2=0) \
        + rgrad("glow", [(0, "#f9488c", .35), (1, "#f9488c", 0)]) \
        + '<filter id="soft" x="-20%" y="-20%" width="140%" height="140%"><feGaussianBlur stdDeviation="18"/></filter>'
    r = 420
    start, end = math.radians(135), math.radians(405)
    def pt(a, rad):
        return c + rad * math.cos(a), c + rad * math.sin(a)
    x0, y0 = pt(start, r)
    x1, y1 = pt(end, r)
    out = [f'<rect x="40" y="40" width="{S - 80}" height="{S - 80}" rx="270" fill="url(#tile)"/>',
           f'<rect x="40" y="40" width="{S - 80}" height="{S - 80}" rx="270" fill="none" stroke="#ffffff" stroke-opacity=".08" stroke-width="6"/>',
           f'<circle cx="{c}" cy="{c}" r="460" fill="url(#glow)"/>',
           f'<path d="M{x0:.1f},{y0:.1f} A{r},{r} 0 1 1 {x1:.1f},{y1:.1f}" fill="none" stroke="#ffffff" stroke-opacity=".08" stroke-width="70" stroke-linecap="round"/>']
    v = math.radians(135 + 270 * .78)
    xv, yv = pt(v, r)
    out.append(f'<path d="M{x0:.1f},{y0:.1f} A{r},{r} 0 1 1 {xv:.1f},{yv:.1f}" fill="none" stroke="url(#arc)" stroke-width="70" stroke-linecap="round"/>')
    out.append(f'<path d="M{x0:.1f},{y0:.1f} A{r},{r} 0 1 1 {xv:.1f},{yv:.1f}" fill="none" stroke="url(#arc)" stroke-width="70" stroke-linecap="round" opacity=".6" filter="url(#soft)"/>')
    for i in range(11):
        a = math.radians(135 + 27 * i)
        ax, ay = pt(a, 320)
        bx, by = pt(a, 290 if i % 5 else 260)
        out.append(f'<line x1="{ax:.1f}" y1="{ay:.1f}" x2="{bx:.1f}" y2="{by:.1f}" stroke="#f1ece6" stroke-opacity=".7" stroke-width="14" stroke-linecap="round"/>')
    nx, ny = pt(v, 300)
    out.append(f'<line x1="{c}" y1="{c}" x2="{nx:.1f}" y2="{ny:.1f}" stroke="#fffaf6" stroke-width="26" stroke-linecap="round"/>')
    out.append(f'<circle cx="{c}" cy="{c}" r="58" fill="#fffaf6"/><circle cx="{c}" cy="{c}" r="26" fill="#f9488c"/>')
    # three bars: the runs it compares
    for i, h in enumerate((90, 150, 120)):
        bx = c - 130 + i * 100
        out.append(f'<rect x="{bx:.0f}" y="{c + 330 - h:.0f}" width="60" height="{h}" rx="14" fill="url(#arc)" opacity="{.65 + .15 * i:.2f}"/>')
    return svg(S, S, "".join(out), defs)


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    (out / "nb-night-avenue.svg").write_text(night_avenue())
    (out / "nb-everglades.svg").write_text(everglades())
    (out / "nb-causeway.svg").write_text(causeway())
    (out / "nevrel-icon.svg").write_text(nevrel_icon())
    frames = out / "beach"
    frames.mkdir(exist_ok=True)
    for f in range(LOOP_FRAMES):
        (frames / f"f{f:04d}.svg").write_text(beach(f))


if __name__ == "__main__":
    main()
