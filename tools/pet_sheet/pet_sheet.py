#!/usr/bin/env python3
"""Draws the built-in pet's sprite sheet: the honey bee of the application icon in 9 rows of 192 x 192
frames (8 columns), one row per animation, wings beating gently in every frame. Writes one SVG with
each frame as a nested drawing of its own; the build renders it and stores it as lossless WebP."""
import math
import sys

CELL = 192
COLUMNS = 8
# Row order and frame counts as the pet page plays them; cells past a row's count stay transparent.
ROWS = [
    ("idle", 6),
    ("runRight", 8),
    ("runLeft", 8),
    ("waving", 4),
    ("jumping", 5),
    ("failed", 7),
    ("waiting", 6),
    ("running", 6),
    ("review", 6),
]
INK = "#3A2716"
SCALE = 0.5  # the mascot is drawn in the icon's 512 space, about 300 units tall

DEFS = f"""<defs>
  <radialGradient id="honey" cx="0.4" cy="0.3" r="0.8">
    <stop offset="0" stop-color="#FFE9A3"/>
    <stop offset="0.6" stop-color="#FFC21F"/>
    <stop offset="1" stop-color="#F29A00"/>
  </radialGradient>
  <clipPath id="body"><ellipse cx="256" cy="292" rx="116" ry="100"/></clipPath>
</defs>"""


def wing(side, angle):
    """One wing turned by `angle` degrees about its root on the body; side -1 left, 1 right."""
    cx, root_x = (176, 220) if side < 0 else (336, 292)
    tilt = -28 if side < 0 else 28
    vein = (
        "M160 196 C176 206 188 214 200 226" if side < 0 else "M352 196 C336 206 324 214 312 226"
    )
    return (
        f'<g transform="rotate({side * angle:.2f} {root_x} 228)">'
        f'<ellipse cx="{cx}" cy="206" rx="62" ry="44" transform="rotate({tilt} {cx} 206)" '
        f'fill="#FFFFFF" fill-opacity="0.92" stroke-width="10"/>'
        f'<path d="{vein}" fill="none" stroke="#B9D8F0" stroke-width="6"/></g>'
    )


def eyes(kind, look):
    if kind == "cross":
        out = []
        for x in (216, 296):
            out.append(
                f'<path d="M{x - 12} 250 L{x + 12} 274 M{x + 12} 250 L{x - 12} 274" '
                f'fill="none" stroke-width="8"/>'
            )
        return "".join(out)
    dx, dy = look
    out = []
    for x in (216, 296):
        out.append(f'<circle cx="{x + dx}" cy="{262 + dy}" r="15" fill="{INK}" stroke-width="0"/>')
        out.append(
            f'<circle cx="{x + dx + 5}" cy="{256 + dy}" r="5" fill="#FFFFFF" stroke-width="0"/>'
        )
    return "".join(out)


def mouth(kind):
    if kind == "frown":
        return '<path d="M238 296 Q256 280 274 296" fill="none" stroke-width="8"/>'
    if kind == "open":
        return f'<ellipse cx="256" cy="292" rx="12" ry="10" fill="{INK}" stroke-width="0"/>'
    return '<path d="M238 284 Q256 302 274 284" fill="none" stroke-width="8"/>'


def bee(flap, eye="open", look=(0, 0), mouth_kind="smile", antenna=0.0):
    """The mascot in the icon's 512 space, centred near (256, 270)."""
    left_tip = (188 - antenna, 142 + abs(antenna) / 2)
    right_tip = (324 - antenna, 142 - antenna / 2)
    return (
        f'<g stroke="{INK}" stroke-linecap="round" stroke-linejoin="round">'
        f'<path d="M232 204 C224 170 206 152 {left_tip[0]:.1f} {left_tip[1]:.1f}" fill="none" '
        f'stroke-width="10"/>'
        f'<path d="M280 204 C288 170 306 152 {right_tip[0]:.1f} {right_tip[1]:.1f}" fill="none" '
        f'stroke-width="10"/>'
        f'<circle cx="{left_tip[0] - 4:.1f}" cy="{left_tip[1] - 4:.1f}" r="14" fill="{INK}" '
        f'stroke-width="0"/>'
        f'<circle cx="{right_tip[0] + 4:.1f}" cy="{right_tip[1] - 4:.1f}" r="14" fill="{INK}" '
        f'stroke-width="0"/>'
        + wing(-1, flap)
        + wing(1, flap)
        + f'<path d="M240 386 L256 414 L272 386 Z" fill="{INK}" stroke-width="6"/>'
        '<ellipse cx="256" cy="292" rx="116" ry="100" fill="url(#honey)" stroke-width="0"/>'
        f'<g clip-path="url(#body)" stroke-width="0" fill="{INK}">'
        '<rect x="120" y="318" width="272" height="26"/>'
        '<rect x="120" y="362" width="272" height="40"/></g>'
        '<ellipse cx="256" cy="292" rx="116" ry="100" fill="none" stroke-width="12"/>'
        + eyes(eye, look)
        + '<ellipse cx="190" cy="290" rx="14" ry="9" fill="#FF7F6E" fill-opacity="0.75" '
        'stroke-width="0"/>'
        '<ellipse cx="322" cy="290" rx="14" ry="9" fill="#FF7F6E" fill-opacity="0.75" '
        'stroke-width="0"/>'
        + mouth(mouth_kind)
        + "</g>"
    )


