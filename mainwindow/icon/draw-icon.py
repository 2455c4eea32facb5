#!/usr/bin/env python3
"""Draws the program's icon, gbbig5.xpm: 32 by 32 pixels in 16 colours.

Two table sheets, the front one with a navy header (the simplified text as stored) and the
one behind with a teal header (the traditional text), and a red arrow from the first to the
second. Run it from anywhere; it rewrites gbbig5.xpm beside itself.
"""
import os

SIZE = 32

# Key, XPM colour. 'None' is the transparent mask; the other fifteen come from the
# classic 16-colour palette, so the picture fits a 4-bit icon.
PALETTE = [
    (" ", "None"),
    (".", "#000000"),  # black: outlines
    ("#", "#FFFFFF"),  # white: cells
    ("g", "#C0C0C0"),  # silver: grid lines
    ("d", "#808080"),  # grey: shadow
    ("n", "#000080"),  # navy: header of the source table
    ("t", "#008080"),  # teal: header of the converted table
    ("r", "#FF0000"),  # red: arrow
    ("m", "#800000"),  # maroon: arrow outline
    ("y", "#FFFF00"),  # yellow: header text marks
    ("c", "#00FFFF"),  # cyan: header text marks
    ("b", "#0000FF"),  # blue: text in the source cells
    ("G", "#008000"),  # green: text in the converted cells
    ("o", "#808000"),  # olive
    ("p", "#800080"),  # purple
    ("l", "#00FF00"),  # lime
]


def blank():
    return [[" "] * SIZE for _ in range(SIZE)]


def sheet(px, x0, y0, w, h, header, mark, ink):
    """A table sheet with its top-left corner at (x0, y0), outlined, with a shadow."""
    x1, y1 = x0 + w - 1, y0 + h - 1
    for y in range(y0 + 1, y1 + 2):          # shadow one pixel right and down
        px[y][x1 + 1] = "d"
    for x in range(x0 + 1, x1 + 2):
        px[y1 + 1][x] = "d"
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            edge = x in (x0, x1) or y in (y0, y1)
            if edge:
                px[y][x] = "."
            elif y <= y0 + 3:
                px[y][x] = header
            elif (y - y0) % 4 == 0 or (x - x0) % 6 == 0:
                px[y][x] = "g"
            else:
                px[y][x] = "#"
    # Column titles: a short bar in each header cell.
    for cx in range(x0 + 2, x1 - 1, 6):
        for x in range(cx, min(cx + 3, x1)):
            px[y0 + 2][x] = mark
    # Cell text: a short bar in some cells of each row.
    for row, ry in enumerate(range(y0 + 6, y1 - 1, 4)):
        for col, cx in enumerate(range(x0 + 2, x1 - 1, 6)):
            if (row + col) % 3 != 2:
                for x in range(cx, min(cx + 3, x1)):
                    px[ry][x] = ink


def arrow(px):
    """A red arrow from the front sheet's right edge up to the sheet behind it."""
    shaft = [(x, y) for y in (24, 25) for x in range(20, 26)]
    shaft += [(x, y) for x in (24, 25) for y in range(23, 26)]
    head = []
    for i, y in enumerate(range(19, 23)):
        head += [(x, y) for x in range(24 - i, 26 + i)]
    body = set(shaft + head)
    for x, y in body:                       # outline first, then the fill over it
        for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            if (x + dx, y + dy) not in body and 0 <= x + dx < SIZE and 0 <= y + dy < SIZE:
                px[y + dy][x + dx] = "m"
    for x, y in body:
        px[y][x] = "r"


def main():
    px = blank()
    sheet(px, 11, 1, 19, 16, "t", "c", "G")
    sheet(px, 1, 11, 19, 18, "n", "y", "b")
    arrow(px)
    lines = [
        "/* XPM */",
        "static const char *const gbbig5_xpm[] = {",
        f'"{SIZE} {SIZE} {len(PALETTE)} 1",',
    ]
    lines += [f'"{key} c {colour}",' for key, colour in PALETTE]
    lines += [f'"{"".join(row)}",' for row in px]
    lines[-1] = lines[-1].rstrip(",")
    lines.append("};")
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gbbig5.xpm")
    with open(out, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