def placed(content, dx=0.0, dy=0.0, tilt=0.0, sx=1.0, sy=1.0, mirror=False):
    """Puts a drawing of the 512 space into the 192 frame, centred, moved and turned."""
    flip = -1 if mirror else 1
    return (
        f'<g transform="translate({96 + dx:.2f} {100 + dy:.2f}) rotate({tilt:.2f}) '
        f'scale({SCALE * sx * flip:.4f} {SCALE * sy:.4f}) translate(-256 -270)">{content}</g>'
    )


def flap_angle(i, count, beats=1, amplitude=12.0):
    return amplitude * math.sin(2 * math.pi * beats * i / count)


def frame(row, i, count):
    phase = 2 * math.pi * i / count
    if row == "idle":
        return placed(bee(flap_angle(i, count)), dy=-4 * math.sin(phase))
    if row in ("runRight", "runLeft"):
        lines = "".join(
            f'<path d="M{118 - k * 8} {300 + k * 36} L{72 - k * 8 - 10 * math.sin(phase + k):.1f} '
            f'{300 + k * 36}" stroke="{INK}" stroke-opacity="0.45" stroke-width="10" '
            f'stroke-linecap="round"/>'
            for k in range(3)
        )
        return placed(
            lines + bee(flap_angle(i, count, 2, 18), mouth_kind="open"),
            dy=-5 * abs(math.sin(phase)),
            tilt=10 if row == "runRight" else -10,
            mirror=row == "runLeft",
        )
    if row == "waving":
        hand_x = 424 + 22 * math.sin(phase)
        hand_y = 214 - 10 * math.cos(phase)
        arm = (
            f'<path d="M360 300 Q{(360 + hand_x) / 2 + 6:.1f} {hand_y + 30:.1f} {hand_x:.1f} '
            f'{hand_y:.1f}" fill="none" stroke="{INK}" stroke-width="12" stroke-linecap="round"/>'
            f'<circle cx="{hand_x:.1f}" cy="{hand_y:.1f}" r="20" fill="#FFC21F" stroke="{INK}" '
            f'stroke-width="8"/>'
        )
        return placed(bee(flap_angle(i, count), antenna=6 * math.sin(phase)) + arm)
    if row == "jumping":
        heights = [0, -14, -24, -14, 0]
        squash = [(1.08, 0.9), (0.96, 1.05), (1.0, 1.0), (0.96, 1.05), (1.08, 0.9)]
        sx, sy = squash[i]
        return placed(
            bee(flap_angle(i, count, 1, 22), mouth_kind="open" if i == 2 else "smile"),
            dy=heights[i] + (1 - sy) * 60,
            sx=sx,
            sy=sy,
        )
    if row == "failed":
        drop_y = 250 + 18 * i
        tear = (
            f'<path d="M188 {drop_y} q-9 14 0 20 q9 -6 0 -20 z" fill="#7FC4F0" '
            f'fill-opacity="{max(0.0, 1 - i / count):.2f}" stroke="none"/>'
        )
        return placed(
            bee(flap_angle(i, count, 1, 6), eye="cross", mouth_kind="frown", antenna=-10) + tear,
            dx=3 * math.sin(2 * phase),
            dy=4,
            tilt=-6,
        )
    if row == "waiting":
        look = (-6 if i < count / 2 else 6, 0)
        shown = i // 2 % 3 + 1
        dots = "".join(
            f'<circle cx="{226 + k * 30}" cy="118" r="10" fill="{INK}" stroke="none"/>'
            for k in range(shown)
        )
        return placed(bee(flap_angle(i, count), look=look) + dots, dy=-2 * math.sin(phase))
    if row == "running":
        sparkles = "".join(
            f'<path d="M{256 + 170 * math.cos(phase + k * 2.1):.1f} '
            f'{270 + 150 * math.sin(phase + k * 2.1):.1f} m-12 0 l24 0 m-12 -12 l0 24" '
            f'stroke="#F29A00" stroke-width="8" stroke-linecap="round"/>'
            for k in range(3)
        )
        return placed(
            bee(flap_angle(i, count, 2, 20), mouth_kind="open") + sparkles,
            tilt=6 * math.sin(phase),
            dy=-3 * abs(math.sin(phase)),
        )
    if row == "review":
        lens_y = 300 + 10 * math.sin(phase)
        glass = (
            f'<path d="M380 {lens_y + 40:.1f} L410 {lens_y + 80:.1f}" stroke="{INK}" '
            f'stroke-width="14" stroke-linecap="round"/>'
            f'<circle cx="360" cy="{lens_y:.1f}" r="38" fill="#DFF1FF" fill-opacity="0.6" '
            f'stroke="{INK}" stroke-width="10"/>'
        )
        return placed(bee(flap_angle(i, count), look=(6, 3)) + glass, dx=-8)
    raise ValueError(row)


def sheet():
    width, height = CELL * COLUMNS, CELL * len(ROWS)
    parts = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
        f'viewBox="0 0 {width} {height}">',
        DEFS,
    ]
    for r, (row, count) in enumerate(ROWS):
        for i in range(count):
            parts.append(
                f'<svg x="{i * CELL}" y="{r * CELL}" width="{CELL}" height="{CELL}" '
                f'viewBox="0 0 {CELL} {CELL}" overflow="hidden">{frame(row, i, count)}</svg>'
            )
    parts.append("</svg>\n")
    return "\n".join(parts)


if __name__ == "__main__":
    with open(sys.argv[1], "w", encoding="utf-8") as out:
        out.write(sheet())
